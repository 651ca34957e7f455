// The members page's service, the card editor's save and the recharge, each
// driven without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/core/net/request_form.h"
#include "common/services/members/member_edit.h"
#include "common/services/members/members.h"
#include "common/services/members/recharge.h"
#include "tests/support/backoffice/members_fixture.h"

namespace shop::test {
namespace {

// ---- search and filters ----

TEST_F(MembersTest, SearchTriesCardThenTelephoneThenName) {
  // SearchFilter picks the first column with a match: card number, then telephone, then name. Name
  // is the fallback even when nobody matches, as with the last row. The card clause compares
  // twice; the plain comparison keeps the match case-exact, as the next test shows. Empty text
  // gives no filter.
  AddMember("13800000001", "甲", "139");
  AddMember("C2", "乙", "13800000001");
  AddMember("C3", "O'Brien", "");
  struct Row {
    const char* text;
    const char* where;
  };
  for (const Row& r : {Row{"13800000001", "card_id = ?1 COLLATE NOCASE AND card_id = ?1"},
                       Row{"139", "tel = ?"}, Row{"O'Brien", "name = ?"}, Row{"无人", "name = ?"}}) {
    const auto f = bo::SearchFilter(conn(), QString::fromUtf8(r.text));
    ASSERT_TRUE(f) << r.text;
    EXPECT_EQ(f->where.toStdString(), r.where) << r.text;
  }
  EXPECT_FALSE(bo::SearchFilter(conn(), QString()));
}

// "a0001" differs from the stored number only in case, so neither card nor telephone matches and
// the filter falls to name.
TEST_F(MembersTest, CardSearchIsExactInLetterCase) {
  AddMember("A0001", "甲");
  const auto f = bo::SearchFilter(conn(), QStringLiteral("a0001"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->where, QStringLiteral("name = ?"));
}

// ---- the grid's post ----

struct PostRow {
  const char* name;
  const char* field;
  db::Value value;
  bool ok;
  const char* stored;  // the column's text afterwards
  const char* message;
};

class PostMemberTable : public MembersTest, public ::testing::WithParamInterface<PostRow> {};

// Another card, a0009, is added first so the duplicate-number row can clash in a different letter
// case. Each row posts one change to K1 and checks that column afterwards.
TEST_P(PostMemberTable, Post) {
  const PostRow& r = GetParam();
  AddMember("a0009", "别人");
  const int64_t rowid = AddMember("K1", "本人");
  ui::RowEdit edit;
  edit.rowid = rowid;
  edit.changes.emplace_back(r.field, r.value);
  const ui::RowWriteResult res = bo::PostMember(conn(), edit);
  EXPECT_EQ(res.ok, r.ok);
  EXPECT_EQ(res.message.toStdString(), r.message);
  EXPECT_EQ(Col(rowid, r.field), r.stored);
}

// Status 1 is stored as -1 and status 0 kept. A discount must lie within 0 to 100; 101 and letters
// both leave the stored 100. A number taken by another card in any case is refused, and
// surrounding spaces are trimmed. Balance cannot be posted at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostMemberTable,
    ::testing::Values(PostRow{"status_1_is_stored_as_minus_1", "status", db::Value(int64_t{1}), true, "-1",
                              ""},
                      PostRow{"status_0_kept", "status", db::Value(int64_t{0}), true, "0", ""},
                      PostRow{"discount_0_accepted", "discount", db::Value(std::string("0")), true, "0", ""},
                      PostRow{"discount_101_refused", "discount", db::Value(std::string("101")), false, "100",
                              "折扣填写不正确"},
                      PostRow{"discount_letters_refused", "discount", db::Value(std::string("x")), false,
                              "100", "折扣填写不正确"},
                      PostRow{"number_of_another_card_in_other_case", "card_id",
                              db::Value(std::string("A0009")), false, "K1", "此会员卡编号已存在！"},
                      PostRow{"number_trimmed", "card_id", db::Value(std::string(" K2 ")), true, "K2", ""},
                      PostRow{"balance_is_not_edited", "balance", db::Value(100.0), false, "0",
                              "累计充值和卡余额只能通过充值和消费改变"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both PostMember and DeleteMember report a row that no longer exists with kMemberGone.
TEST_F(MembersTest, PostAndDeleteOfAGoneRowAreReported) {
  const int64_t rowid = AddMember("G1");
  conn().exec("DELETE FROM member WHERE rowid = ?", rowid);
  ui::RowEdit edit;
  edit.rowid = rowid;
  edit.changes.emplace_back("name", db::Value(std::string("x")));
  EXPECT_EQ(bo::PostMember(conn(), edit).message, bo::kMemberGone);
  EXPECT_EQ(bo::DeleteMember(conn(), rowid).message, bo::kMemberGone);
}

// Deleting goes by rowid, so of two rows sharing D1 only the first goes.
TEST_F(MembersTest, DeleteRemovesOnlyThatRowOfTwoWithOneNumber) {
  const int64_t first = AddMember("D1", "一");
  AddMember("D1", "二");
  ASSERT_TRUE(bo::DeleteMember(conn(), first).ok);
  EXPECT_EQ(conn().scalarText("SELECT group_concat(name) FROM member WHERE card_id = 'D1'"), "二");
}

// The return value counts every row changed, all five here. Valid cards become 0; both 0 and NULL
// become -1, so NULL is treated as invalid.
TEST_F(MembersTest, SwitchFlipsEveryCardANullStatusCountingAsInvalid) {
  const int64_t a = AddMember("S1"), b = AddMember("S2"), c = AddMember("S3");
  const int64_t off = AddMember("S4", "", "", 0, "0");
  const int64_t none = AddMember("S5", "", "", 0, "NULL");
  EXPECT_EQ(bo::SwitchAllMemberStatus(conn()), 5);
  for (int64_t r : {a, b, c}) EXPECT_EQ(Col(r, "status"), "0");
  EXPECT_EQ(Col(off, "status"), "-1");
  EXPECT_EQ(Col(none, "status"), "-1");
}

// ---- the purchase history ----

// The rows of a history statement as "order|goods_no|name|amount|subtotal|date;".
std::vector<std::string> HistoryRows(db::Connection& c, const std::string& sql, const std::string& card) {
  // The statement must take the card as its first parameter. A line without a goods row shows
  // empty goods fields in its string.
  auto st = c.prepare(sql);
  st.bind(1, card);
  std::vector<std::string> rows;
  while (st.step())
    rows.push_back(st.text(0) + "|" + st.text(1) + "|" + st.text(2) + "|" + st.text(3) + "|" + st.text(4) +
                   "|" + st.text(5));
  return rows;
}

// Two orders of H1 under one number list that number's lines once, dated by the first order. A
// number shared with another card is dated by H1's own order. Lines of another card's order, or
// with no order, stay out, and missing goods give empty fields.
TEST_F(MembersTest, HistoryListsEachLineOnceWhenTwoOrdersShareANumber) {
  AddMember("H1", "甲");
  conn().exec("INSERT INTO goods (goods_id, barcode, goods_no, name) VALUES (50, 'b50', 'N50', '洗发水')");
  // Adds an order header; order_id need not be unique, which the shared-number cases rely on.
  const auto order = [&](const char* no, const char* card, const char* date) {
    conn().exec("INSERT INTO orderlist (order_id, card_id, order_date) VALUES (?, ?, ?)", no, card, date);
  };
  // A null number inserts a line with a NULL order_id.
  const auto line = [&](const char* no, int amount, int subtotal, int goods) {
    if (no)
      conn().exec("INSERT INTO order_detail (order_id, amount, subtotal, goods_id) VALUES (?, ?, ?, ?)", no,
                  amount, subtotal, goods);
    else
      conn().exec("INSERT INTO order_detail (order_id, amount, subtotal, goods_id) VALUES (NULL, ?, ?, ?)",
                  amount, subtotal, goods);
  };
  order("26030710000", "H1", "2026-03-07 10:00:00");
  line("26030710000", 2, 30, 50);
  // A second order of the card under the same number (another second's save
  // written over it by an old import): its number's lines once, under the first.
  order("26030710000", "H1", "2026-03-07 10:00:09");
  line("26030710000", 1, 5, 999);
  // A number the card shares with another card's order: listed once, dated by the card's own.
  order("26030810000", "H2", "2026-03-08 09:00:00");
  order("26030810000", "H1", "2026-03-08 10:00:00");
  line("26030810000", 3, 12, 50);
  // Another card's order and a line of no order stay out.
  order("26030710001", "H2", "2026-03-07 11:00:00");
  line("26030710001", 9, 9, 50);
  line(nullptr, 8, 8, 50);
  order("26030910000", "H1", "2026-03-09 10:00:00");
  line("26030910000", 4, 16, 50);
  line("26030910000", 5, 20, 999);
  const std::vector<std::string> rows =
      HistoryRows(conn(), bo::MemberHistory(QStringLiteral("H1")).select.toStdString(), "H1");
  EXPECT_EQ(rows, std::vector<std::string>({
                      "26030710000|N50|洗发水|2|30|2026-03-07 10:00:00",
                      "26030710000|||1|5|2026-03-07 10:00:00",
                      "26030810000|N50|洗发水|3|12|2026-03-08 10:00:00",
                      "26030910000|N50|洗发水|4|16|2026-03-09 10:00:00",
                      "26030910000|||5|20|2026-03-09 10:00:00",
                  }));
  // The same rows as the statement it replaced, which walked every line of
  // the file and looked each one's order up.
  std::vector<std::string> before =
      HistoryRows(conn(),
                  "SELECT d.order_id, g.goods_no, g.name AS goods_name, d.amount, d.subtotal, "
                  "(SELECT o.order_date FROM orderlist o WHERE o.order_id = d.order_id AND o.card_id = ?1 "
                  "ORDER BY o.rowid LIMIT 1) AS order_date "
                  "FROM order_detail d LEFT JOIN goods g ON g.goods_id = d.goods_id "
                  "WHERE EXISTS (SELECT 1 FROM orderlist o WHERE o.order_id = d.order_id AND o.card_id = ?1) "
                  "ORDER BY d.rowid",
                  "H1");
  // Both lists are sorted before comparing, so only the set of rows must match, not their order.
  std::vector<std::string> now = rows;
  std::sort(before.begin(), before.end());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, before);
  // An unknown card gives no rows.
  EXPECT_TRUE(
      HistoryRows(conn(), bo::MemberHistory(QStringLiteral("NONE")).select.toStdString(), "NONE").empty());
}

// Points are shown rounded, not truncated: 120.6 becomes 121.
TEST_F(MembersTest, InfoLineShowsPointsAsAWholeNumber) {
  const int64_t rowid = AddMember("I1", "丙");
  conn().exec("UPDATE member SET mtype = '金卡', addup = 120.6 WHERE rowid = ?", rowid);
  EXPECT_EQ(bo::MemberInfoLine(conn(), rowid),
            QStringLiteral("会员信息：[卡号I1 姓名:丙 会员类型:金卡 积分：121]"));
}

// ---- the card editor ----

class MemberEditTest : public MembersTest {
 protected:
  // Card E1 has a telephone, 120.5 points earned, 20 used, discount 90 and no dates.
  int64_t Card() {
    const int64_t rowid = AddMember("E1", "旧名", "13800000000");
    conn().exec(
        "UPDATE member SET addup = 120.5, exchange = 20, discount = 90, fromdate = NULL, enddate = NULL "
        "WHERE rowid = ?",
        rowid);
    return rowid;
  }
};

TEST_F(MemberEditTest, ReadsTheBoxesOfTheRow) {
  const int64_t rowid = Card();
  conn().exec("UPDATE member SET birthday = '3月15日', lunar = -1, balance = 150.5 WHERE rowid = ?", rowid);
  const bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), rowid);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.card_id, QStringLiteral("E1"));
  EXPECT_EQ(c.values.month, QStringLiteral("3"));
  EXPECT_EQ(c.values.day, QStringLiteral("15"));
  EXPECT_TRUE(c.values.lunar);
  EXPECT_EQ(c.values.addup, QStringLiteral("120.5"));
  EXPECT_EQ(bo::AvailablePointsText(c.values.addup, c.values.exchange), QStringLiteral("100.5"));
  EXPECT_EQ(c.balance, Money::FromUnits(1505000));
  EXPECT_FALSE(c.values.fromdate);
  EXPECT_FALSE(bo::ReadMemberEditCard(conn(), rowid + 100).found);
}

// The other connection adds 30 points while the values are held. Saving only the name writes one
// column, so addup ends at 120.5 + 30 = 150.5. Birthday stays empty because month and day were
// never set.
TEST_F(MemberEditTest, OnlyTheChangedBoxesAreWrittenSoTheTillsPointsSurvive) {
  const int64_t rowid = Card();
  const bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), rowid);
  // The till sells on the card while the dialog is open.
  shop.openConnection()->exec(
      "UPDATE member SET addup = addup + 30, buy_times = buy_times + 1 WHERE rowid = ?", rowid);
  bo::MemberEditValues after = c.values;
  after.name = QStringLiteral("新名");
  const bo::MemberEditResult r = bo::SaveMemberEdit(conn(), rowid, c.values, after);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.columnsWritten, 1);
  EXPECT_EQ(Col(rowid, "name"), "新名");
  EXPECT_EQ(Col(rowid, "addup"), "150.5");
  EXPECT_EQ(Col(rowid, "buy_times"), "1");
  // No date was set, so the card still has none.
  EXPECT_EQ(Col(rowid, "enddate"), "");
  EXPECT_EQ(Col(rowid, "birthday"), "");
}

