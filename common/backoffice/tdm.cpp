/*
 * Builds the back office's data module. Create sets the app folder path and the current month as
 * the sales period. It then configures every dataset's table, filter and column looks, and
 * connects. reconnect takes a shared file lock, opens and prepares dat.db, hands the connection to
 * every dataset, opens the core ones and reads the shop id and name. disconnect clears and
 * detaches every dataset before dropping the connection and the lock. The calculated benyue column
 * reads the period fields each time it is computed, so setSalesPeriod only has to signal a
 * repaint.
 */
#include "common/backoffice/tdm.h"

#include <QDir>
#include <cmath>

#include "common/db/conventions.h"
#include "common/db/period.h"
#include "common/db/stored_password.h"
#include "common/db/upgrade.h"
#include "common/text/password.h"
#include "common/ui/display.h"

namespace shop::bo {

double JfRemain(const QVariant& addup, const QVariant& exchange) {
  const double a = addup.isNull() || !addup.isValid() ? 0.0 : addup.toDouble();
  const double e = exchange.isNull() || !exchange.isValid() ? 0.0 : exchange.toDouble();
  return db::AvailablePoints(a, e);
}

Money SalesInPeriod(db::Connection& conn, const QVariant& salesId, const QDate& from, const QDate& to) {
  // Without a salesperson id no query runs; an empty Money comes back, just as when the statement
  // yields no row.
  if (!salesId.isValid() || salesId.isNull()) return Money();
  auto st = conn.prepare("SELECT " + db::ExactSum("total_money") + " FROM orderlist WHERE sales_id = ? AND " +
                         db::PeriodCondition());
  // Placeholder 1 is the id; BindPeriod fills from placeholder 2 on, matching the order of the
  // conditions in the SQL text.
  st.bind(1, static_cast<int64_t>(salesId.toLongLong()));
  db::BindPeriod(st, 2, db::DaysPeriod(from, to));
  if (!st.step()) return Money();
  return db::ExactSumValue(st, 0);
}

std::unique_ptr<TDM> TDM::Create(const QString& appPath, const Clock* clock) {
  std::unique_ptr<TDM> dm(new TDM);
  // Set before anything else, because clock() is read two lines below to find today.
  dm->clock_ = clock;
  QString path = QDir::fromNativeSeparators(appPath);
  // A trailing slash is ensured so dbPath can append the file name directly: C:\shop becomes
  // C:/shop/ and the file is C:/shop/dat.db.
  if (!path.endsWith(u'/')) path += u'/';
  dm->state_.AppPath = path;
  const QDate today = dm->clock().nowLocal().date();
  dm->salesFrom_ = QDate(today.year(), today.month(), 1);
  // The default period is the whole current month: for the 15th of February in a leap year, from
  // is the 1st and to is 1 March minus one day, the 29th.
  dm->salesTo_ = dm->salesFrom_.addMonths(1).addDays(-1);
  // Datasets are configured before reconnect, which opens several of them.
  dm->setUpDatasets();
  dm->reconnect();
  return dm;
}

TDM::~TDM() {
  // Members are destroyed in reverse order, so conn_ goes before the public datasets; detaching
  // them here first leaves no dataset pointing at a destroyed connection.
  for (Dataset* d : datasets()) {
    d->clear();
    d->setConnection(nullptr);
  }
}

db::Connection& TDM::conn() {
  // Throws instead of returning a dangling reference, for example when called between disconnect
  // and reconnect.
  if (!conn_) throw db::DbError(0, "数据库未连接");
  return *conn_;
}

std::string TDM::dbPath() const { return (state_.AppPath + QStringLiteral("dat.db")).toStdString(); }

// disconnect, reconnect and the destructor touch only the datasets listed here, so a new dataset
// member must be added to this list.
std::vector<Dataset*> TDM::datasets() {
  return {&shopInfo,   &seller,      &orderTbl,     &memberTbl,       &g_classTbl,  &settingTbl,
          &discountTbl, &salesTbl,   &rechargehisTbl, &SupplierTbl,   &goods1tbl,   &goods2Tbl,
          &mtypeTbl,   &barcodeTable, &yidongTbl,   &ZQuery,          &tmpQuery,    &tempQuery,
          &goodsQuery, &goodsInqry,  &dayQry,       &monthQry,        &reportQuery, &orderdetailQuery,
          &kucunQry,   &leibieQuery, &priceQry,     &financeQry,      &tejiaQuery,  &tcQuery};
}

void TDM::setUpDatasets() {
  using ui::ColumnKind;
  const FieldLook money{ColumnKind::Money};
  const FieldLook moneyLeft{ColumnKind::Money, Qt::AlignLeft};
  const FieldLook moneyRight{ColumnKind::Money, Qt::AlignRight};

  shopInfo.setTable("shop_info");
  seller.setTable("seller");
  orderTbl.setTable("orderlist");
  memberTbl.setTable("member");
  memberTbl.setFieldLook("totalrecharge", {ColumnKind::Money, {}, {}, true});
  memberTbl.setFieldLook("balance", {ColumnKind::Money, {}, {}, true});
  memberTbl.addCalculated("jfremain", ColumnKind::Number, [](const ui::RowView& row) -> QVariant {
    return JfRemain(row.value("addup"), row.value("exchange"));
  });
  g_classTbl.setTable("g_class");
  settingTbl.setTable("setting");
  discountTbl.setTable("discount");
  salesTbl.setTable("sales");
  salesTbl.setFieldLook("amount", money);
  salesTbl.setFieldLook("ticheng", money);
  // Captures this, so the period in effect when the cell is computed is used; while disconnected
  // it yields an empty value instead of letting conn() throw.
  salesTbl.addCalculated("benyue", ColumnKind::Money, [this](const ui::RowView& row) -> QVariant {
    if (!conn_) return {};
    return SalesInPeriod(*conn_, row.value("sales_id"), salesFrom_, salesTo_).toDouble();
  });
  rechargehisTbl.setTable("recharge_his");
  SupplierTbl.setTable("supplier");
  goods1tbl.setTable("goods");
  // The goods table is split into two datasets by g_type 1 and 2, both leaving out hidden rows.
  goods1tbl.setFilter("g_type = ? AND hide = ?", {int64_t{1}, int64_t{0}});
  goods2Tbl.setTable("goods");
  goods2Tbl.setFilter("g_type = ? AND hide = ?", {int64_t{2}, int64_t{0}});
  mtypeTbl.setTable("mtype");
  barcodeTable.setTable("barcode");
  barcodeTable.setFieldLook("price", {ColumnKind::Number, Qt::AlignLeft});
  yidongTbl.setTable("goodschange");
  yidongTbl.setOrderBy("change_date ASC");
  yidongTbl.setFieldLook("remark", {ColumnKind::Text, {}, [](const QVariant& v) { return ui::NullAsEmptyGetText(v); }});

  priceQry.setFieldLook("price", moneyLeft);
  priceQry.setFieldLook("price2", moneyLeft);
  financeQry.setFieldLook("pay", moneyLeft);
  tejiaQuery.setFieldLook("tprice", moneyRight);
  tcQuery.setFieldLook("tcmoney", money);
  tcQuery.setFieldLook("salemoney", money);
}

void TDM::disconnect() {
  // Datasets are cleared and detached first, then the connection closes, and only then is the file
  // lock released.
  for (Dataset* d : datasets()) {
    d->clear();
    d->setConnection(nullptr);
  }
  conn_.reset();
  lock_.reset();
}

void TDM::reconnect() {
  // Already connected: nothing is reopened.
  if (conn_) return;
  const std::string path = dbPath();
  // The lock and the connection stay in locals until PrepareShopDatabase succeeds; if any step
  // throws, they are destroyed and the module stays disconnected.
  auto lock = std::make_unique<db::DbFileLock>(path, db::DbFileLock::Mode::Shared);
  auto conn = std::make_unique<db::Connection>(path, db::DatabaseKey());
  db::PrepareShopDatabase(*conn);
  lock_ = std::move(lock);
  conn_ = std::move(conn);
  for (Dataset* d : datasets()) d->setConnection(conn_.get());
  // Runs only after every dataset has the connection; readShopState then goes through conn().
  opendatabase();
  readShopState();
}

std::unique_ptr<db::Connection> TDM::openTaskConnection() const {
  // This connection takes no file lock and no dataset uses it; the caller owns it.
  return std::make_unique<db::Connection>(dbPath(), db::DatabaseKey());
}

void TDM::opendatabase() {
  for (Dataset* d : {&shopInfo, &seller, &g_classTbl, &memberTbl, &mtypeTbl, &settingTbl, &discountTbl,
                     &yidongTbl, &goods1tbl, &goods2Tbl})
    d->open();
}

void TDM::readShopState() {
  state_.ShopID = singleRowText("shop_info", "shopid");
  state_.ShopName = singleRowText("shop_info", "shop_name");
}

QString TDM::singleRowText(const char* table, const char* column) {
  // Names come from code only.
  const std::string sql = std::string("SELECT ") + column + " FROM " + table + " ORDER BY rowid LIMIT 1";
  return QString::fromStdString(conn().scalarText(sql));
}

void TDM::setSalesPeriod(const QDate& from, const QDate& to) {
  salesFrom_ = from;
  salesTo_ = to;
  // Signals a change over every cell from (0,0) to the last row and column so views compute benyue
  // again; an empty or closed table is skipped.
  if (salesTbl.isOpen() && salesTbl.rowCount() > 0 && salesTbl.columnCount() > 0)
    Q_EMIT salesTbl.dataChanged(salesTbl.index(0, 0),
                                salesTbl.index(salesTbl.rowCount() - 1, salesTbl.columnCount() - 1));
}

void TDM::openKucunQry() {
  // The CASE keeps a class with zero sales value at margin 0 instead of dividing by zero; for a
  // sales value of 200 and a cost of 150 it gives 25.
  OpenSql(kucunQry,
          "SELECT class_name, total(amount) AS 库存数量, total(costprice * amount) AS 进货价值, "
          "total(price * amount) AS 预计销售, total(price * amount) - total(costprice * amount) AS 预计毛利额, "
          "CASE WHEN total(price * amount) = 0 THEN 0 ELSE (total(price * amount) - total(costprice * amount)) "
          "/ total(price * amount) * 100 END AS maolilv FROM goods GROUP BY class_name");
}

namespace {

// The level may be stored as an integer, a real (cut toward zero) or text: " 2 " reads as 2, and
// text that is not a number reads as 0.
int LevelOf(const db::Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<int>(*i);
  if (auto* d = std::get_if<double>(&v)) return static_cast<int>(*d);
  bool ok = false;
  const int n = QString::fromStdString(db::ValueText(v)).trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

QStringList TDM::backOfficeUsers() {
  QStringList out;
  auto st = conn().prepare("SELECT seller, admin FROM seller ORDER BY rowid");
  while (st.step()) {
    const int level = LevelOf(st.value(1));
    // Level 0 rows are left out.
    if (level == 1 || level == 2) out << QString::fromStdString(st.getString(0));
  }
  return out;
}

std::optional<SellerRow> TDM::findSeller(const QString& name) {
  // With duplicate names, the row with the lowest rowid is used.
  auto st = conn().prepare("SELECT rowid, seller, pass, admin FROM seller WHERE seller = ? ORDER BY rowid LIMIT 1");
  st.bind(1, name.toStdString());
  if (!st.step()) return std::nullopt;
  SellerRow r;
  r.rowid = st.getInt(0);
  r.name = QString::fromStdString(st.getString(1));
  // A NULL password is read as an empty string.
  r.pass = st.isNull(2) ? std::string() : st.getString(2);
  r.admin = LevelOf(st.value(3));
  return r;
}

bool TDM::checkSellerPassword(const SellerRow& row, const QString& typed) {
  // rowid names the row the check may rewrite, and row.pass is the stored value read by
  // findSeller.
  return db::CheckAndUpgradePassword(conn(), "seller", "pass", row.rowid, row.pass, typed.toStdString());
}

}  // namespace shop::bo
