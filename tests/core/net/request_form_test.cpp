#include "common/core/net/request_form.h"

#include <gtest/gtest.h>

using namespace shop;

// Numbers go out as quoted strings, not JSON numbers, written with at most fifteen significant
// digits. So 0.1 + 0.2 becomes "0.3" with the binary error dropped, and -0.0 loses its sign.
TEST(RequestForm, NumbersAreShortDecimalTexts) {
  struct Row {
    const char* name;
    double value;
    const char* want;
  } rows[] = {
      {"sum of tenths", 0.1 + 0.2, "0.3"},
      {"whole", 100.0, "100"},
      {"half", 12.5, "12.5"},
      {"negative zero", -0.0, "0"},
      {"negative", -3.75, "-3.75"},
      {"fifteen digits", 1.0 / 3.0, "0.333333333333333"},
      {"large whole", 1e15, "1000000000000000"},
  };
  for (const auto& r : rows) {
    ApiJson body = ApiJson::object();
    AddNumber(body, "n", r.value);
    EXPECT_EQ(body["n"], r.want) << r.name;
  }
  ApiJson body = ApiJson::object();
  // FromUnits counts ten-thousandths of a yuan, so 123450 units is written "12.345" with trailing
  // zeros trimmed. Whole numbers are quoted text too.
  AddMoney(body, "m", Money::FromUnits(123450));
  AddWhole(body, "w", -5);
  EXPECT_EQ(RequestBody(body), R"({"m":"12.345","w":"-5"})");
}

TEST(RequestForm, BodyKeepsOrderAndEscapesNonAscii) {
  // The expected text lists members in the order they were added, not sorted: the shop id from
  // NewRequest, then fendian "0" from AddBranch, then seller, then items.
  ApiJson body = NewRequest("s-01");
  AddBranch(body);
  AddSeller(body, "李四");
  body["items"] = ApiJson::array({ApiJson{{"name", "洗发"}}});
  EXPECT_EQ(RequestBody(body),
            R"({"shopid":"s-01","fendian":"0","seller":"\u674e\u56db","items":[{"name":"\u6d17\u53d1"}]})");
  // An invalid byte comes out as U+FFFD between its neighbours, so the bytes on either side
  // survive.
  body["bad"] = std::string(
      "a\xff"
      "b");  // invalid UTF-8 must not throw
  EXPECT_NE(RequestBody(body).find(R"("bad":"a\ufffdb")"), std::string::npos);
}

// Success needs the whole reply to parse as one JSON object whose success member is the string
// "true" or the literal true, matched case-sensitively. An array wrapping such an object, text
// after the object, or a bare true all count as failure.
TEST(RequestForm, ReplySucceeded) {
  struct Row {
    const char* name;
    const char* reply;
    bool want;
  } rows[] = {
      {"string true", R"({"success":"true","msg":"ok"})", true},
      {"literal true", R"({"success":true})", true},
      {"string false", R"({"success":"false"})", false},
      {"literal false", R"({"success":false})", false},
      {"other case", R"({"success":"True"})", false},
      {"no success member", R"({"msg":"true"})", false},
      {"not json", "success:true", false},
      {"no colon", "true", false},
      {"empty", "", false},
      {"array", R"([{"success":"true"}])", false},
      {"trailing junk", R"({"success":"true"} x)", false},
  };
  for (const auto& r : rows) EXPECT_EQ(ReplySucceeded(r.reply), r.want) << r.name;
}

// These are looser text checks than ReplySucceeded: a quoted "true" is found, and an HTML error
// page or an empty reply matches neither check.
TEST(RequestForm, LooseReplyTests) {
  struct Row {
    const char* reply;
    bool hasTrue;
    bool hasFalse;
  } rows[] = {
      {R"({"success":"true"})", true, false},
      {R"({"success":false})", false, true},
      {"", false, false},
      {"<html>error</html>", false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ReplyContains(r.reply, "true"), r.hasTrue) << r.reply;
    EXPECT_EQ(ReplyContainsFalse(r.reply), r.hasFalse) << r.reply;
  }
}

// ParseReply gives nothing for empty text or a non-object. ReplyField turns numbers and booleans
// into their text and gives empty text for both null and an absent member, so these two cannot be
// told apart through it.
TEST(RequestForm, ParseReplyAndFields) {
  EXPECT_FALSE(ParseReply("").has_value());
  EXPECT_FALSE(ParseReply("[1,2]").has_value());
  const auto reply =
      ParseReply(R"({"success":"true","count":3,"price":1.5,"ok":true,"none":null,"shop":"店"})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(ReplyField(*reply, "count"), "3");
  EXPECT_EQ(ReplyField(*reply, "price"), "1.5");
  EXPECT_EQ(ReplyField(*reply, "ok"), "true");
  EXPECT_EQ(ReplyField(*reply, "none"), "");
  EXPECT_EQ(ReplyField(*reply, "missing"), "");
  EXPECT_EQ(ReplyField(*reply, "shop"), "店");
}