struct EditRow {
  const char* name;
  std::function<void(bo::MemberEditValues&)> edit;
  bool ok;
  const char* column;
  const char* stored;
};

class MemberEditTable : public MemberEditTest, public ::testing::WithParamInterface<EditRow> {};

// Each row changes one value from the card as read, saves it, and checks one column.
TEST_P(MemberEditTable, Save) {
  const EditRow& r = GetParam();
  const int64_t rowid = Card();
  const bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), rowid);
  bo::MemberEditValues after = c.values;
  r.edit(after);
  const bo::MemberEditResult res = bo::SaveMemberEdit(conn(), rowid, c.values, after);
  EXPECT_EQ(res.ok, r.ok) << res.message.toStdString();
  EXPECT_EQ(Col(rowid, r.column), r.stored);
}

// Letters in the discount store 100 and letters in points used store 0; both saves succeed. Only
// 101 fails, leaving 90. Month 2, day 31 is stored without a calendar check. An end date is stored
// with the day's last millisecond, an issue date without a time. Leaving count-card mode keeps the
// count. Telephones must be all digits or empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberEditTable,
    ::testing::Values(
        EditRow{"discount_0_accepted", [](auto& v) { v.discount = "0"; }, true, "discount", "0"},
        EditRow{"discount_101_refused", [](auto& v) { v.discount = "101"; }, false, "discount", "90"},
        EditRow{"discount_letters_store_100", [](auto& v) { v.discount = "ab"; }, true, "discount", "100"},
        EditRow{"points_earned_as_decimal", [](auto& v) { v.addup = "130.5"; }, true, "addup", "130.5"},
        EditRow{"points_used_letters_store_0", [](auto& v) { v.exchange = "x"; }, true, "exchange", "0"},
        EditRow{"birthday_boxes",
                [](auto& v) {
                  v.month = "2";
                  v.day = "31";
                },
                true, "birthday", "2月31日"},
        EditRow{"an_end_date_set_by_the_user", [](auto& v) { v.enddate = QDate(2030, 5, 1); }, true,
                "enddate", "2030-05-01 23:59:59.999"},
        EditRow{"an_issue_date_set_by_the_user", [](auto& v) { v.fromdate = QDate(2026, 1, 2); }, true,
                "fromdate", "2026-01-02"},
        EditRow{"no_longer_a_count_card_keeps_its_count",
                [](auto& v) {
                  v.countCard = false;
                  v.count = "3";
                },
                true, "count", "3"},
        EditRow{"class_without_scheme",
                [](auto& v) {
                  v.mtype = "银卡";
                  v.mbatch = "";
                },
                true, "mtype", "银卡"},
        EditRow{"phone_digits_accepted", [](auto& v) { v.tel = "02088886666"; }, true, "tel", "02088886666"},
        EditRow{"phone_letters_refused", [](auto& v) { v.tel = "abc"; }, false, "tel", "13800000000"},
        EditRow{"phone_with_a_dash_refused", [](auto& v) { v.tel = "138-0000"; }, false, "tel",
                "13800000000"},
        EditRow{"phone_emptied", [](auto& v) { v.tel = ""; }, true, "tel", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad telephone blocks the whole save, so the name stays unchanged. A stored telephone with
// spaces that is left untouched does not block a save, so the rule checks only a changed
// telephone.
TEST_F(MemberEditTest, ABadPhoneIsRefusedInWordsAndAnOldOneLeftAloneIsKept) {
  const int64_t rowid = Card();
  bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), rowid);
  bo::MemberEditValues after = c.values;
  after.tel = QStringLiteral("abc");
  after.name = QStringLiteral("新名");
  const bo::MemberEditResult r = bo::SaveMemberEdit(conn(), rowid, c.values, after);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("电话号码只能填写数字"));
  EXPECT_EQ(Col(rowid, "name"), "旧名");
  // A number stored before the rule came in does not stop other changes.
  conn().exec("UPDATE member SET tel = '138 0000 0000' WHERE rowid = ?", rowid);
  c = bo::ReadMemberEditCard(conn(), rowid);
  after = c.values;
  after.name = QStringLiteral("新名");
  ASSERT_TRUE(bo::SaveMemberEdit(conn(), rowid, c.values, after).ok);
  EXPECT_EQ(Col(rowid, "tel"), "138 0000 0000");
}

