// Putting a card on the sale and taking it off: refusals, rates, member
// prices, birthdays, the dialog's view, points exchange and stored value, and
// what a second connection changes meanwhile.
#include <gtest/gtest.h>

#include "cashier/member_card/member_card.h"
#include "cashier/sale/sale_edit.h"
#include "tests/support/till/member_fixture.h"

namespace shop::till::test {
namespace {

using shop::till::test::PrintTo;

// One apply case on a sale holding one goods line priced 10. refusal "" means the card is applied.
// subtotal is that line's expected cell. birthday is checked only when the card is applied. price2
// is the member price. policy switches the addup-based levels on.
struct ApplyRow {
  const char* name;
  const char* sets;      // the member's columns
  const char* today;     // the clock's local time
  const char* refusal;   // "" when the card goes on the sale
  const char* subtotal;  // of the one line (price 10, member price as `price2`)
  bool birthday = false;
  const char* price2 = "0";
  bool policy = false;  // discount policy on, levels (500, 95), (2000, 90)
};

class ApplyTable : public MemberShop, public ::testing::WithParamInterface<ApplyRow> {};

TEST_P(ApplyTable, Applies) {
  const ApplyRow& r = GetParam();
  // Two levels are inserted, (500, 95) and (2000, 90). They take effect only in rows where the
  // policy is on.
  conn().execScript("INSERT INTO discount VALUES (2000, 90); INSERT INTO discount VALUES (500, 95);");
  settings_.discountPolicyOn = r.policy;
  clock_.set(At(r.today));
  AddGoods("6901", "10", std::string("price2 = ") + r.price2);
  Scan("6901");
  const int64_t id = AddMember("A1", "王五", "139", r.sets);
  // ApplyMemberCard gets the row as read now, and engine_ reprices the sale's lines.
  const ApplyResult a = ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal());
  if (*r.refusal) {
    ASSERT_TRUE(a.refusal);
    EXPECT_EQ(*a.refusal, QString::fromUtf8(r.refusal));
    EXPECT_FALSE(sale_.ismember);
    EXPECT_EQ(sale_.card_id, "");
  } else {
    ASSERT_FALSE(a.refusal) << a.refusal->toStdString();
    EXPECT_TRUE(sale_.ismember);
    EXPECT_EQ(sale_.card_id, "A1");
    EXPECT_EQ(sale_.memberRowid, id);
    EXPECT_EQ(sale_.isbirthday, r.birthday);
  }
  // The subtotal is checked in both branches, so a refusal must also leave the line at the plain
  // 10.00.
  EXPECT_EQ(SaleLineCells(sale_.lines.at(0))[kCellSubtotal], r.subtotal);
}

// Worked examples. addup 600 minus exchange 100 is exactly 500, which meets the 95 level, so the
// line is 9.50 and the card's own 50 is ignored. At 499 no level applies, so the line stays 10.00.
// A price2 of 8 wins over the rate. An end date of today at 23:59:59.999 still counts as valid. A
// birthday counts only when its text matches the card's own calendar. Unreadable enddate and
// balance texts are not refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, ApplyTable,
    ::testing::Values(
        ApplyRow{"valid", "discount = 90", "2026-03-08T10:00:00", "", "9.00"},
        ApplyRow{"invalid", "status = 0", "2026-03-08T10:00:00", "此会员卡目前状态为无效", "10.00"},
        ApplyRow{"expired_with_a_balance", "enddate = '2026-03-06', balance = 50", "2026-03-07T10:00:00",
                 "此会员卡已超过有效期", "10.00"},
        ApplyRow{"ends_today_still_valid", "enddate = '2026-03-07 23:59:59.999'", "2026-03-07T10:00:00", "",
                 "10.00"},
        ApplyRow{"count_card", "cardtype = -1, count = 5", "2026-03-08T10:00:00", "此卡为计次卡", "10.00"},
        ApplyRow{"policy_at_a_levels_exact_points", "addup = 600, exchange = 100, discount = 50",
                 "2026-03-08T10:00:00", "", "9.50", false, "0", true},
        ApplyRow{"policy_below_every_level", "addup = 499, discount = 50", "2026-03-08T10:00:00", "", "10.00",
                 false, "0", true},
        ApplyRow{"member_price_ignores_the_rate", "discount = 50", "2026-03-08T10:00:00", "", "8.00", false,
                 "8"},
        ApplyRow{"solar_birthday", "birthday = '3月7日', lunar = 0", "2026-03-07T10:00:00", "", "10.00",
                 true},
        ApplyRow{"solar_text_on_a_lunar_card", "birthday = '3月7日', lunar = -1", "2026-03-07T10:00:00", "",
                 "10.00", false},
        // 2026-02-17 is the first day of the first lunar month.
        ApplyRow{"lunar_birthday", "birthday = '1月1日', lunar = -1", "2026-02-17T10:00:00", "", "10.00",
                 true},
        ApplyRow{"lunar_text_on_a_solar_card", "birthday = '1月1日', lunar = 0", "2026-02-17T10:00:00", "",
                 "10.00", false},
        ApplyRow{"outside_the_lunar_calendar", "birthday = '1月1日', lunar = -1, enddate = NULL",
                 "2060-01-01T10:00:00", "", "10.00", false},
        ApplyRow{"unreadable_end_date_and_balance", "enddate = 'bald', balance = 'viel'",
                 "2026-03-08T10:00:00", "", "10.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Points are expected to be the whole part of addup (120.7 gives 120), and the balance is shown as
// kayuE. The QR offer is made only while wxcardid is empty, which the second apply shows.
TEST_F(MemberShop, ApplyFillsTheMemberState) {
  const int64_t id = AddMember("A1", "王五", "13900000001",
                               "addup = 120.7, balance = 500, mtype = '金卡', mbatch = 'G1', discount = 90");
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal()).applied());
  EXPECT_EQ(sale_.mtype, "金卡");
  EXPECT_EQ(sale_.mbatch, "G1");
  EXPECT_EQ(sale_.jifen, 120);
  EXPECT_EQ(sale_.kayuE.text2(), "500.00");
  EXPECT_EQ(sale_.mem_tel, "13900000001");
  EXPECT_EQ(sale_.zhekou, "90");
  EXPECT_TRUE(sale_.OfferWxCardQr);
  conn().exec("UPDATE member SET wxcardid = 'WX1' WHERE rowid = ?", id);
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal()).applied());
  EXPECT_FALSE(sale_.OfferWxCardQr);
}

