// The label queue: counts proposed and typed, rows queued from the goods
// list and by hand, removal of printed rows.
#include "common/services/labels/label_queue.h"

#include <gtest/gtest.h>

#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

// Each test gets its own TempShop database. queue() lists the queued rows in read order as
// "code|name|price". The price is written with QString::number, so 2 shows as "2" and 3.5 as
// "3.5".
class LabelQueueTest : public ::testing::Test {
 protected:
  db::Connection& c() { return shop.conn(); }
  QStringList queue() {
    QStringList out;
    for (const bo::LabelRow& r : bo::ReadLabelQueue(c()))
      out << r.code + u'|' + r.name + u'|' + QString::number(r.price);
    return out;
  }
  TempShop shop;
};

TEST(LabelCountTest, ProposedAndTyped) {
  struct Row {
    double amount;
    int64_t proposed;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Negative stock passes through
  // unchanged, as -1.
  for (const Row& r : {Row{0, 0}, Row{2.5, 2}, Row{3.5, 4}, Row{-1, -1}, Row{7, 7}})
    EXPECT_EQ(bo::ProposedLabelCount(r.amount), r.proposed) << r.amount;
  // Typed counts must be whole numbers from the accepted range: 10000 is accepted and 10001 is
  // not. Text and decimals give nullopt.
  EXPECT_EQ(bo::ReadLabelCount("3"), 3);
  EXPECT_EQ(bo::ReadLabelCount("10000"), 10000);
  EXPECT_EQ(bo::ReadLabelCount("10001"), std::nullopt);
  EXPECT_EQ(bo::ReadLabelCount("abc"), std::nullopt);
  EXPECT_EQ(bo::ReadLabelCount("2.5"), std::nullopt);
}

TEST_F(LabelQueueTest, QueueingFromTheGoodsList) {
  struct Row {
    const char* name;
    std::vector<bo::GoodsLabelRequest> goods;
    std::vector<std::optional<QString>> answers;
    bool ok;
    QStringList queued;
    int asked;
  };
  // The fields are code, name, price and stock. The stocks give proposals of 2, 4 and 0.
  const bo::GoodsLabelRequest water{"690", "水", 2, 2.5}, tea{"691", "茶", 3.5, 3.5}, none{"692", "空", 1, 0};
  const Row rows[] = {
      {"one row asks, proposal confirmed", {water}, {QString("2")}, true, {"690|水|2", "690|水|2"}, 1},
      {"one row typed count", {tea}, {QString("1")}, true, {"691|茶|3.5"}, 1},
      {"zero proposed and confirmed", {none}, {QString("0")}, true, {}, 1},
      {"cancel queues nothing", {water}, {std::nullopt}, true, {}, 1},
      {"not a whole number", {water}, {QString("abc")}, false, {}, 1},
      {"too many", {water}, {QString("20000")}, false, {}, 1},
      {"several rows ask nothing",
       {water, none, tea},
       {},
       true,
       {"690|水|2", "690|水|2", "691|茶|3.5", "691|茶|3.5", "691|茶|3.5", "691|茶|3.5"},
       0},
  };
  for (const Row& r : rows) {
    (void)bo::ClearLabels(c());
    size_t next = 0;
    const bo::QueueFromGoodsResult q =
        bo::QueueLabelsForGoods(c(), r.goods, [&](int64_t) { return r.answers.at(next++); });
    EXPECT_EQ(q.ok, r.ok) << r.name;
    if (!r.ok) {
      EXPECT_EQ(q.message, QStringLiteral("数量输入不正确，请返回")) << r.name;
    }
    EXPECT_EQ(queue(), r.queued) << r.name;
    EXPECT_EQ(static_cast<int>(next), r.asked) << r.name;
  }
}

TEST_F(LabelQueueTest, AHugeStockProposesAtMostTheCap) {
  // A stock far beyond the cap is proposed only as kMaxLabelsPerRow. Cancelling still counts as
  // success and queues nothing.
  const bo::GoodsLabelRequest huge{"690", "水", 2, 100000000049.0};
  std::vector<int64_t> proposed;
  const bo::QueueFromGoodsResult q = bo::QueueLabelsForGoods(c(), {huge}, [&](int64_t n) {
    proposed.push_back(n);
    return std::optional<QString>();  // 取消
  });
  EXPECT_TRUE(q.ok);
  EXPECT_EQ(proposed, std::vector<int64_t>{bo::kMaxLabelsPerRow});
  // The proposal confirmed as shown is a count the box accepts.
  const bo::QueueFromGoodsResult confirmed =
      bo::QueueLabelsForGoods(c(), {{"691", "茶", 1, 10001}}, [](int64_t n) { return QString::number(n); });
  EXPECT_TRUE(confirmed.ok);
  EXPECT_EQ(confirmed.queued, bo::kMaxLabelsPerRow);
}

TEST_F(LabelQueueTest, ManualEntryInUpperCase) {
  // The arguments are code, name, price text and count text. The code is queued in upper case,
  // once for each label.
  ASSERT_TRUE(bo::AddManualLabels(c(), "abc123", "标签", "15", "3").ok);
  EXPECT_EQ(queue(), (QStringList{"ABC123|标签|15", "ABC123|标签|15", "ABC123|标签|15"}));
  // An empty code queues nothing, and so does a count of "0". A fractional count or one above the
  // cap fails outright.
  EXPECT_EQ(bo::AddManualLabels(c(), "", "x", "1", "5").queued, 0);
  EXPECT_EQ(bo::AddManualLabels(c(), "X", "x", "abc", "0").queued, 0);
  EXPECT_FALSE(bo::AddManualLabels(c(), "X", "x", "1", "1.5").ok);
  EXPECT_FALSE(bo::AddManualLabels(c(), "X", "x", "1", "99999").ok);
  // A price that is not a number does not block the row; it is queued with price 0.
  EXPECT_EQ(bo::AddManualLabels(c(), "Y", "y", "abc", "1").queued, 1);
  EXPECT_EQ(queue().last(), QStringLiteral("Y|y|0"));
}

TEST_F(LabelQueueTest, RemovingPrintedRowsKeepsRowsAddedMeanwhile) {
  (void)bo::QueueLabels(c(), "A", "a", 1, 2);
  std::vector<int64_t> printed;
  // The rowids are captured before "B" is queued. Only these ids are removed, so a row added while
  // a print runs survives.
  for (const bo::LabelRow& r : bo::ReadLabelQueue(c())) printed.push_back(r.rowid);
  (void)bo::QueueLabels(c(), "B", "b", 1, 1);
  EXPECT_EQ(bo::RemovePrintedLabels(c(), printed), 2);
  EXPECT_EQ(queue(), (QStringList{"B|b|1"}));
}

}  // namespace
}  // namespace shop::test
