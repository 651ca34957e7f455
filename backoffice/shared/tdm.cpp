#include "backoffice/shared/tdm.h"

#include <QDir>
#include <algorithm>
#include <cmath>

#include "common/core/background.h"
#include "common/core/db/conventions.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/period.h"
#include "common/core/db/query_cancel.h"
#include "common/core/db/read_transaction.h"
#include "common/core/db/startup_log_check.h"
#include "common/core/db/upgrade.h"
#include "common/core/owner_only.h"
#include "common/core/user_error.h"
#include "common/services/statistics/kept_figures.h"
#include "common/services/statistics/statistics.h"
#include "common/ui/display.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {
// Rows a shared list reads itself before the pool takes over.
constexpr int kListFirstRows = 10000;
}  // namespace

double JfRemain(const QVariant& addup, const QVariant& exchange) {
  const double a = addup.isNull() || !addup.isValid() ? 0.0 : addup.toDouble();
  const double e = exchange.isNull() || !exchange.isValid() ? 0.0 : exchange.toDouble();
  return db::AvailablePoints(a, e);
}

Money SalesInPeriod(db::Connection& conn, const QVariant& salesId, const QDate& from, const QDate& to) {
  if (!salesId.isValid() || salesId.isNull()) return Money();
  auto st = conn.prepare("SELECT " + db::ExactSum("total_money") + " FROM orderlist WHERE sales_id = ? AND " +
                         db::PeriodCondition());
  st.bind(1, static_cast<int64_t>(salesId.toLongLong()));
  db::BindPeriod(st, 2, db::DaysPeriod(from, to));
  if (!st.step()) return Money();
  return db::ExactSumValue(st, 0);
}

std::unique_ptr<TDM> TDM::Create(const QString& appPath, const Clock* clock) {
  std::unique_ptr<TDM> dm(new TDM);
  dm->clock_ = clock;
  QString path = QDir::fromNativeSeparators(appPath);
  if (!path.endsWith(u'/')) path += u'/';
  dm->state_.AppPath = path;
  const QDate today = dm->clock().nowLocal().date();
  dm->salesFrom_ = QDate(today.year(), today.month(), 1);
  dm->salesTo_ = dm->salesFrom_.addMonths(1).addDays(-1);
  dm->setUpDatasets();
  // A program that starts but cannot save is worse than one that says why.
  db::CheckShopFolderWritable(dm->dbPath());
  // Before anything touches the file (even its mode): a log a crash left
  // beside it is played only if it is its own.
  dm->startNotice_ = QString::fromStdString(db::CheckLogAtStart(dm->dbPath(), dm->clock()).notice);
  // Older installs left copies and texts readable by all.
  (void)MakeShopFolderPrivate(path.toStdString());
  dm->jobConn_ = std::make_shared<db::KeptConnection>([path = dm->dbPath()] {
    std::unique_ptr<db::Connection> conn = db::OpenShopDatabase(path);
    UseJobsPageCache(*conn);
    return conn;
  });
  dm->keptFigures_ = std::make_shared<stats::KeptFigures>();
  dm->fold_ = std::make_unique<db::LogFold>(dm->dbPath(),
                                            [path = dm->dbPath()] { return db::OpenShopDatabase(path); });
  dm->reconnect();
  return dm;
}

TDM::~TDM() {
  if (warming_) warming_->cancel();
  for (Dataset* d : datasets()) {
    d->clear();
    d->setConnection(nullptr);
  }
}

db::Connection& TDM::conn() {
  if (!conn_) throw UserErrorOf<db::DbError>(0, "数据库未连接");
  return *conn_;
}

std::string TDM::dbPath() const { return (state_.AppPath + QStringLiteral("dat.db")).toStdString(); }

std::function<db::Connection*()> TDM::connectionSource() {
  return [this] { return conn_.get(); };
}

std::vector<Dataset*> TDM::datasets() {
  return {&memberTbl, &g_classTbl, &goods1tbl, &goods2Tbl, &mtypeTbl, &salesTbl};
}