// isbirthday is worked out again from the time passed to each apply, so a sale kept open past
// midnight picks up the new day.
TEST_F(MemberShop, BirthdayFollowsTheClockAtEachApply) {
  const int64_t id = AddMember("A1", "", "", "birthday = '3月8日'");
  clock_.set(At("2026-03-07T23:59:00"));
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal()).applied());
  EXPECT_FALSE(sale_.isbirthday);
  clock_.set(At("2026-03-08T00:01:00"));  // the till ran past midnight
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal()).applied());
  EXPECT_TRUE(sale_.isbirthday);
}

TEST_F(MemberShop, TakingTheCardOffBringsThePlainPricesBack) {
  AddGoods("6901", "10", "price2 = 8");
  Scan("6901");
  const int64_t id = AddMember("A1", "", "", "discount = 90, balance = 30");
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal()).applied());
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellSubtotal], "8.00");
  // Taking the member off clears the member state and reprices the line to the plain price with
  // rate "100", and the due follows.
  TakeMemberOff(engine_, sale_, clock_.nowLocal());
  EXPECT_FALSE(sale_.ismember);
  EXPECT_EQ(sale_.memberRowid, 0);
  EXPECT_EQ(sale_.kayuE, Money());
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellSubtotal], "10.00");
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellDiscount], "100");
  EXPECT_EQ(sale_.totals.due.text2(), "10.00");
}

TEST_F(MemberShop, ApplyByCardNumberAloneAsAHeldOrderDoes) {
  AddGoods("6901", "10");
  Scan("6901");
  AddMember("Vip7", "", "", "discount = 80");
  // Lookup by number text is expected to ignore case: "vip7" finds "Vip7". An unknown or blank
  // number is refused.
  ASSERT_TRUE(ApplyMemberCardText(members_, engine_, sale_, "vip7", clock_.nowLocal()).applied());
  EXPECT_EQ(sale_.card_id, "Vip7");
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellSubtotal], "8.00");
  const ApplyResult gone = ApplyMemberCardText(members_, engine_, sale_, "nope", clock_.nowLocal());
  EXPECT_TRUE(gone.refusal);
  EXPECT_TRUE(ApplyMemberCardText(members_, engine_, sale_, "  ", clock_.nowLocal()).refusal);
}

// ---- the dialog's view ----

