// Issuing cards in the back office: ordinary and count cards with their
// orders, and batches of blank cards, all or none.
#include <gtest/gtest.h>

#include <functional>

#include "common/services/members/member_cards.h"
#include "common/services/members/member_edit.h"
#include "tests/support/backoffice/members_fixture.h"

namespace shop::test {
namespace {

using bo::IssueResult;
using bo::NewCard;

// Fills every field of an ordinary card. The id is passed as given, and the table below passes "
// A100 " with spaces, which is stored as "A100".
NewCard Ordinary(const char* id) {
  NewCard c;
  c.card_id = QString::fromUtf8(id);
  c.name = QStringLiteral("王五");
  c.tel = QStringLiteral("13900000001");
  c.addr = QStringLiteral("长街1号");
  c.email = QStringLiteral("w@x.cn");
  c.birthMonth = QStringLiteral("3");
  c.birthDay = QStringLiteral("15");
  // The test rows expect this end date to be stored as 2031-12-31 23:59:59.999.
  c.enddate = bo::DefaultCardEndDate(QDate(2026, 3, 7));
  c.discountText = QStringLiteral("100");
  c.mtype = QStringLiteral("金卡");
  c.mbatch = QStringLiteral("开卡礼");
  c.remark = QStringLiteral("备");
  return c;
}

// One row per case. The column texts are only checked when the expected kind is a save.
struct IssueRow {
  const char* name;
  std::function<void(NewCard&)> edit;
  IssueResult::Kind kind;
  const char* discount;
  const char* balance;
  const char* mtype;
  bool order;
};

class IssueTable : public MembersTest, public ::testing::WithParamInterface<IssueRow> {};

TEST_P(IssueTable, OrdinaryCard) {
  const IssueRow& r = GetParam();
  NewCard c = Ordinary(" A100 ");
  r.edit(c);
  const IssueResult res = bo::IssueCard(conn(), c);
  ASSERT_EQ(res.kind, r.kind) << res.message.toStdString();
  // A refused card writes neither a member row nor an order, and always carries a message.
  if (!res.saved()) {
    EXPECT_FALSE(res.message.isEmpty());
    EXPECT_EQ(Count("member"), 0);
    EXPECT_EQ(Count("orderlist"), 0);
    return;
  }
  EXPECT_EQ(Col(res.rowid, "card_id"), "A100");
  EXPECT_EQ(Col(res.rowid, "discount"), r.discount);
  EXPECT_EQ(Col(res.rowid, "balance"), r.balance);
  EXPECT_EQ(Col(res.rowid, "mtype"), r.mtype);
  // Birth month 3 and day 15 are stored together as one text, "3月15日".
  EXPECT_EQ(Col(res.rowid, "birthday"), "3月15日");
  EXPECT_EQ(Col(res.rowid, "fromdate"), "2026-03-07");
  EXPECT_EQ(Col(res.rowid, "enddate"), "2031-12-31 23:59:59.999");
  // An ordinary card is stored with cardtype 0 and count 0.
  EXPECT_EQ(Col(res.rowid, "cardtype"), "0");
  EXPECT_EQ(Col(res.rowid, "count"), "0");
  // An order is booked only for a positive amount. A zero amount writes the card alone.
  EXPECT_EQ(Count("orderlist"), r.order ? 1 : 0);
  if (r.order) {
    // The back office leaves the order's card empty; the amount was paid in cash.
    EXPECT_EQ(
        conn().scalarText("SELECT ifnull(card_id, 'NULL') || '/' || total_money || '/' || cash || '/' || "
                          "send || '/' || order_date || '/' || order_id FROM orderlist"),
        "NULL/12.5/12.5/0/2026-03-07 10:00:00/" + res.orderId);
    // The order's single detail row uses barcode bk with goods_id -2. Its subtotal equals the
    // amount paid.
    EXPECT_EQ(
        conn().scalarText("SELECT barcode || '/' || amount || '/' || subtotal || '/' || goods_id || '/' || "
                          "order_id FROM order_detail"),
        "bk/1.0/12.5/-2/" + res.orderId);
  }
}

// Money::FromUnits(125000) is stored as "12.5", so 10000 units make one yuan. Letters in the
// discount are stored as 100, while 101 is refused. A 21-character number is refused, which leaves
// 20 as the longest accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, IssueTable,
    ::testing::Values(
        IssueRow{"amount_0_books_no_order", [](NewCard&) {}, IssueResult::Kind::Saved, "100", "0", "金卡",
                 false},
        IssueRow{"amount_12_5_books_a_bk_order", [](NewCard& c) { c.amount = Money::FromUnits(125000); },
                 IssueResult::Kind::Saved, "100", "12.5", "金卡", true},
        IssueRow{"negative_amount_refused", [](NewCard& c) { c.amount = Money::FromYuan(-1); },
                 IssueResult::Kind::NegativeAmount, "", "", "", false},
        IssueRow{"letters_in_discount_store_100", [](NewCard& c) { c.discountText = QStringLiteral("abc"); },
                 IssueResult::Kind::Saved, "100", "0", "金卡", false},
        IssueRow{"discount_88_kept", [](NewCard& c) { c.discountText = QStringLiteral("88"); },
                 IssueResult::Kind::Saved, "88", "0", "金卡", false},
        IssueRow{"discount_101_refused", [](NewCard& c) { c.discountText = QStringLiteral("101"); },
                 IssueResult::Kind::BadDiscount, "", "", "", false},
        IssueRow{"no_class_stores_empty_class",
                 [](NewCard& c) {
                   // With no class chosen, mtype is stored as an empty text.
                   c.mtype.clear();
                   c.mbatch.clear();
                 },
                 IssueResult::Kind::Saved, "100", "0", "", false},
        IssueRow{"number_over_20_refused", [](NewCard& c) { c.card_id = QString(21, u'9'); },
                 IssueResult::Kind::NumberTooLong, "", "", "", false},
        IssueRow{"letters_in_the_phone_refused", [](NewCard& c) { c.tel = QStringLiteral("abc"); },
                 IssueResult::Kind::BadPhone, "", "", "", false},
        IssueRow{"no_phone_is_fine", [](NewCard& c) { c.tel.clear(); }, IssueResult::Kind::Saved, "100", "0",
                 "金卡", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembersTest, CountCardTakesItsServiceAtSave) {
  // Adds a goods row with g_type 2 and barcode XC to serve as the count card's service.
  conn().exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('XC', '洗车', 2, 0)");
  const std::string service = conn().scalarText("SELECT goods_id FROM goods WHERE barcode = 'XC'");
  NewCard c;
  c.kind = NewCard::Kind::Count;
  c.card_id = QStringLiteral("J1");
  c.name = QStringLiteral("赵六");
  c.service = QStringLiteral("XC");
  c.usesText = QStringLiteral("10");
  // An end date already in the past does not stop the save.
  c.enddate = QDateTime(QDate(2020, 12, 31), QTime(0, 0));
  c.amount = Money::FromYuan(300);
  const IssueResult r = bo::IssueCard(conn(), c);
  ASSERT_TRUE(r.saved()) << r.message.toStdString();
  // A count card is stored with cardtype -1. Its count comes from usesText and goods_id from the
  // chosen service.
  EXPECT_EQ(Col(r.rowid, "cardtype"), "-1");
  EXPECT_EQ(Col(r.rowid, "count"), "10");
  EXPECT_EQ(Col(r.rowid, "discount"), "100");
  EXPECT_EQ(Col(r.rowid, "goods_id"), service);
  EXPECT_EQ(Col(r.rowid, "balance"), "300");
  // The 300 paid is booked as a bk detail row, as for ordinary cards.
  EXPECT_EQ(Count("order_detail", "barcode = 'bk' AND subtotal = 300"), 1);
}

struct ServiceRow {
  const char* name;
  const char* text;
};

class CountServiceTable : public MembersTest, public ::testing::WithParamInterface<ServiceRow> {};

TEST_P(CountServiceTable, AServiceThatIsNoneWritesNothing) {
  NewCard c;
  c.kind = NewCard::Kind::Count;
  c.card_id = QStringLiteral("J2");
  // Each row names a service the card cannot take, and every one is refused with nothing written.
  c.service = QString::fromUtf8(GetParam().text);
  const IssueResult r = bo::IssueCard(conn(), c);
  EXPECT_FALSE(r.saved());
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_EQ(Count("member"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountServiceTable,
                         ::testing::Values(ServiceRow{"unknown_name", "没有的服务"},
                                           ServiceRow{"card_fee_row", "bk"},
                                           ServiceRow{"recharge_row", "充值"}, ServiceRow{"empty", "  "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembersTest, ANumberIsTakenInAnyLetterCase) {
  AddMember("a0001");
  // The stored number is lower case, yet the upper-case spelling counts as taken, both in the
  // check and at save.
  EXPECT_TRUE(bo::CardNumberTaken(conn(), QStringLiteral("A0001")));
  EXPECT_EQ(bo::IssueCard(conn(), Ordinary("A0001")).kind, IssueResult::Kind::NumberTaken);
  EXPECT_EQ(Count("member"), 1);
}

TEST_F(MembersTest, ANumberTheTillIssuesAfterTheLeaveCheckIsRefusedAtSave) {
  ASSERT_FALSE(bo::CardNumberTaken(conn(), QStringLiteral("B7")));
  auto till = shop.openConnection();
  // The till writes b7 after the check returned free. IssueCard checks again when saving and
  // refuses it.
  till->exec("INSERT INTO member (card_id) VALUES ('b7')");
  EXPECT_EQ(bo::IssueCard(conn(), Ordinary("B7")).kind, IssueResult::Kind::NumberTaken);
  EXPECT_EQ(Count("member"), 1);
}

// ---- batches ----

struct NumbersRow {
  const char* name;
  const char* prefix;
  int64_t start;
  int64_t end;
  int digits;
  const char* expected;  // joined by ","
};

class BatchNumbersTable : public ::testing::TestWithParam<NumbersRow> {};

// digits is the total width of the card number including the prefix: VIP plus 2 digits makes 5. A
// number wider than that is not cut, and a prefix longer than the width gets no padding. A start
// above the end, or a negative start, yields an empty list.
TEST_P(BatchNumbersTable, Numbers) {
  const NumbersRow& r = GetParam();
  EXPECT_EQ(
      bo::BatchCardNumbers(QString::fromUtf8(r.prefix), r.start, r.end, r.digits).join(u',').toStdString(),
      r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchNumbersTable,
    ::testing::Values(NumbersRow{"vip_1_to_3_five_digits", "VIP", 1, 3, 5, "VIP01,VIP02,VIP03"},
                      NumbersRow{"a_eight", "A", 8, 8, 5, "A0008"},
                      NumbersRow{"wider_than_the_width", "A", 99999, 100000, 5, "A99999,A100000"},
                      NumbersRow{"prefix_longer_than_digits", "ABCD", 7, 7, 4, "ABCD7"},
                      NumbersRow{"start_above_end", "A", 5, 4, 5, ""},
                      NumbersRow{"negative_start", "A", -1, 2, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Start, end and width are passed as texts, so a batch can fail when they are parsed.
bo::NewBatch Batch(const char* prefix, const char* start, const char* end, const char* digits = "5") {
  bo::NewBatch b;
  b.prefix = QString::fromUtf8(prefix);
  b.startText = QString::fromUtf8(start);
  b.endText = QString::fromUtf8(end);
  b.digitsText = QString::fromUtf8(digits);
  b.enddate = bo::DefaultCardEndDate(QDate(2026, 3, 7));
  b.discountText = QStringLiteral("95");
  b.mtype = QStringLiteral("银卡");
  b.remark = QStringLiteral("批");
  return b;
}

struct BatchRow {
  const char* name;
  bo::NewBatch batch;
  bo::BatchResult::Kind kind;
  const char* stored;  // card numbers in the file afterwards
};

class BatchTable : public MembersTest, public ::testing::WithParamInterface<BatchRow> {};

TEST_P(BatchTable, Batch) {
  const BatchRow& r = GetParam();
  // vip03x does not match any batch number, and it is left out of the stored list below.
  AddMember("vip03x");
  const bo::BatchResult res = bo::IssueBatch(conn(), r.batch);
  EXPECT_EQ(res.kind, r.kind) << res.message.toStdString();
  std::string stored;
  // Ordering by rowid lists the cards in the order they were inserted.
  auto st = conn().prepare("SELECT card_id FROM member WHERE card_id <> 'vip03x' ORDER BY rowid");
  while (st.step()) stored += (stored.empty() ? "" : ",") + st.getString(0);
  EXPECT_EQ(stored, r.stored);
}

bo::NewBatch WithCountCard(bo::NewBatch b) {
  b.countCard = true;
  b.usesText = QStringLiteral("12");
  return b;
}

// An end of 21 characters is refused. ABCD plus the 17-digit end number also makes 21 characters
// and is refused. With width 4, C gets 3 digits, giving C001.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTable,
    ::testing::Values(
        BatchRow{"vip_1_to_3", Batch("VIP", "1", "3"), bo::BatchResult::Kind::Saved, "VIP01,VIP02,VIP03"},
        BatchRow{"start_equal_to_end_issues_one", Batch("A", "8", "8"), bo::BatchResult::Kind::Saved,
                 "A0008"},
        BatchRow{"start_above_end", Batch("A", "9", "8"), bo::BatchResult::Kind::BadNumbers, ""},
        BatchRow{"negative_start", Batch("A", "-2", "8"), bo::BatchResult::Kind::BadNumbers, ""},
        BatchRow{"letters_in_start", Batch("A", "x", "8"), bo::BatchResult::Kind::BadNumbers, ""},
        BatchRow{"number_of_21_characters", Batch("A", "1", "100000000000000000000", "5"),
                 bo::BatchResult::Kind::BadNumbers, ""},
        BatchRow{"card_of_21_characters", Batch("ABCD", "1", "10000000000000000", "5"),
                 bo::BatchResult::Kind::BadNumbers, ""},
        BatchRow{"discount_101",
                 [] {
                   auto b = Batch("A", "1", "2");
                   b.discountText = "101";
                   return b;
                 }(),
                 bo::BatchResult::Kind::BadDiscount, ""},
        BatchRow{"count_cards", WithCountCard(Batch("C", "1", "2", "4")), bo::BatchResult::Kind::Saved,
                 "C001,C002"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembersTest, BatchWritesTheColumnsOfABlankCard) {
  bo::NewBatch b = WithCountCard(Batch("P", "1", "1"));
  b.mbatch = QStringLiteral("开卡礼");
  ASSERT_TRUE(bo::IssueBatch(conn(), b).saved());
  // A blank card has no name, service or birthday, and lunar 0. It has status -1 and, as a count
  // card, cardtype -1 with 12 uses.
  EXPECT_EQ(conn().scalarText(
                "SELECT card_id || '/' || fromdate || '/' || enddate || '/' || discount || '/' || "
                "lunar || '/' || remark || '/' || mtype || '/' || status || '/' || cardtype || '/' || "
                "count || '/' || mbatch || '/' || ifnull(name, 'NULL') || '/' || "
                "ifnull(goods_id, 'NULL') || '/' || ifnull(birthday, 'NULL') FROM member"),
            "P0001/2026-03-07/2031-12-31 23:59:59.999/95/0/批/银卡/-1/-1/12/开卡礼/NULL/NULL/NULL");
}

TEST_F(MembersTest, BatchWithTheThirdNumberTakenWritesNothing) {
  // vip03 matches the third number, VIP03, in another letter case. The whole batch is therefore
  // refused and nothing is written.
  AddMember("vip03");
  const bo::BatchResult r = bo::IssueBatch(conn(), Batch("VIP", "1", "3"));
  EXPECT_EQ(r.kind, bo::BatchResult::Kind::NumberTaken);
  EXPECT_EQ(r.message, bo::kBatchNumberTaken);
  EXPECT_EQ(Count("member"), 1);
}

TEST_F(MembersTest, BatchInsertThatFailsTakesBackTheWholeBatchWithOneMessage) {
  // The trigger refuses only VIP02. VIP01 is then taken back as well, and the message names VIP02.
  conn().execScript(
      "CREATE TRIGGER refuse_vip02 BEFORE INSERT ON member WHEN NEW.card_id = 'VIP02' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const bo::BatchResult r = bo::IssueBatch(conn(), Batch("VIP", "1", "3"));
  EXPECT_EQ(r.kind, bo::BatchResult::Kind::Failed);
  EXPECT_EQ(r.message, QStringLiteral("保存\"VIP02\"出错！"));
  EXPECT_EQ(Count("member"), 0);
}

TEST(BatchExampleTest, ShowsTheNumberPaddedLikeTheBatch) {
  // With width 5, A8 is padded to A0008. With width 4, VIP leaves one digit of room, so 10 is
  // shown as it is.
  EXPECT_EQ(bo::BatchExample(QStringLiteral("A"), 5, 8), QStringLiteral("例:A0008"));
  EXPECT_EQ(bo::BatchExample(QStringLiteral("VIP"), 4, 10), QStringLiteral("例:VIP10"));
}

}  // namespace

// A full disk: every member save says so in the words of every other save
// (the till's order save among them), and writes nothing.
TEST_F(MembersTest, AFullDiskSaysSoInEveryMemberSave) {
  const int64_t rowid = AddMember("E1", "旧名");
  const bo::MemberEditCard card = bo::ReadMemberEditCard(conn(), rowid);
  // The file may grow no more: what needs a new page fails as on a full disk.
  conn().execScript("PRAGMA max_page_count = " + conn().scalarText("PRAGMA page_count"));
  // 20000 characters are more than the free space in existing pages can hold.
  const QString big(20000, u'长');
  struct Row {
    const char* name;
    std::function<QString()> save;
    QString shown;
  };
  const QString full = QStringLiteral("磁盘已满，未能保存");
  const Row rows[] = {
      {"member edit",
       [&] {
         bo::MemberEditValues after = card.values;
         after.remark = big;
         const bo::MemberEditResult r = bo::SaveMemberEdit(conn(), rowid, card.values, after);
         return r.ok ? QString() : r.message;
       },
       full},
      {"card issue",
       [&] {
         NewCard c = Ordinary("A100");
         c.remark = big;
         const IssueResult r = bo::IssueCard(conn(), c);
         return r.saved() ? QString() : r.message;
       },
       QStringLiteral("会员卡资料保存失败：") + full},
      {"card batch",
       [&] {
         // A batch of 20000 cards. It counts as failed when no card comes back.
         bo::NewBatch b = Batch("B", "1", "20000");
         b.remark = big.left(200);
         const bo::BatchResult r = bo::IssueBatch(conn(), b);
         return r.cards.isEmpty() ? r.message : QString();
       },
       full},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each save returns its own wording of the full-disk text. The member count and the remark
    // stay unchanged after every save.
    EXPECT_EQ(r.save(), r.shown);
    EXPECT_EQ(Count("member"), 1);
    EXPECT_EQ(Col(rowid, "remark"), "");
  }
}

}  // namespace shop::test
