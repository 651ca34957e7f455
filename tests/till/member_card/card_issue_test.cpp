// Issuing a card over a bare connection: the checks, the member row, the
// card-issue order, and a clash or a failure inside the transaction.
#include <gtest/gtest.h>

#include "common/core/db/connection.h"
#include "common/services/members/member_cards.h"
#include "tests/support/till/member_fixture.h"

namespace shop::bo::test {
namespace {

using shop::till::test::At;
using shop::till::test::MemberShop;
using shop::till::test::PrintTo;

// Every table row starts from this card and edits it. The padded id " N100 " is why each saved row
// expects card_id "N100": the number is trimmed before it is stored. With tillOrder on and no
// amount set, rows that leave the amount alone expect no orderlist row.
// DefaultCardEndDate(2026-03-07) is expected to give "2031-12-31 23:59:59.999".
NewCard Card(const char* id) {
  NewCard c;
  c.card_id = QString::fromUtf8(id);
  c.name = QStringLiteral("新会员");
  c.tel = QStringLiteral("13800000009");
  c.enddate = DefaultCardEndDate(QDate(2026, 3, 7));
  c.discountText = QStringLiteral("100");
  c.tillOrder = true;
  return c;
}

// One case of the issue table. edit changes the baseline card. kind is the expected result.
// birthday, discount and balance are the expected stored column texts, and they are compared only
// when kind is Saved. order says whether an orderlist row and a non-empty orderId are expected.
struct IssueRow {
  const char* name;
  std::function<void(NewCard&)> edit;
  IssueResult::Kind kind;
  const char* birthday;  // stored, when saved
  const char* discount;
  const char* balance;
  bool order;
};

// MemberShop gives each row a fresh database and connection, so the counts below see only what
// this row's IssueCard wrote.
class IssueTable : public MemberShop, public ::testing::WithParamInterface<IssueRow> {};

TEST_P(IssueTable, Issues) {
  const IssueRow& r = GetParam();
  NewCard c = Card(" N100 ");
  r.edit(c);
  const IssueResult res = IssueCard(conn(), c);
  EXPECT_EQ(res.kind, r.kind) << res.message.toStdString();
  // scalarText returns the count as text, so it is parsed to compare against integers.
  const int64_t members = std::stoll(conn().scalarText("SELECT count(*) FROM member"));
  const int64_t orders = std::stoll(conn().scalarText("SELECT count(*) FROM orderlist"));
  // Every refusal must leave both tables empty, which shows each check runs before anything is
  // written.
  if (r.kind != IssueResult::Kind::Saved) {
    EXPECT_EQ(members, 0);
    EXPECT_EQ(orders, 0);
    return;
  }
  // ASSERT rather than EXPECT, so the Col reads below never run when no member row exists.
  ASSERT_EQ(members, 1);
  EXPECT_EQ(Col(res.rowid, "card_id"), "N100");
  EXPECT_EQ(Col(res.rowid, "birthday"), r.birthday);
  EXPECT_EQ(Col(res.rowid, "discount"), r.discount);
  EXPECT_EQ(Col(res.rowid, "balance"), r.balance);
  EXPECT_EQ(Col(res.rowid, "fromdate"), "2026-03-07");
  EXPECT_EQ(Col(res.rowid, "enddate"), "2031-12-31 23:59:59.999");
  // status, cardtype and exchange are expected to be the same for every saved row, whatever the
  // edit changed.
  EXPECT_EQ(Col(res.rowid, "status"), "-1");
  EXPECT_EQ(Col(res.rowid, "cardtype"), "0");
  EXPECT_EQ(Col(res.rowid, "exchange"), "0");
  // The orderlist row and a non-empty orderId come and go together, and both follow the row's
  // order flag.
  EXPECT_EQ(orders, r.order ? 1 : 0);
  EXPECT_EQ(res.orderId.empty(), !r.order);
}

// These rows expect the following. A zero amount saves without an order. A blank or non-numeric
// rate falls back to "100", while "101" is refused. A month with no day saves an empty birthday.
// 2月29日 is accepted because no year is checked. A blank or over-long number is refused before any
// database work.
INSTANTIATE_TEST_SUITE_P(
    Rows, IssueTable,
    ::testing::Values(IssueRow{"month_without_day", [](NewCard& c) { c.birthMonth = "3"; },
                               IssueResult::Kind::Saved, "", "100", "0", false},
                      IssueRow{"birthday_both_boxes",
                               [](NewCard& c) {
                                 // A solar month and day are expected to be stored as the text
                                 // "3月15日".
                                 c.birthMonth = "3";
                                 c.birthDay = "15";
                               },
                               IssueResult::Kind::Saved, "3月15日", "100", "0", false},
                      IssueRow{"leap_day",
                               [](NewCard& c) {
                                 c.birthMonth = "2";
                                 c.birthDay = "29";
                               },
                               IssueResult::Kind::Saved, "2月29日", "100", "0", false},
                      IssueRow{"amount_zero", [](NewCard&) {}, IssueResult::Kind::Saved, "", "100", "0",
                               false},
                      IssueRow{"amount_fifty", [](NewCard& c) { c.amount = Money::FromYuan(50); },
                               IssueResult::Kind::Saved, "", "100", "50", true},
                      IssueRow{"rate_box_empty", [](NewCard& c) { c.discountText = ""; },
                               IssueResult::Kind::Saved, "", "100", "0", false},
                      IssueRow{"rate_letters", [](NewCard& c) { c.discountText = "abc"; },
                               IssueResult::Kind::Saved, "", "100", "0", false},
                      IssueRow{"rate_88", [](NewCard& c) { c.discountText = "88"; }, IssueResult::Kind::Saved,
                               "", "88", "0", false},
                      IssueRow{"rate_101", [](NewCard& c) { c.discountText = "101"; },
                               IssueResult::Kind::BadDiscount, "", "", "", false},
                      IssueRow{"negative_amount", [](NewCard& c) { c.amount = -Money::FromYuan(1); },
                               IssueResult::Kind::NegativeAmount, "", "", "", false},
                      IssueRow{"february_30",
                               [](NewCard& c) {
                                 c.birthMonth = "2";
                                 c.birthDay = "30";
                               },
                               IssueResult::Kind::BadBirthday, "", "", "", false},
                      IssueRow{"lunar_day_31",
                               [](NewCard& c) {
                                 c.birthMonth = "1";
                                 c.birthDay = "31";
                                 // The solar January in the previous row has 31 days, but the
                                 // lunar flag makes day 31 of month 1 a BadBirthday.
                                 c.lunar = true;
                               },
                               IssueResult::Kind::BadBirthday, "", "", "", false},
                      IssueRow{"month_13",
                               [](NewCard& c) {
                                 c.birthMonth = "13";
                                 c.birthDay = "1";
                               },
                               IssueResult::Kind::BadBirthday, "", "", "", false},
                      IssueRow{"blank_number", [](NewCard& c) { c.card_id = "   "; },
                               IssueResult::Kind::NoNumber, "", "", "", false},
                      IssueRow{"number_too_long", [](NewCard& c) { c.card_id = QString(21, 'A'); },
                               IssueResult::Kind::NumberTooLong, "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock is set to 2026-03-07 15:04:05. The expected order id "60307150405" lines up with it as
// year's last digit 6, then 03, 07, 15, 04, 05.
TEST_F(MemberShop, CardIssueOrderInCashOnTheBkRow) {
  clock_.set(At("2026-03-07T15:04:05"));
  NewCard c = Card("N50");
  c.amount = Money::FromYuan(50);
  c.mtype = QStringLiteral("金卡");
  c.mbatch = QStringLiteral("G1");
  // The lunar flag is expected to be stored as "-1", the same value the saved rows expect in
  // status.
  c.lunar = true;
  c.birthMonth = "8";
  c.birthDay = "15";
  const IssueResult r = IssueCard(conn(), c);
  ASSERT_TRUE(r.saved()) << r.message.toStdString();
  EXPECT_EQ(r.orderId, "60307150405");
  EXPECT_EQ(Col(r.rowid, "mtype"), "金卡");
  EXPECT_EQ(Col(r.rowid, "mbatch"), "G1");
  EXPECT_EQ(Col(r.rowid, "lunar"), "-1");
  // All 11 columns are read as text, so the expected vector compares the stored text, not numbers.
  auto st = conn().prepare(
      "SELECT order_id, card_id, total_cost, total_money, sales_id, order_date, yinlian, cash, send, weixin, "
      "zhifb "
      "FROM orderlist");
  ASSERT_TRUE(st.step());
  std::vector<std::string> got;
  for (int i = 0; i < 11; ++i) got.push_back(st.text(i));
  // With a 50-yuan amount, total_money and cash are both expected to be "50" and every other pay
  // column "0". card_id holds "0" for a till order.
  EXPECT_EQ(got, (std::vector<std::string>{"60307150405", "0", "0", "50", "0", "2026-03-07 15:04:05", "0",
                                           "50", "0", "0", "0"}));
  // Exactly one detail line is expected: barcode bk, amount 1, subtotal 50, goods_id -2. The
  // second step returning false proves there is no other line.
  auto d = conn().prepare("SELECT barcode, amount, subtotal, goods_id FROM order_detail WHERE order_id = ?");
  d.bind(1, r.orderId);
  ASSERT_TRUE(d.step());
  EXPECT_EQ(d.text(0) + "|" + d.text(1) + "|" + d.text(2) + "|" + d.text(3), "bk|1|50|-2");
  EXPECT_FALSE(d.step());
}

TEST_F(MemberShop, BackOfficeOrderLeavesTheCardEmptyAndNumbersMoveOn) {
  // The row takes the id the issue would otherwise get, so the issue has to step to the next
  // number.
  conn().exec("INSERT INTO orderlist (order_id) VALUES ('60307100000')");  // this second is taken
  NewCard c = Card("N1");
  c.amount = Money::FromDouble(12.5);
  // With tillOrder off, the order is still written, but its card_id is expected to be NULL instead
  // of "0".
  c.tillOrder = false;
  const IssueResult r = IssueCard(conn(), c);
  ASSERT_TRUE(r.saved());
  // The clash on "60307100000" is expected to move the id on by one, to "60307100001".
  EXPECT_EQ(r.orderId, "60307100001");
  EXPECT_TRUE(conn().scalar("SELECT 1 FROM orderlist WHERE order_id = ? AND card_id IS NULL", r.orderId));
  // A 12.5 amount is expected to be stored as the balance text "12.5".
  EXPECT_EQ(Col(r.rowid, "balance"), "12.5");
}

// CardNumberTaken is expected to ignore case and surrounding spaces, but to match the whole
// number, not a prefix. A blank number is never taken.
TEST_F(MemberShop, NumberTakenInAnotherCase) {
  AddMember("A001");
  EXPECT_TRUE(CardNumberTaken(conn(), "a001"));
  EXPECT_TRUE(CardNumberTaken(conn(), " A001 "));
  EXPECT_FALSE(CardNumberTaken(conn(), "A0011"));
  EXPECT_FALSE(CardNumberTaken(conn(), "  "));
  // IssueCard is expected to refuse the same clash with the kCardNumberTaken text.
  const IssueResult r = IssueCard(conn(), Card("a001"));
  EXPECT_EQ(r.kind, IssueResult::Kind::NumberTaken);
  EXPECT_EQ(r.message, kCardNumberTaken);
}

// The first check passes. Then a second connection adds the number before the save. IssueCard is
// expected to check again at save time, leaving only the other connection's member row and no
// order, even though an amount was given.
TEST_F(MemberShop, NumberIssuedByAnotherConnectionBeforeTheSave) {
  EXPECT_FALSE(CardNumberTaken(conn(), "a001"));  // the check on leaving the box
  auto till = shop_.openConnection();
  till->exec("INSERT INTO member (card_id) VALUES ('A001')");
  NewCard c = Card("a001");
  c.amount = Money::FromYuan(20);
  EXPECT_EQ(IssueCard(conn(), c).kind, IssueResult::Kind::NumberTaken);
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member"), "1");
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "0");
}

TEST_F(MemberShop, FailingInsertLeavesNothing) {
  // The trigger makes the order_detail insert fail after the member and orderlist inserts. Both
  // counts staying 0 shows all three inserts run in one transaction that is rolled back.
  conn().execScript(
      "CREATE TRIGGER no_details BEFORE INSERT ON order_detail BEGIN SELECT RAISE(ABORT, 'disk says no'); "
      "END;");
  NewCard c = Card("N1");
  c.amount = Money::FromYuan(30);
  const IssueResult r = IssueCard(conn(), c);
  EXPECT_EQ(r.kind, IssueResult::Kind::Failed);
  // The message must not be empty, but it must not carry the trigger's text either.
  EXPECT_FALSE(r.message.contains("disk"));  // the user never sees the database's own text
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member"), "0");
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "0");
}

// A count card needs a service. No service name gives NoService. A name matching only a built-in
// row gives ServiceUnknown. The name of the g_type 2 goods is accepted. The saved row is expected
// to have cardtype -1, count taken from usesText, goods_id set to that service, and discount still
// "100".
TEST_F(MemberShop, CountCardNamesAServiceFoundAgainAtTheSave) {
  const int64_t service = AddGoods("S1", "80", "g_type = 2, name = '洗车'");
  NewCard c = Card("J1");
  c.kind = NewCard::Kind::Count;
  c.usesText = "10";
  EXPECT_EQ(IssueCard(conn(), c).kind, IssueResult::Kind::NoService);
  c.service = QStringLiteral("办卡");  // the built-in rows are no service
  EXPECT_EQ(IssueCard(conn(), c).kind, IssueResult::Kind::ServiceUnknown);
  c.service = QStringLiteral("洗车");
  const IssueResult r = IssueCard(conn(), c);
  ASSERT_TRUE(r.saved()) << r.message.toStdString();
  EXPECT_EQ(Col(r.rowid, "cardtype"), "-1");
  EXPECT_EQ(Col(r.rowid, "count"), "10");
  EXPECT_EQ(Col(r.rowid, "goods_id"), std::to_string(service));
  EXPECT_EQ(Col(r.rowid, "discount"), "100");
  // FindCardService is expected to resolve the service's barcode "S1" to the same goods id.
  EXPECT_EQ(FindCardService(conn(), "S1"), service);
}

// Worked example: 2017-04-10 plus sixty months is 2022-04-10, which moves on to 2022-12-31
// 23:59:59.999. A start on the last day of a year, 2026-12-31, gives the end of 2031.
TEST(CardEndDate, SixtyMonthsOnAtTheEndOfThatYear) {
  EXPECT_EQ(EndDateText(DefaultCardEndDate(QDate(2017, 4, 10))), "2022-12-31 23:59:59.999");
  EXPECT_EQ(EndDateText(DefaultCardEndDate(QDate(2026, 12, 31))), "2031-12-31 23:59:59.999");
}

}  // namespace
}  // namespace shop::bo::test