// Two rows share E1; the save goes by rowid and changes only the second.
TEST_F(MemberEditTest, OnlyTheOpenedRowOfTwoWithOneNumberChanges) {
  const int64_t first = Card();
  const int64_t second = AddMember("E1", "同号");
  const bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), second);
  bo::MemberEditValues after = c.values;
  after.tel = QStringLiteral("13511112222");
  ASSERT_TRUE(bo::SaveMemberEdit(conn(), second, c.values, after).ok);
  EXPECT_EQ(Col(second, "tel"), "13511112222");
  EXPECT_EQ(Col(first, "tel"), "13800000000");
}

// The save fails on the deleted row even when nothing changed, so it checks that the row exists
// before deciding there is nothing to write.
TEST_F(MemberEditTest, ADeletedCardIsAnError) {
  const int64_t rowid = Card();
  const bo::MemberEditCard c = bo::ReadMemberEditCard(conn(), rowid);
  conn().exec("DELETE FROM member WHERE rowid = ?", rowid);
  for (const bool change : {true, false}) {
    bo::MemberEditValues after = c.values;
    if (change) after.name = QStringLiteral("新名");
    const bo::MemberEditResult r = bo::SaveMemberEdit(conn(), rowid, c.values, after);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, bo::kMemberEditFailed);
  }
}

