// Time-slot prices: the overlap rule, the dialog's checks, two-digit hours
// compared as numbers, the list's search; special prices.
#include "common/services/prices/prices.h"

#include <gtest/gtest.h>

#include "common/ui/sqlrowmodel.h"
#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {
namespace {

using bo::HourSlot;
using bo::SlotBox;
using bo::TimeSlotInput;

// One row of the overlap table: the goods' other slots as hour pairs, the proposed start and end
// hours, and whether SlotRefused must turn the proposal down.
struct OverlapCase {
  const char* name;
  std::vector<HourSlot> others;
  int start;
  int end;
  bool refused;
};

class SlotRefusedTest : public ::testing::TestWithParam<OverlapCase> {};

// Going by the cases below, the other slots count as a single span from the earliest start to the
// latest end. A proposal is refused when its end is after that earliest start and its start is at
// or before the latest end. With no other slots, a proposal is never refused.
TEST_P(SlotRefusedTest, TakesTheOtherSlotsAsOneSpan) {
  const OverlapCase& p = GetParam();
  EXPECT_EQ(bo::SlotRefused(p.others, p.start, p.end), p.refused);
}

// Tracing 10–12 as the only other slot: 8–10 passes because 10 is not after 10. 12–14 is refused
// because 12 is not after 12. 14–16 passes. The two-slot case spans 8–16, so 11–12 is refused even
// though it sits in the gap. The nine cases show that 9 sorts below 12 as a number, not as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotRefusedTest,
    ::testing::Values(OverlapCase{"ends_where_the_other_starts", {{10, 12}}, 8, 10, false},
                      OverlapCase{"starts_at_the_latest_end", {{10, 12}}, 12, 14, true},
                      OverlapCase{"overlaps_the_end", {{10, 12}}, 11, 13, true},
                      OverlapCase{"after_the_latest_end", {{10, 12}}, 14, 16, false},
                      OverlapCase{"inside_the_span_of_two", {{8, 10}, {14, 16}}, 11, 12, true},
                      OverlapCase{"the_only_slot_left_out", {}, 10, 13, false},
                      OverlapCase{"nine_before_twelve", {{9, 12}}, 13, 14, false},
                      OverlapCase{"nine_overlapped", {{9, 12}}, 8, 10, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Seeds two goods, so a slot of the second can show that only the same goods' slots are compared.
class TimeSlotSaveTest : public CardServiceTest {
 protected:
  void SetUp() override {
    water = addGoods("690001", "矿泉水", 0, "YL001");
    tea = addGoods("690002", "绿茶", 0, "YL002");
  }
  // A null pid means a new slot; a set pid is the row being changed. The goods is always water,
  // with price "8.5" and member price "8".
  TimeSlotInput input(int start, int end, std::optional<int64_t> pid = std::nullopt) {
    return {pid, water, QStringLiteral("8.5"), QStringLiteral("8"), start, end};
  }
  // Inserts straight into goods_price, bypassing SaveTimeSlot, so tests can seed rows, including a
  // one-digit hour stored as text.
  int64_t addSlot(int64_t goods, const char* from, const char* to) {
    c().exec("INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (?, 5, 4, ?, ?)",
             goods, from, to);
    return c().lastInsertRowid();
  }
  // One line per row in p_id order, with fields joined by commas and each row ended by ';', as the
  // expected strings show.
  std::string slotRows() {
    return rows("SELECT goods_id, price, price2, from_time, to_time FROM goods_price ORDER BY p_id");
  }
  int64_t water = 0, tea = 0;
};

// Hour 8 is written as "08:00:00", zero-padded to two digits.
TEST_F(TimeSlotSaveTest, ANewSlotIsStoredWithTwoDigitHours) {
  const bo::SlotSaveResult r = bo::SaveTimeSlot(c(), input(8, 9));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.message, "保存成功!");
  EXPECT_EQ(slotRows(), std::to_string(water) + ",8.5,8,08:00:00,09:00:00;");
}

// The pid excludes the slot's own 10–12 row, leaving no other slots, so 10–13 is accepted and the
// row is updated in place rather than duplicated.
TEST_F(TimeSlotSaveTest, ChangingTheOnlySlotLeavesItselfOut) {
  const int64_t pid = addSlot(water, "10:00:00", "12:00:00");
  addSlot(tea, "09:00:00", "18:00:00");  // another item's slot does not count
  ASSERT_TRUE(bo::SaveTimeSlot(c(), input(10, 13, pid)).ok);
  EXPECT_EQ(c().scalarText("SELECT to_time FROM goods_price WHERE p_id = ?", pid), "13:00:00");
}

// The stored 9 reads as hour 9, so 13–14 passes. After that, the span is 9–14 and 10–11 falls
// inside it.
TEST_F(TimeSlotSaveTest, AnOldOneDigitHourIsComparedAsANumber) {
  addSlot(water, "9:00:00", "12:00:00");
  EXPECT_TRUE(bo::SaveTimeSlot(c(), input(13, 14)).ok);
  const bo::SlotSaveResult r = bo::SaveTimeSlot(c(), input(10, 11));
  EXPECT_EQ(r.message, "时间段重复!请检查!");
}

// The goods flag says whether a goods id is passed at all. The box is the input the dialog should
// point at, and warning is the expected warning flag.
struct BadSlot {
  const char* name;
  bool goods;
  const char* price;
  const char* price2;
  int start;
  int end;
  const char* message;
  SlotBox box;
  bool warning;
};

class TimeSlotRefusedTest : public TimeSlotSaveTest, public ::testing::WithParamInterface<BadSlot> {};

// The seeded 10–12 slot gives the overlap case something to hit. The snapshot proves that a
// refusal writes nothing.
TEST_P(TimeSlotRefusedTest, IsRefusedAndNothingIsWritten) {
  const BadSlot& p = GetParam();
  addSlot(water, "10:00:00", "12:00:00");
  const std::string before = slotRows();
  TimeSlotInput in{std::nullopt,
                   p.goods ? std::optional<int64_t>(water) : std::nullopt,
                   QString::fromUtf8(p.price),
                   QString::fromUtf8(p.price2),
                   p.start,
                   p.end};
  const bo::SlotSaveResult r = bo::SaveTimeSlot(c(), in);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(p.message));
  EXPECT_EQ(r.box, p.box);
  EXPECT_EQ(r.warning, p.warning);
  EXPECT_EQ(slotRows(), before);
}

// 12 to 9 is refused as numbers, since 12 ≥ 9. Hour 24 is out of the 0–23 range. 11–13 overlaps
// the seeded 10–12.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSlotRefusedTest,
    ::testing::Values(
        BadSlot{"no_goods_found", false, "8", "7", 14, 16, "未找到此商品,请重新输入!", SlotBox::Goods, false},
        BadSlot{"price_empty", true, "", "7", 14, 16, "单价格式不正确,请重新输入!", SlotBox::Price, true},
        BadSlot{"price_text", true, "8.a", "7", 14, 16, "单价格式不正确,请重新输入!", SlotBox::Price, true},
        BadSlot{"member_price", true, "8", "1.2.3", 14, 16, "会员价格式不正确,请重新输入!", SlotBox::Price2,
                true},
        BadSlot{"start_equals_end", true, "8", "7", 12, 12, "开始时间不能大于等于截至时间!",
                SlotBox::StartHour, true},
        BadSlot{"nine_after_twelve_as_numbers", true, "8", "7", 12, 9, "开始时间不能大于等于截至时间!",
                SlotBox::StartHour, true},
        BadSlot{"hour_24", true, "8", "7", 20, 24, "整点时间须在0到23之间!", SlotBox::StartHour, true},
        BadSlot{"overlap", true, "8", "7", 11, 13, "时间段重复!请检查!", SlotBox::StartHour, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The barcodes "bk" and "cz" and the goods id -3 are the built-in rows: none is found, and no
// price row is written for them.
TEST_F(TimeSlotSaveTest, TheBuiltInRowsAreNeverFoundNorPriced) {
  EXPECT_TRUE(bo::GoodsWithBarcode(c(), QStringLiteral("bk")).empty());
  EXPECT_TRUE(bo::GoodsWithBarcode(c(), QStringLiteral("cz")).empty());
  TimeSlotInput in = input(8, 9);
  in.goodsId = -3;
  const bo::SlotSaveResult r = bo::SaveTimeSlot(c(), in);
  EXPECT_EQ(r.message, "未找到此商品,请重新输入!");
  EXPECT_EQ(count("SELECT count(*) FROM goods_price"), 0);
}

// The first delete removes the row and returns true. The second finds no row and returns false.
// The tea slot with the same hours is left alone.
TEST_F(TimeSlotSaveTest, DeleteGoesByItsKey) {
  const int64_t a = addSlot(water, "10:00:00", "12:00:00");
  addSlot(tea, "10:00:00", "12:00:00");
  EXPECT_TRUE(bo::DeleteTimeSlot(c(), a));
  EXPECT_FALSE(bo::DeleteTimeSlot(c(), a));
  EXPECT_EQ(slotRows(), std::to_string(tea) + ",5,4,10:00:00,12:00:00;");
}

struct SearchCase {
  const char* name;
  const char* text;
  bool fuzzy;
  const char* names;
};

class TimeSlotSearchTest : public TimeSlotSaveTest, public ::testing::WithParamInterface<SearchCase> {};

// Adds goods whose barcode holds '%' and '_' and whose name holds a backslash. Each of the three
// goods gets one slot, so each shows up once in the list.
TEST_P(TimeSlotSearchTest, FindsByEqualOrContainedText) {
  addGoods("50%_off", "半价\\水", 0, "X9");
  c().exec("UPDATE goods SET name = '5a0xoff' WHERE barcode = '690002'");
  for (const char* barcode : {"690001", "690002", "50%_off"})
    c().exec(
        "INSERT INTO goods_price (goods_id, from_time, to_time) SELECT goods_id, '08:00:00', '09:00:00' "
        "FROM goods WHERE barcode = ?",
        barcode);
  // The model runs the TimeSlotList query on this connection only when refresh is called. The
  // names are then joined with ';' for comparison.
  ui::SqlRowModel model;
  model.setConnection(&c());
  model.setSource(bo::TimeSlotList(QString::fromUtf8(GetParam().text), GetParam().fuzzy));
  model.refresh();
  std::string names;
  for (int r = 0; r < model.rowCount(); ++r) names += model.fieldText(r, "name").toStdString() + ";";
  EXPECT_EQ(names, GetParam().names);
}

// A blank search lists every slot. Without fuzzy, only an exact barcode or goods-number match
// counts. With fuzzy, '%', '_' and '\' match only themselves. A quote stays part of the text and
// matches nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TimeSlotSearchTest,
                         ::testing::Values(SearchCase{"empty_lists_all", " ", false,
                                                      "矿泉水;5a0xoff;半价\\水;"},
                                           SearchCase{"equal_barcode", "690001", false, "矿泉水;"},
                                           SearchCase{"equal_goods_no", "YL002", false, "5a0xoff;"},
                                           SearchCase{"part_needs_fuzzy", "6900", false, ""},
                                           SearchCase{"fuzzy_part", "6900", true, "矿泉水;5a0xoff;"},
                                           SearchCase{"fuzzy_percent_is_itself", "%_", true, "半价\\水;"},
                                           SearchCase{"fuzzy_backslash_is_itself", "\\", true, "半价\\水;"},
                                           SearchCase{"quote_is_harmless", "' OR 1=1 --", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- special prices ----

class SpecialPriceTest : public CardServiceTest {
 protected:
  // One card class and one goods, both used by every special-price test.
  void SetUp() override {
    gold = addClass("金卡");
    water = addGoods("690001", "矿泉水");
  }
  // The goods text may be a name or a barcode. Class 0 is the non-member choice, and a null class
  // means none was picked.
  bo::SpecialPriceInput in(const char* goods, std::optional<int64_t> cls, const char* price) {
    return {QString::fromUtf8(goods), cls, QString::fromUtf8(price)};
  }
  // Rows of tejia in tid order, in the same row format as the slot tests.
  std::string specials() { return rows("SELECT goods_id, mtype_id, tprice FROM tejia ORDER BY tid"); }
  int64_t gold = 0, water = 0;
};

// The goods is found by name, and also by barcode with surrounding spaces trimmed. Class 0 is
// stored as mtype_id 0. The class list puts 非会员 with id 0 ahead of the real classes.
TEST_F(SpecialPriceTest, AddsForAClassAndForCustomersWithoutACard) {
  ASSERT_TRUE(bo::AddSpecialPrice(c(), in("矿泉水", gold, "1.5")).ok);
  const bo::SaveResult r = bo::AddSpecialPrice(c(), in(" 690001 ", 0, "1.8"));
  ASSERT_TRUE(r.ok);
  const std::string w = std::to_string(water);
  EXPECT_EQ(specials(), w + "," + std::to_string(gold) + ",1.5;" + w + ",0,1.8;");
  EXPECT_TRUE(bo::DeleteSpecialPrice(c(), r.id));
  EXPECT_EQ(specials(), w + "," + std::to_string(gold) + ",1.5;");
  const auto classes = bo::SpecialPriceClasses(c());
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0], std::make_pair(QStringLiteral("非会员"), int64_t{0}));
  EXPECT_EQ(classes[1], std::make_pair(QStringLiteral("金卡"), gold));
}

// In cls, 0 picks the non-member class and 1 picks the gold class.
struct BadSpecial {
  const char* name;
  const char* goods;
  int cls;  // -1 none shown, -2 a class that is gone
  const char* price;
  const char* message;
};

class SpecialPriceRefusedTest : public SpecialPriceTest, public ::testing::WithParamInterface<BadSpecial> {};

// The gold price saved first gives pair_has_a_price a duplicate to hit. The cls code maps -2 to id
// 999, 1 to gold and 0 to 0, and leaves -1 as no class.
TEST_P(SpecialPriceRefusedTest, IsRefusedAndNothingIsWritten) {
  const BadSpecial& p = GetParam();
  ASSERT_TRUE(bo::AddSpecialPrice(c(), in("矿泉水", gold, "1.5")).ok);
  const std::string before = specials();
  std::optional<int64_t> cls;
  if (p.cls == -2) cls = 999;
  if (p.cls >= 0) cls = p.cls == 1 ? gold : 0;
  const bo::SaveResult r = bo::AddSpecialPrice(c(), in(p.goods, cls, p.price));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(p.message));
  EXPECT_EQ(specials(), before);
}

// The checks appear to run in the order of the messages: goods text, class, price, lookup, class
// still present, duplicate pair. 办卡 is a built-in row, so it is reported as not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialPriceRefusedTest,
    ::testing::Values(BadSpecial{"no_goods_text", " ", 0, "1", "商品名称不能为空!"},
                      BadSpecial{"no_class", "矿泉水", -1, "1", "会员类别不能为空!"},
                      BadSpecial{"empty_price", "矿泉水", 0, "", "特价格式不正确,请重新输入!"},
                      BadSpecial{"unreadable_price", "矿泉水", 0, "1..2", "特价格式不正确,请重新输入!"},
                      BadSpecial{"goods_not_found", "无此商品", 0, "1", "未找到此商品!"},
                      BadSpecial{"built_in_row", "办卡", 0, "1", "未找到此商品!"},
                      BadSpecial{"class_gone", "矿泉水", -2, "1", "所选会员类别已不存在，请重新选择!"},
                      BadSpecial{"pair_has_a_price", "矿泉水", 1, "1.2", "该商品已有此会员类别的特价!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shop::test