TEST_F(MemberShop, ExpiredCardWithBalanceShowsDetailsWithoutOk) {
  const int64_t id = AddMember("A1", "王五", "139",
                               "enddate = '2026-03-01', balance = 50, addup = 12.5, mtype = '金卡', "
                               "discount = 90, addr = '路1号', birthday = '3月7日', remark = '老客'");
  // An expired card with a balance still shows its details and leaves stored value and points
  // enabled, but OK is off. The details are expected in this caption order, with the balance as
  // "￥50.00" and points as stored, "12.5".
  const CardView v = ViewMember(members_, Row(id), false, QDate(2026, 3, 7));
  EXPECT_FALSE(v.okEnabled);
  EXPECT_TRUE(v.cardcashEnabled);
  EXPECT_TRUE(v.jifenEnabled);
  ASSERT_EQ(v.notices.size(), 1u);
  EXPECT_EQ(v.notices[0], kCardExpired);
  std::vector<std::pair<QString, QString>> details;
  for (const auto& d : v.details) details.emplace_back(d.caption, d.value);
  const std::vector<std::pair<QString, QString>> want{
      {"姓名", "王五"},           {"电话", "139"},    {"积分", "12.5"},  {"余额", "￥50.00"},
      {"类型", "金卡"},           {"折扣", "90"},     {"地址", "路1号"}, {"生日", "3月7日"},
      {"办卡日期", "2026-01-05"}, {"卡状态", "有效"}, {"备注", "老客"}};
  EXPECT_EQ(details, want);
}

TEST_F(MemberShop, InvalidAndExpiredBothToldInOrder) {
  const int64_t id = AddMember("A1", "", "", "status = 0, enddate = '2020-01-01', balance = 5, addup = 3");
  // When a card is both invalid and expired, both notices are expected, invalid first. Invalid
  // status also turns off points and stored value. Index 9 is the card-status detail.
  const CardView v = ViewMember(members_, Row(id), false, QDate(2026, 3, 7));
  EXPECT_EQ(v.notices, (std::vector<QString>{kCardInvalid, kCardExpired}));
  EXPECT_FALSE(v.okEnabled);
  EXPECT_FALSE(v.jifenEnabled);
  EXPECT_FALSE(v.cardcashEnabled);
  EXPECT_EQ(v.details[9].value, QStringLiteral("无效"));
}

TEST_F(MemberShop, ExpiredCardRefusedAtF8AndNothingStored) {
  AddGoods("6901", "10");
  Scan("6901");
  const int64_t id = AddMember("A1", "", "", "enddate = '2026-03-01', balance = 50");
  // F8 runs the same refusal as apply, so an expired card stores no pay amount and does not become
  // the sale's member.
  const StoredValuePay p = PayFromStoredValue(members_, engine_, sale_, Row(id), clock_.nowLocal());
  ASSERT_TRUE(p.apply.refusal);
  EXPECT_EQ(*p.apply.refusal, kCardExpired);
  EXPECT_EQ(sale_.pay.stored, "");
  EXPECT_FALSE(sale_.ismember);
}

// ---- points exchange ----

struct ExchangeRow {
  // input std::nullopt stands for a cancelled dialog. exchangeAfter is the exchange column text
  // expected afterwards.
  const char* name;
  std::optional<QString> input;
  ExchangeOutcome::Kind kind;
  const char* message;
  const char* exchangeAfter;
};

class ExchangeTable : public MemberShop, public ::testing::WithParamInterface<ExchangeRow> {};

TEST_P(ExchangeTable, Exchanges) {
  const ExchangeRow& r = GetParam();
  const int64_t id = AddMember("A1", "", "", "addup = 100.5, exchange = 20");
  // ExchangePoints takes the rowid, not a row, so it reads the member's current points itself.
  const ExchangeOutcome o = ExchangePoints(members_, id, r.input);
  EXPECT_EQ(o.kind, r.kind);
  EXPECT_EQ(o.message.value_or(QString()), QString::fromUtf8(r.message));
  EXPECT_EQ(Col(id, "exchange"), r.exchangeAfter);
}