// ---- the recharge ----

class RechargeTest : public MembersTest {
 protected:
  // Defaults give 200 recharged and 50.5 balance.
  int64_t Card(const char* id = "R1", double total = 200, double balance = 50.5) {
    const int64_t rowid = AddMember(id, "充值人");
    conn().exec("UPDATE member SET totalrecharge = ?, balance = ? WHERE rowid = ?", total, balance, rowid);
    return rowid;
  }
  // An amount the parser refuses returns a default RechargeResult without touching the database.
  // Booking uses the fixture's clock.
  bo::RechargeResult Book(int64_t rowid, const char* amount) {
    const auto a = bo::ParseRechargeAmount(QString::fromUtf8(amount));
    if (!a) return {};
    return bo::BookRecharge(conn(), rowid, *a, QStringLiteral("备注"), QStringLiteral("admin"),
                            clock.nowLocal());
  }
};

// One booking writes four rows. The member row gains 100 in both totals. A recharge_his row is
// added. An orderlist row is paid all in cash with no seller, and an order_detail line uses
// barcode 'cz' and goods_id -3.
TEST_F(RechargeTest, BooksTheFourRows) {
  const int64_t rowid = Card();
  const bo::RechargeResult r = Book(rowid, "100");
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(Col(rowid, "totalrecharge"), "300");
  EXPECT_EQ(Col(rowid, "balance"), "150.5");
  EXPECT_EQ(r.card.balance, Money::FromUnits(1505000));
  EXPECT_EQ(conn().scalarText(
                "SELECT card_id || '/' || recharge || '/' || seller || '/' || recharge_date || '/' || "
                "remark FROM recharge_his"),
            "R1/100.0/admin/2026-03-07/备注");
  EXPECT_EQ(conn().scalarText(
                "SELECT order_id || '/' || card_id || '/' || total_cost || '/' || total_money || '/' || "
                "cash || '/' || yinlian || '/' || weixin || '/' || zhifb || '/' || send || '/' || "
                "sales_id || '/' || order_date || '/' || ifnull(seller, 'NULL') FROM orderlist"),
            r.orderId + "/0/0.0/100.0/100.0/0.0/0.0/0.0/0/0/2026-03-07 10:00:00/NULL");
  EXPECT_EQ(
      conn().scalarText("SELECT order_id || '/' || barcode || '/' || amount || '/' || subtotal || '/' || "
                        "goods_id FROM order_detail"),
      r.orderId + "/cz/1.0/100.0/-3");
  EXPECT_EQ(bo::RechargeDoneText(Money::FromYuan(100), r.card.balance),
            QStringLiteral("本次充值：￥100.00\n\r卡余额为：￥150.50"));
}

