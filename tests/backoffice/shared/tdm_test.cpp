// The back office's data module: opening, the shared tables, calculated
// fields and the rowid write-back through a service.
#include "backoffice/shared/tdm.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/core/db/row_edit.h"
#include "common/core/db/schema.h"
#include "common/ui/roles.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {
namespace {

using bo::TDM;

// BoTest provides the temporary shop and openDm.
class TdmTest : public BoTest {};

TEST_F(TdmTest, OpensTheShopAndReadsItsIdAndName) {
  // Written before openDm so the module reads them at open.
  shop.conn().exec("UPDATE shop_info SET shopid = ?, shop_name = ?", "S-100", "小王美发");
  TDM& d = openDm();
  EXPECT_EQ(d.state().ShopID, "S-100");
  EXPECT_EQ(d.state().ShopName, "小王美发");
  // AppPath always ends with a slash.
  EXPECT_TRUE(d.state().AppPath.endsWith('/'));
  // Nothing but what the login needs is read at the start: each shared table
  // opens when a page shows it.
  for (bo::Dataset* ds : d.datasets()) EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
  // A shared table is read-only until a page passes its service's writers.
  for (bo::Dataset* ds : d.datasets()) EXPECT_FALSE(ds->canPost()) << ds->name().toStdString();
}

TEST(TdmOpenTest, MissingDatabaseIsAnErrorAndCreatesNothing) {
  // A shop folder without dat.db: Create throws and leaves no new database file behind.
  TempShop empty(TempShop::Options{.noDatabase = true});
  EXPECT_THROW(TDM::Create(empty.dir()), db::DbError);
  EXPECT_FALSE(QFileInfo::exists(empty.file("dat.db")));
}

TEST(TdmOpenTest, OldLayoutIsUpgradedAtOpen) {
  // The upgrade at open is seen in checkdate holding kSchemaMarker and in the services table
  // existing.
  TempShop old(TempShop::Options{.oldLayout = true});
  auto d = TDM::Create(old.dir());
  EXPECT_EQ(d->singleRowText("shop_info", "checkdate"), db::kSchemaMarker);
  EXPECT_TRUE(d->conn().tableExists("services"));
}

TEST_F(TdmTest, GoodsAndServicesListsFilterByTypeAndHidden) {
  auto& c = shop.conn();
  // g_type 1 rows are goods and 2 services; hide -1 marks a hidden row, so each list keeps only
  // its visible row of its own type.
  c.exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('g1', '可见商品', 1, 0)");
  c.exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('g2', '隐藏商品', 1, -1)");
  c.exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('s1', '可见服务', 2, 0)");
  c.exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('s2', '隐藏服务', 2, -1)");
  TDM& d = openDm();
  d.goods1tbl.open();
  d.goods2Tbl.open();
  QStringList goods, services;
  for (int r = 0; r < d.goods1tbl.rowCount(); ++r) goods << d.goods1tbl.fieldText(r, "barcode");
  for (int r = 0; r < d.goods2Tbl.rowCount(); ++r) services << d.goods2Tbl.fieldText(r, "barcode");
  EXPECT_EQ(goods, QStringList{"g1"});
  EXPECT_EQ(services, QStringList{"s1"});
}

// One JfRemain case: earned points, exchanged points and the expected available points.
struct JfCase {
  const char* name;
  QVariant addup;
  QVariant exchange;
  double expected;
};

class JfRemainTest : public ::testing::TestWithParam<JfCase> {};

TEST_P(JfRemainTest, AvailablePoints) {
  const JfCase& c = GetParam();
  EXPECT_DOUBLE_EQ(bo::JfRemain(c.addup, c.exchange), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, JfRemainTest,
                         ::testing::Values(JfCase{"half_point_left", 12.5, 10, 2.5},
                                           JfCase{"nothing_earned", 0.0, 0, 0.0},
                                           JfCase{"all_null", QVariant(), QVariant(), 0.0},
                                           JfCase{"null_exchange", 7.25, QVariant(), 7.25},
                                           JfCase{"null_addup", QVariant(), 3, -3.0},
                                           JfCase{"exchanged_everything", 10.0, 10, 0.0},
                                           JfCase{"more_used_than_earned", 5.0, 8, -3.0},
                                           JfCase{"fractional_exchange_cut", 12.5, 10.9, 2.5},
                                           JfCase{"negative_fraction_cut_toward_zero", 0.0, -1.5, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a members page posts through its service: by rowid, in one transaction.
ui::RowWriteResult PostMemberRow(db::Connection& c, const ui::RowEdit& e) {
  // The commit is reached only when WriteRowEdit found the row.
  db::Transaction tx(c);
  const int64_t rowid = ui::WriteRowEdit(c, "member", e);
  // A rowid of 0 means no row was written, so the post is refused with a message.
  if (rowid == 0) return ui::RowWriteResult::Refused("该记录已不存在，请刷新后再试");
  tx.commit();
  return ui::RowWriteResult::Written(rowid);
}

TEST_F(TdmTest, MemberGridShowsJfremainAndKeepsStoredValueReadOnly) {
  shop.conn().exec("INSERT INTO member (card_id, name, addup, exchange) VALUES ('A1', '张三', 12.5, 10)");
  TDM& d = openDm();
  d.memberTbl.open();
  // Passing writers lets the dataset post, which it cannot do by default.
  d.memberTbl.setWriters(&PostMemberRow);
  ASSERT_EQ(d.memberTbl.rowCount(), 1);
  EXPECT_DOUBLE_EQ(d.memberTbl.calculatedValue(0, "jfremain").toDouble(), 2.5);
  // The calculated jfremain column comes after the stored columns.
  const int jf = d.memberTbl.columnCount() - 1;
  EXPECT_EQ(d.memberTbl.headerData(jf, Qt::Horizontal).toString(), "jfremain");
  EXPECT_EQ(d.memberTbl.data(d.memberTbl.index(0, jf)).toString(), "2.5");
  // balance and totalrecharge stay read-only even once writers are set, while name can be edited.
  for (const char* f : {"balance", "totalrecharge"}) {
    const int c = d.memberTbl.columnOf(f);
    ASSERT_GE(c, 0) << f;
    EXPECT_FALSE(d.memberTbl.flags(d.memberTbl.index(0, c)) & Qt::ItemIsEditable) << f;
  }
  EXPECT_TRUE(d.memberTbl.flags(d.memberTbl.index(0, d.memberTbl.columnOf("name"))) & Qt::ItemIsEditable);
}

TEST_F(TdmTest, APageLaysItsColumnTableOverASharedTable) {
  enum class Col { Card, Balance, Points };
  // Points has no field; its value comes from the calculate function, reading addup and exchange
  // from the row.
  const ui::PageColumns<Col> columns = {
      {.id = Col::Card, .caption = "卡号", .field = "card_id"},
      {.id = Col::Balance, .caption = "余额", .field = "balance", .kind = ui::ColumnKind::Money},
      {.id = Col::Points,
       .caption = "可用积分",
       .kind = ui::ColumnKind::Number,
       .calculate =
           [](const ui::RowView& r) {
             return QVariant(bo::JfRemain(r.value("addup"), r.value("exchange")));
           }},
  };
  shop.conn().exec("INSERT INTO member (card_id, balance, addup, exchange) VALUES ('A1', 9.5, 12.5, 10)");
  TDM& d = openDm();
  d.memberTbl.showColumns(columns);
  d.memberTbl.open();
  // Reopening the data after showColumns keeps the page's three columns.
  d.opendatabase();  // a dialog's refresh keeps the page's columns
  ASSERT_EQ(d.memberTbl.columnCount(), 3);
  // A Money column shows ￥ and two decimals: 9.5 reads "￥9.50".
  EXPECT_EQ(ui::TextOf(d.memberTbl, 0, Col::Balance), "￥9.50");
  // RawOf gives the unformatted value, 12.5 - 10 = 2.5.
  EXPECT_DOUBLE_EQ(ui::RawOf(d.memberTbl, 0, Col::Points).toDouble(), 2.5);
  EXPECT_EQ(d.memberTbl.headerData(0, Qt::Horizontal).toString(), "卡号");
}

// Two members share card 8001, so only a write by rowid can tell their rows apart.
TEST_F(TdmTest, EditOfOneOfTwoMembersWithTheSameCardWritesOnlyThatRow) {
  auto& c = shop.conn();
  c.exec("INSERT INTO member (card_id, name, tel) VALUES ('8001', '甲', '111')");
  c.exec("INSERT INTO member (card_id, name, tel) VALUES ('8001', '乙', '222')");
  TDM& d = openDm();
  d.memberTbl.open();
  d.memberTbl.setWriters(&PostMemberRow);
  ASSERT_EQ(d.memberTbl.rowCount(), 2);
  // Row order is not assumed: the row is picked by name.
  const int row = d.memberTbl.fieldText(0, "name") == "乙" ? 0 : 1;
  const int64_t rowid = d.memberTbl.rowid(row);
  d.memberTbl.setValue(row, "tel", QStringLiteral("999"));
  // An unposted change puts the dataset in Edit; a successful post returns it to Browse.
  EXPECT_EQ(d.memberTbl.state(), ui::SqlRowModel::State::Edit);
  ASSERT_TRUE(d.memberTbl.post().ok);
  EXPECT_EQ(d.memberTbl.state(), ui::SqlRowModel::State::Browse);
  EXPECT_EQ(c.scalarText("SELECT tel FROM member WHERE name = '乙'"), "999");
  EXPECT_EQ(c.scalarText("SELECT tel FROM member WHERE name = '甲'"), "111");
  // The row is found again by its rowid after the post.
  EXPECT_EQ(d.memberTbl.fieldText(d.memberTbl.rowOfRowid(rowid), "tel"), "999");

  // Cancel forgets the buffer; nothing reaches the file.
  d.memberTbl.setValue(row, "tel", QStringLiteral("000"));
  // Cancel drops the unposted "000"; the grid and the file keep "999".
  d.memberTbl.cancel();
  EXPECT_EQ(d.memberTbl.fieldText(row, "tel"), "999");
  EXPECT_EQ(c.scalarText("SELECT tel FROM member WHERE name = '乙'"), "999");
}

TEST_F(TdmTest, InsertPostsANewRowAndCancelDropsIt) {
  TDM& d = openDm();
  d.memberTbl.open();
  d.memberTbl.setWriters(&PostMemberRow);
  const int before = d.memberTbl.rowCount();
  // insert returns the index of the new row, which setValue then fills.
  int r = d.memberTbl.insert();
  d.memberTbl.setValue(r, "card_id", QStringLiteral("N1"));
  // Cancelling an insert removes the row, so the count is back to where it was.
  d.memberTbl.cancel();
  EXPECT_EQ(d.memberTbl.rowCount(), before);
  r = d.memberTbl.insert();
  d.memberTbl.setValue(r, "card_id", QStringLiteral("N2"));
  ASSERT_TRUE(d.memberTbl.post().ok);
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM member WHERE card_id = 'N2'"), "1");
}

struct BenyueCase {
  const char* name;
  const char* orderDate;
  int salesId;
  double expected;
};

class BenyueTest : public BoTest, public ::testing::WithParamInterface<BenyueCase> {};

TEST_P(BenyueTest, SalesOfThePeriodInclusive) {
  const BenyueCase& c = GetParam();
  auto& conn = shop.conn();
  conn.exec("INSERT INTO sales (sales_id, sales_No, sales_name) VALUES (7, 'X7', '小李')");
  conn.exec("INSERT INTO orderlist (order_id, total_money, sales_id, order_date) VALUES ('o1', 25.5, ?, ?)",
            c.salesId, c.orderDate);
  TDM& d = openDm();
  // The period covers 1 to 31 March, both ends included.
  d.setSalesPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
  d.salesTbl.open();
  ASSERT_EQ(d.salesTbl.rowCount(), 1);
  EXPECT_DOUBLE_EQ(d.salesTbl.calculatedValue(0, "benyue").toDouble(), c.expected);
}

// The period counts from 00:00:00 on its first day through 23:59:59 on its last; a second outside
// it or another salesperson gives 0.
INSTANTIATE_TEST_SUITE_P(Boundaries, BenyueTest,
                         ::testing::Values(BenyueCase{"first_day", "2026-03-01 00:00:00", 7, 25.5},
                                           BenyueCase{"last_day_late", "2026-03-31 23:59:59", 7, 25.5},
                                           BenyueCase{"day_before", "2026-02-28 23:59:59", 7, 0.0},
                                           BenyueCase{"day_after", "2026-04-01 00:00:00", 7, 0.0},
                                           BenyueCase{"other_salesperson", "2026-03-15 12:00:00", 8, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TdmTest, BenyueSumsEveryOrderAndFollowsThePeriod) {
  auto& conn = shop.conn();
  conn.exec("INSERT INTO sales (sales_id, sales_No, sales_name) VALUES (1, 'A', '甲')");
  conn.exec(
      "INSERT INTO orderlist (order_id, total_money, sales_id, order_date) VALUES ('a', 10, 1, "
      "'2026-03-02')");
  conn.exec(
      "INSERT INTO orderlist (order_id, total_money, sales_id, order_date) VALUES ('b', 0.1, 1, "
      "'2026-03-03')");
  conn.exec(
      "INSERT INTO orderlist (order_id, total_money, sales_id, order_date) VALUES ('c', 5, 1, '2026-04-03')");
  TDM& d = openDm();
  d.setSalesPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
  d.salesTbl.open();
  // Orders a and b fall in March: 10 + 0.1 = 10.1, compared with a tolerance because the sum is a
  // binary float; c in April is left out.
  EXPECT_NEAR(d.salesTbl.calculatedValue(0, "benyue").toDouble(), 10.1, 1e-9);
  const int col = d.salesTbl.columnCount() - 1;
  // The last column shows the sum as money, "￥10.10".
  EXPECT_EQ(d.salesTbl.data(d.salesTbl.index(0, col)).toString(), "￥10.10");
  // Moving the period to April changes the value without reopening the table: only c's 5 counts.
  d.setSalesPeriod(QDate(2026, 4, 1), QDate(2026, 4, 30));
  EXPECT_DOUBLE_EQ(d.salesTbl.calculatedValue(0, "benyue").toDouble(), 5.0);
}

TEST(TdmOpenTest, SalesPeriodStartsAsTheClocksMonth) {
  TempShop shop;
  // February 2028 has 29 days; the clock stands late on the 10th, and the period covers the whole
  // month.
  FixedClock clock(QDateTime(QDate(2028, 2, 10), QTime(23, 59, 0)));
  auto d = TDM::Create(shop.dir(), &clock);
  // The module keeps the clock it was given rather than a copy.
  EXPECT_EQ(&d->clock(), &clock);
  EXPECT_EQ(d->salesFrom(), QDate(2028, 2, 1));
  EXPECT_EQ(d->salesTo(), QDate(2028, 2, 29));
}

TEST_F(TdmTest, DisconnectAndReconnectReopenTheDatasets) {
  TDM& d = openDm();
  d.memberTbl.open();
  // Disconnecting closes the open datasets, and conn() throws until the reconnect.
  d.disconnect();
  EXPECT_FALSE(d.connected());
  EXPECT_FALSE(d.memberTbl.isOpen());
  EXPECT_THROW(d.conn(), db::DbError);
  d.reconnect();
  EXPECT_TRUE(d.memberTbl.isOpen());
  // The reopened dataset runs over the new connection.
  EXPECT_EQ(d.memberTbl.connection(), &d.conn());
  // One no page had shown stays unread.
  EXPECT_FALSE(d.goods1tbl.isOpen());
  d.opendatabase();
  // Only datasets that were open before are reopened; goods1tbl, never shown, stays closed even
  // after opendatabase.
  EXPECT_FALSE(d.goods1tbl.isOpen());
  EXPECT_TRUE(d.memberTbl.isOpen());
}

TEST_F(TdmTest, APageModelFollowsTheConnectionAcrossAReconnect) {
  TDM& d = openDm();
  ui::SqlRowModel own;
  // Through the connection source the model takes the module's current connection at each refresh:
  // it throws while disconnected and works again after the reconnect.
  own.setConnectionSource(d.connectionSource());
  own.setTable("mtype");
  own.refresh();
  d.disconnect();
  EXPECT_THROW(own.refresh(), db::DbError);
  d.reconnect();
  own.refresh();
  EXPECT_EQ(own.connection(), &d.conn());
}

}  // namespace
}  // namespace shop::test