// With addup 100.5 and exchange 20, 80 is the most that succeeds. "30.9" is taken as its whole
// part, 30, so exchange becomes 50. Zero, negative and refused inputs leave exchange at 20.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExchangeTable,
    ::testing::Values(
        ExchangeRow{"cancelled", std::nullopt, ExchangeOutcome::Kind::Cancelled, "", "20"},
        ExchangeRow{"not_a_number", QStringLiteral("abc"), ExchangeOutcome::Kind::NotANumber,
                    "数量输入不正确，请返回", "20"},
        ExchangeRow{"zero", QStringLiteral("0"), ExchangeOutcome::Kind::NothingToDo, "", "20"},
        ExchangeRow{"negative", QStringLiteral("-5"), ExchangeOutcome::Kind::NothingToDo, "", "20"},
        ExchangeRow{"whole_part_taken", QStringLiteral("30.9"), ExchangeOutcome::Kind::Done, "", "50"},
        ExchangeRow{"all_available", QStringLiteral("80"), ExchangeOutcome::Kind::Done, "", "100"},
        ExchangeRow{"more_than_available", QStringLiteral("81"), ExchangeOutcome::Kind::Insufficient,
                    "可兑换积分不足", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemberShop, PointsLoweredOnAnotherConnectionBeforeTheExchange) {
  const int64_t id = AddMember("A1", "", "", "addup = 100, exchange = 0");
  // The view showed 100 points. Then the other connection raises exchange to 60. The exchange must
  // re-read the row, see only 40 available, refuse 50, and write nothing.
  const CardView v = ViewMember(members_, Row(id), false, clock_.nowLocal().date());
  EXPECT_EQ(v.details[2].value, "100.0");
  auto other = shop_.openConnection();
  other->exec("UPDATE member SET exchange = 60 WHERE rowid = ?", id);
  const ExchangeOutcome o = ExchangePoints(members_, id, QStringLiteral("50"));
  EXPECT_EQ(o.kind, ExchangeOutcome::Kind::Insufficient);
  EXPECT_EQ(Col(id, "exchange"), "60");
}

TEST_F(MemberShop, TheExchangeTakesWhatTheCardShowsAsAvailable) {
  // A hand-edited exchange with a fraction: the shown points drop it, and so does the write's check.
  const int64_t id = AddMember("A1", "", "", "addup = 100, exchange = 19.6");
  // Worked example: addup 100 and exchange 19.6 show 81 points, not 80.4. The write accepts those
  // 81, and then even 1 more is refused.
  EXPECT_EQ(Row(id).points(), 81);
  EXPECT_EQ(ExchangePoints(members_, id, QStringLiteral("81")).kind, ExchangeOutcome::Kind::Done);
  EXPECT_EQ(ExchangePoints(members_, id, QStringLiteral("1")).kind, ExchangeOutcome::Kind::Insufficient);
}

// ---- stored value ----

TEST_F(MemberShop, StoredValueCoversTheDueOrPaysWhatItHas) {
  AddGoods("6901", "10");
  Scan("6901");
  const int64_t rich = AddMember("R1", "", "", "balance = 500");
  // With a balance of 500, the stored amount equals the due of 10.00, and it is written to the
  // sale's pay as text.
  StoredValuePay p = PayFromStoredValue(members_, engine_, sale_, Row(rich), clock_.nowLocal());
  ASSERT_TRUE(p.apply.applied());
  EXPECT_TRUE(p.coversDue);
  EXPECT_EQ(p.stored.text2(), "10.00");
  EXPECT_EQ(sale_.pay.stored, "10.00");
  const int64_t poor = AddMember("P1", "", "", "balance = 3.5");
  // The second card replaces the first on the same sale. With a balance of only 3.5, it pays 3.50
  // and does not cover the due.
  p = PayFromStoredValue(members_, engine_, sale_, Row(poor), clock_.nowLocal());
  EXPECT_FALSE(p.coversDue);
  EXPECT_EQ(p.stored.text2(), "3.50");
}

// F8 on a refund takes nothing off the card: what goes back onto it is what
// the till says its receipts allow, the rest is cash.
TEST_F(MemberShop, StoredValueOnARefundIsWhatGoesBackOntoTheCard) {
  const int64_t goods = AddGoods("6901", "10");
  ReturnRow row;
  row.barcode = "6901";
  row.name = "x";
  row.quantity = "1";
  row.amount = "10.00";
  row.goods_id = std::to_string(goods);
  SaleLine back = MakeReturnLine(row);
  back.returnOf = "60301100000";
  sale_.lines.push_back(back);
  (void)engine_.Recount(sale_, clock_.nowLocal());
  // The return line with returnOf set makes the due -10.00. On a refund, F8 takes nothing from the
  // balance.
  ASSERT_EQ(sale_.totals.due.text2(), "-10.00");
  const int64_t id = AddMember("R1", "", "", "balance = 500");
  // The hook says how much of the refund goes back onto the card. -4 is part of it, the full due
  // covers it, and an empty hook gives 0.00, so the rest is cash.
  const struct {
    const char* name;
    StoredBackHook hook;
    const char* stored;
    bool covers;
  } rows[] = {
      {"part of it paid from the card", [](const Sale&) { return Money::FromDouble(-4); }, "-4.00", false},
      {"all of it", [](const Sale& s) { return s.totals.due; }, "-10.00", true},
      {"nothing known: cash", {}, "0.00", false},
  };
  for (const auto& r : rows) {
    const StoredValuePay p = PayFromStoredValue(members_, engine_, sale_, Row(id), clock_.nowLocal(), r.hook);
    ASSERT_TRUE(p.apply.applied()) << r.name;
    EXPECT_EQ(p.stored.text2(), r.stored) << r.name;
    EXPECT_EQ(p.coversDue, r.covers) << r.name;
  }
}

TEST_F(MemberShop, BalanceLoweredOnAnotherConnectionBetweenApplyAndF8) {
  AddGoods("6901", "10");
  Scan("6901");
  const int64_t id = AddMember("A1", "", "", "balance = 50");
  const MemberRow shown = Row(id);
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, shown, clock_.nowLocal()).applied());
  auto other = shop_.openConnection();
  other->exec("UPDATE member SET balance = 4 WHERE rowid = ?", id);
  // shown is stale with a balance of 50. PayFromStoredValue re-reads the balance, pays only 4.00,
  // and updates kayuE to it.
  const StoredValuePay p = PayFromStoredValue(members_, engine_, sale_, shown, clock_.nowLocal());
  EXPECT_FALSE(p.coversDue);
  EXPECT_EQ(p.stored.text2(), "4.00");
  EXPECT_EQ(sale_.kayuE.text2(), "4.00");
  other->exec("UPDATE member SET balance = -2 WHERE rowid = ?", id);
  // A negative balance is expected to give zero Money, never a negative stored amount.
  EXPECT_EQ(PayFromStoredValue(members_, engine_, sale_, shown, clock_.nowLocal()).stored, Money());
}