// Zero, 10 and 99 units are all below one fen (100 units) and are refused with nothing written.
// Exactly 100 units is accepted.
TEST_F(RechargeTest, LessThanOneFenIsRefusedAndNothingWritten) {
  const int64_t rowid = Card();
  for (Money amount : {Money(), Money::FromUnits(10), Money::FromUnits(99)}) {
    const bo::RechargeResult r =
        bo::BookRecharge(conn(), rowid, amount, {}, QStringLiteral("admin"), clock.nowLocal());
    EXPECT_FALSE(r.ok) << amount.units();
    EXPECT_EQ(r.message, bo::kBadRechargeAmount);
  }
  EXPECT_EQ(Count("recharge_his", "1"), 0);
  EXPECT_EQ(Count("order_detail", "barcode = 'cz'"), 0);
  EXPECT_TRUE(
      bo::BookRecharge(conn(), rowid, Money::FromUnits(100), {}, QStringLiteral("admin"), clock.nowLocal())
          .ok);
}

struct AmountRow {
  const char* name;
  const char* text;
  bool ok;
};

class RechargeAmountTable : public ::testing::TestWithParam<AmountRow> {};

TEST_P(RechargeAmountTable, Amount) {
  EXPECT_EQ(bo::ParseRechargeAmount(QString::fromUtf8(GetParam().text)).has_value(), GetParam().ok);
}

