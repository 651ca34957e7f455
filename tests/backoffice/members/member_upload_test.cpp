// The member upload body: field order, column texts, the API's escaping, and
// a POST that goes out once.
#include "common/services/members/member_upload.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/core/net/request_form.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using namespace bo;

// Fixture for the member upload tests; the shop connection used below comes from the BoTest base.
class MemberUploadTest : public BoTest {
 protected:
  // Reads a produced body back as JSON so single fields can be checked instead of comparing the
  // whole text.
  static ApiJson Parse(const std::string& body) { return ApiJson::parse(body); }
};

TEST_F(MemberUploadTest, RowsKeepTheCallersFieldOrderAndColumnTexts) {
  shop.conn().exec(
      "INSERT INTO member (card_id, name, addup, exchange, balance, tel, email, discount) "
      "VALUES ('8001', '张三', 100.0, 20, 12.5, '138', NULL, 95)");
  // Runs the same checks once per field order, and firstThree pins where the two orders start to
  // differ: the conversion order puts addup third, the members-page order puts tel third.
  for (const auto& [order, firstThree] :
       {std::pair{kConversionMemberOrder, std::vector<std::string>{"name", "card_id", "addup"}},
        std::pair{kMembersPageMemberOrder, std::vector<std::string>{"name", "card_id", "tel"}}}) {
    const ApiJson body = Parse(MembersUploadBody(shop.conn(), "S1", order));
    EXPECT_EQ(body["shopid"], "S1");
    ASSERT_EQ(body["rows"].size(), 1u);
    const ApiJson& row = body["rows"][0];
    // The row must have 17 fields, and the positional key check below only passes if they come out
    // in the caller's order rather than being sorted.
    ASSERT_EQ(row.size(), 17u);
    std::vector<std::string> keys;
    for (const auto& [k, v] : row.items()) keys.push_back(k);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(keys[i], order[i]);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3), firstThree);
    EXPECT_EQ(row["addup"], "100");  // 100.0 written as the column text
    EXPECT_EQ(row["email"], "");     // NULL
    EXPECT_EQ(row["exchange"], "20");
    EXPECT_EQ(row["balance"], "12.5");
    EXPECT_EQ(row["discount"], "95");
  }
}

// The expected text is built separately, from NewRequest plus each row's column texts, and
// serialized with RequestBody, so quotes, backslashes, slashes, control bytes, non-ASCII and
// invalid UTF-8 must all come out byte-for-byte the same as in the upload body.
TEST_F(MemberUploadTest, TheBodyIsWhatTheRequestWriterWouldWrite) {
  // Names that need every kind of escape, one of them not valid UTF-8.
  const std::vector<std::string> names = {"张三",
                                          "a\"b\\c/d",
                                          "tab\there\nnew\x01\x7f",
                                          "emoji \xF0\x9F\x98\x80",
                                          "bad \xC3(",
                                          "\xED\xA0\x80 lone surrogate"};
  // addup is stored as 0.1 + 0.2, which is not exactly 0.3 as a double, so both sides depend on
  // the column's own text conversion.
  for (size_t i = 0; i < names.size(); ++i)
    shop.conn().exec("INSERT INTO member (card_id, name, addup) VALUES (?, ?, ?)", std::to_string(i),
                     names[i], 0.1 + 0.2);
  const auto fields = kConversionMemberOrder;
  ApiJson expected = NewRequest("店1");
  expected["rows"] = ApiJson::array();
  // Expected rows follow insertion order, so the upload body must also list members in rowid
  // order.
  auto st = shop.conn().prepare("SELECT * FROM member ORDER BY rowid");
  while (st.step()) {
    ApiJson row = ApiJson::object();
    for (const char* f : fields) row[f] = st.text(st.columnIndex(f));
    expected["rows"].push_back(row);
  }
  EXPECT_EQ(MembersUploadBody(shop.conn(), "店1", fields), RequestBody(expected));
}

// With an empty table, rows is still present as an empty array after shopid.
TEST_F(MemberUploadTest, NoMembersGiveAnEmptyList) {
  EXPECT_EQ(MembersUploadBody(shop.conn(), "S1", kMembersPageMemberOrder), R"({"shopid":"S1","rows":[]})");
}

// The fake stalls and never answers, and the 300 ms timeouts end the wait early; an empty result
// means no reply, and exactly one recorded request means the POST was not retried.
TEST_F(MemberUploadTest, ThePostGoesOutOnceEvenWhenNoReplyComes) {
  FakeWebApi fake;
  useFake(fake);
  fake.setReply(kMemberUploadPath, FakeReply::Stall());
  HttpOptions quick;
  quick.postConnectTimeout = std::chrono::milliseconds(300);
  quick.postReceiveTimeout = std::chrono::milliseconds(300);
  EXPECT_EQ(UploadMembersJson("{\"shopid\":\"S1\",\"rows\":[]}", quick), "");
  // The fake is stopped before reading its log so the list of recorded requests is final.
  fake.stop();
  const auto sent = fake.requestsTo(kMemberUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, "{\"shopid\":\"S1\",\"rows\":[]}");
}

}  // namespace
}  // namespace shop::test