void TDM::setUpDatasets() {
  using ui::ColumnKind;
  // The lists a five-year shop makes long show their first rows at once and
  // read the rest on the pool, on a connection of their own; up to a few
  // thousand rows (a class, a tab, a search) are read at once from the
  // window's warm cache.
  const std::string path = dbPath();
  for (Dataset* d : {&memberTbl, &goods1tbl, &goods2Tbl}) {
    d->setReadInBackground([path] { return db::OpenShopDatabase(path); }, kListFirstRows);
    // The rows shown stay; the user is told the rest could not be read.
    QObject::connect(d, &ui::SqlRowModel::readFailed, d,
                     [](const QString& message) { ui::ShowWarningBox(message); });
  }
  memberTbl.setTable("member");
  memberTbl.setFieldLook("totalrecharge", {ColumnKind::Money, {}, {}, true});
  memberTbl.setFieldLook("balance", {ColumnKind::Money, {}, {}, true});
  memberTbl.addCalculated("jfremain", ColumnKind::Number, [](const ui::RowView& row) -> QVariant {
    return JfRemain(row.value("addup"), row.value("exchange"));
  });
  g_classTbl.setTable("g_class");
  salesTbl.setTable("sales");
  salesTbl.setFieldLook("amount", {ColumnKind::Money});
  salesTbl.setFieldLook("ticheng", {ColumnKind::Money});
  salesTbl.addCalculated("benyue", ColumnKind::Money, [this](const ui::RowView& row) -> QVariant {
    if (!conn_) return {};
    return SalesInPeriod(*conn_, row.value("sales_id"), salesFrom_, salesTo_).toDouble();
  });
  goods1tbl.setTable("goods");
  goods1tbl.setFilter("g_type = ? AND hide = ?", {int64_t{1}, int64_t{0}});
  goods2Tbl.setTable("goods");
  goods2Tbl.setFilter("g_type = ? AND hide = ?", {int64_t{2}, int64_t{0}});
  mtypeTbl.setTable("mtype");
}

void TDM::disconnect() {
  for (Dataset* d : datasets()) {
    if (d->isOpen() && std::find(reopen_.begin(), reopen_.end(), d) == reopen_.end()) reopen_.push_back(d);
    d->clear();
    d->setConnection(nullptr);
  }
  conn_.reset();
  // Whatever copies over or replaces the file next finds it free of the
  // statistics' and the fold's connections too, and no figure of it is kept.
  if (warming_) warming_->cancel();
  jobConn_->close();
  fold_->suspend();
  keptFigures_->clear();
}

void TDM::warmStatistics() {
  warming_ = std::make_shared<db::QueryCancel>();
  const QDate today = clock().nowLocal().date();
  RunDetachedTask([kept = jobConn_, figures = keptFigures_, cancel = warming_, today] {
    db::KeptConnection::Lease conn = kept->takeForWarming();
    const db::QueryCancel::Scope scope(*cancel, *conn);
    db::ReadTransaction read(*conn);
    stats::DayReader days(*conn, figures.get(), today);
    const QString all = QString::fromUtf8(stats::kAllSellers);
    // The month page (its days serve the commission page), today's orders
    // for the day page, and the year page: last, so the pages every click
    // reads first (the marks, the tables' last rows) are the cached ones.
    (void)stats::MonthPageFigures(days, QDate(today.year(), today.month(), 1),
                                  QDate(today.year(), today.month(), today.daysInMonth()), all);
    (void)stats::DayOrders(*conn, today, all);
    (void)stats::YearFigures(days, today.year());
    read.end();
  });
}

void TDM::reconnect() {
  if (conn_) return;
  const std::string path = dbPath();
  auto conn = db::OpenShopDatabase(path);
  db::PrepareShopDatabase(*conn);
  UseBackOfficePageCache(*conn);
  conn_ = std::move(conn);
  fold_->resume();
  for (Dataset* d : datasets()) d->setConnectionSource(connectionSource());
  // Nothing but what the login needs is read here: a shared table is read
  // when a page shows it, and again after a reconnect when it was open.
  std::vector<Dataset*> reopen = std::move(reopen_);
  reopen_.clear();
  for (Dataset* d : reopen) d->open();
  readShopState();
}

std::unique_ptr<db::Connection> TDM::openTaskConnection() const { return db::OpenShopDatabase(dbPath()); }

void UseJobsPageCache(db::Connection& conn) {
  // The statistics keep their figures of closed days themselves; what they
  // read again (today's rows, the change marks) comes after a till's commit,
  // which drops the whole cache: freeing 64 MiB of pages then costs some
  // 30 ms on the first read, 4 MiB still a few tenths of a millisecond. A
  // period read whole passes over its pages once, as fast with a small cache.
  conn.execScript("PRAGMA cache_size = -256");
}

void UseBackOfficePageCache(db::Connection& conn) {
  // The statistics and the big lists walk whole months of orders; decrypting
  // the same pages again on every pass costs more than the memory.
  conn.execScript("PRAGMA cache_size = -65536");
}

void TDM::opendatabase() {
  // After a data reset the jobs start on a fresh connection.
  jobConn_->close();
  keptFigures_->clear();
  for (Dataset* d : {&g_classTbl, &memberTbl, &mtypeTbl, &goods1tbl, &goods2Tbl, &salesTbl})
    if (d->isOpen()) d->open();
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
  if (salesTbl.isOpen() && salesTbl.rowCount() > 0 && salesTbl.columnCount() > 0)
    Q_EMIT salesTbl.dataChanged(salesTbl.index(0, 0),
                                salesTbl.index(salesTbl.rowCount() - 1, salesTbl.columnCount() - 1));
}

}  // namespace shop::bo