// Zero, a tenth of a fen, negatives, letters, a second decimal point, empty text and a too-large
// number are refused. One fen is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, RechargeAmountTable,
                         ::testing::Values(AmountRow{"whole", "100", true},
                                           AmountRow{"decimal", "12.5", true}, AmountRow{"zero", "0", false},
                                           AmountRow{"a_tenth_of_a_fen", "0.001", false},
                                           AmountRow{"one_fen", "0.01", true},
                                           AmountRow{"two_points", "1.2.3", false},
                                           AmountRow{"empty", "", false}, AmountRow{"negative", "-5", false},
                                           AmountRow{"pasted_letters", "12元", false},
                                           AmountRow{"beyond_the_limit", "9999999999999", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// In doubles 0.1 + 0.2 is not 0.3. The SQL equality holding for both columns shows the sums were
// made exactly.
TEST_F(RechargeTest, TenthsAddUpExactly) {
  const int64_t rowid = Card("R2", 0, 0);
  ASSERT_TRUE(Book(rowid, "0.1").ok);
  clock.advanceSecs(1);
  ASSERT_TRUE(Book(rowid, "0.2").ok);
  EXPECT_EQ(
      conn().scalarText("SELECT balance = 0.3 AND totalrecharge = 0.3 FROM member WHERE rowid = ?", rowid),
      "1");
}

// The lookup neither folds case nor trims, so both "a0001" and " A0001" miss.
TEST_F(RechargeTest, TheLookUpIsExact) {
  Card("A0001");
  EXPECT_FALSE(bo::FindRechargeCard(conn(), QStringLiteral("a0001")));
  EXPECT_FALSE(bo::FindRechargeCard(conn(), QStringLiteral(" A0001")));
  const auto c = bo::FindRechargeCard(conn(), QStringLiteral("A0001"));
  ASSERT_TRUE(c);
  EXPECT_EQ(bo::RechargeInfoLine(*c), QStringLiteral("姓名：充值人  累计充值：￥200.00  余额：￥50.50"));
}

// With two rows numbered R3, the lookup returns the first one inserted, and only the rowid it
// returns is credited.
TEST_F(RechargeTest, TwoRowsOfOneNumberOnlyTheLookedUpOneIsCredited) {
  const int64_t first = Card("R3", 0, 0);
  const int64_t second = Card("R3", 0, 0);
  const auto c = bo::FindRechargeCard(conn(), QStringLiteral("R3"));
  ASSERT_TRUE(c);
  ASSERT_TRUE(Book(c->rowid, "10").ok);
  EXPECT_EQ(Col(first, "balance"), "10");
  EXPECT_EQ(Col(second, "balance"), "0");
}

// A card deleted before booking gives kMemberGone, and no history or order row is written.
TEST_F(RechargeTest, ACardDeletedMeanwhileIsReportedAndNothingIsStored) {
  const int64_t rowid = Card();
  conn().exec("DELETE FROM member WHERE rowid = ?", rowid);
  const bo::RechargeResult r = Book(rowid, "10");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, bo::kMemberGone);
  EXPECT_EQ(Count("recharge_his"), 0);
  EXPECT_EQ(Count("orderlist"), 0);
}

// The trigger fails the order_detail insert. The member update and the other inserts of the same
// booking are undone too.
TEST_F(RechargeTest, AFailingInsertStoresNothing) {
  const int64_t rowid = Card();
  conn().execScript(
      "CREATE TRIGGER refuse_order BEFORE INSERT ON order_detail BEGIN SELECT RAISE(ABORT, 'no'); END;");
  const bo::RechargeResult r = Book(rowid, "10");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_EQ(Col(rowid, "balance"), "50.5");
  EXPECT_EQ(Count("recharge_his"), 0);
  EXPECT_EQ(Count("orderlist"), 0);
}

// A second connection keeps adding 1 to the balance while 200 bookings of 2500 units each run.
// Every booking must succeed. The balance must equal 200 × 0.25 = 50 plus every till add, so the
// booking adds to the stored value rather than writing one read earlier. The total recharged is
// 50.
TEST_F(RechargeTest, RechargesAndTheTillsChangesAllCount) {
  const int64_t rowid = Card("R4", 0, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> tillAdds{0};
  std::thread till([&] {
    auto c = shop.openConnection();
    while (!stop) {
      c->exec("UPDATE member SET balance = round(ifnull(balance, 0) + 1, 4) WHERE rowid = ?", rowid);
      ++tillAdds;
    }
  });
  int booked = 0;
  for (int i = 0; i < 200; ++i) {
    if (bo::BookRecharge(conn(), rowid, Money::FromUnits(2500), {}, QStringLiteral("admin"), clock.nowLocal())
            .ok)
      ++booked;
    clock.advanceSecs(1);
  }
  stop = true;
  till.join();
  EXPECT_EQ(booked, 200);
  const Money expected = Money::FromUnits(int64_t{2500} * 200) + Money::FromYuan(tillAdds.load());
  EXPECT_EQ(Money::FromDouble(std::stod(Col(rowid, "balance"))), expected);
  EXPECT_EQ(Money::FromDouble(std::stod(Col(rowid, "totalrecharge"))), Money::FromUnits(int64_t{2500} * 200));
}

// 125000 units goes out as "12.5" and 1505000 as "150.50" in the wx body. The expected strings fix
// both the key order and that each value is a string.
TEST(RechargeNoticeTest, BodiesFieldByFieldInOrder) {
  bo::RechargeNotice n;
  n.shopId = "S9";
  n.shopName = "店";
  n.cardId = "R1";
  n.remark = "r";
  n.user = "admin";
  n.amount = Money::FromUnits(125000);
  n.balance = Money::FromUnits(1505000);
  const auto record = ApiJson::parse(bo::RechargeRecordBody(n));
  std::string keys;
  for (const auto& [k, v] : record.items()) keys += k + "=" + v.get<std::string>() + ";";
  EXPECT_EQ(keys, "shopid=S9;card_id=R1;fendian=0;recharge=12.5;seller=admin;remark=r;");
  const auto wx = ApiJson::parse(bo::WxRechargeBody(n));
  keys.clear();
  for (const auto& [k, v] : wx.items()) keys += k + "=" + v.get<std::string>() + ";";
  EXPECT_EQ(keys, "shopid=S9;shopname=店;card_id=R1;this_excharge=12.5;balance=150.50;seller=admin;");
}

// The record path stalls and never answers. After its first request arrives the fake is stopped
// and the tasks drained. The record path must still have exactly one request, so a timeout is not
// followed by a resend.
TEST_F(RechargeTest, EachNoticeGoesOutOnceEvenWhenTheServerTimesOut) {
  FakeWebApi fake;
  useFake(fake);
  FakeReply slow;
  slow.stall = true;
  fake.setReply(bo::kRechargeRecordPath, slow);
  fake.setReply(bo::kWxRechargePath, FakeReply{R"({"success":"true"})"});
  bo::RechargeNotice n;
  n.shopId = "S9";
  n.cardId = "R1";
  n.amount = Money::FromYuan(5);
  bo::PostRechargeNotice(n);
  ASSERT_TRUE(fake.waitForRequests(1, std::chrono::seconds(10)));
  fake.stop();
  WaitForTasks(20000);
  EXPECT_EQ(fake.requestsTo(bo::kRechargeRecordPath).size(), 1u);
}

}  // namespace
}  // namespace shop::test