// ---- WeChat binding ----

TEST_F(MemberShop, WeChatCodeBoundAtApply) {
  const int64_t id = AddMember("A1");
  // A binding carries the code, the nickname and an optional head picture. Here the picture is 4
  // bytes, so the stored length is checked as "4".
  WxBinding b{"WXnew", "小明", db::Blob{'B', 'M', 1, 2}};
  ASSERT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal(), &b).applied());
  EXPECT_EQ(Col(id, "wxcardid"), "WXnew");
  EXPECT_EQ(Col(id, "wxnickname"), "小明");
  EXPECT_EQ(conn().scalarText("SELECT length(wxheadpic) FROM member WHERE rowid = ?", id), "4");
  EXPECT_FALSE(sale_.OfferWxCardQr);
}

TEST_F(MemberShop, WeChatCodeBoundElsewhereRefusedInAnyCase) {
  const int64_t other = AddMember("B1", "", "", "wxcardid = 'WXabc'");
  const int64_t id = AddMember("A1");
  WxBinding b{"wxABC", "小明", std::nullopt};
  // "wxABC" clashes with another card's "WXabc", so codes are compared without case. Neither
  // card's column changes, and the card is not applied.
  const ApplyResult a = ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal(), &b);
  ASSERT_TRUE(a.refusal);
  EXPECT_EQ(*a.refusal, kWxCardTaken);
  EXPECT_EQ(Col(id, "wxcardid"), "");
  EXPECT_EQ(Col(other, "wxcardid"), "WXabc");
  EXPECT_FALSE(sale_.ismember);
  // Binding the same code again to the card that has it is fine.
  WxBinding again{"WXabc", "小明", std::nullopt};
  // The clash check skips the card that already holds the code.
  EXPECT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(other), clock_.nowLocal(), &again).applied());
}

TEST_F(MemberShop, RefusedCardIsNotBound) {
  const int64_t id = AddMember("A1", "", "", "status = 0");
  WxBinding b{"WXnew", "小明", std::nullopt};
  // A card refused for its status gets no binding, so the refusal checks run before the binding is
  // written.
  EXPECT_TRUE(ApplyMemberCard(members_, engine_, sale_, Row(id), clock_.nowLocal(), &b).refusal);
  EXPECT_EQ(Col(id, "wxcardid"), "");
}

}  // namespace
}  // namespace shop::till::test
