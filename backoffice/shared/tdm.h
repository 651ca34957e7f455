#pragma once
// The back office's data module: its connection to dat.db (with the checks
// and the upgrade at open), the run-time state, and the few tables several
// pages and dialogs share (members, goods, services, their classes, card
// classes). Every other list belongs to its page, built from a named query
// of the page's service unit (common/ui/page_model.h says how).
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/shared/dataset.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/kept_connection.h"
#include "common/core/db/log_fold.h"
#include "common/core/text/money.h"
#include "common/services/shared/state.h"

namespace shop::db {
class QueryCancel;
}

namespace shop::bo {

namespace stats {
class KeptFigures;
}

// Dates as the back office writes and shows them.
inline constexpr const char* kDateFormat = "yyyy-MM-dd";

class TDM {
 public:
  // DataModuleCreate: connects to AppPath + "dat.db" (never creating it),
  // runs the per-start checks and the upgrade and reads ShopID and ShopName.
  // The shared tables are not read: each opens when a page shows it. Throws db::DbError when the file is
  // missing or cannot be opened or brought up to date. The clock gives every "now" of the back office (the
  // process-wide one when none is given).
  static std::unique_ptr<TDM> Create(const QString& appPath, const Clock* clock = nullptr);
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  db::Connection& conn();
  // For a page's own models: the connection of the moment (none while the
  // file is being copied or replaced).
  std::function<db::Connection*()> connectionSource();
  BackOfficeState& state() { return state_; }
  const BackOfficeState& state() const { return state_; }
  std::string dbPath() const;
  const Clock& clock() const { return clock_ ? *clock_ : CurrentClock(); }

  // Closes the connection (a file copy or replace); reconnect() opens it
  // again and reopens the shared tables that were open.
  void disconnect();
  void reconnect();
  bool connected() const { return conn_ != nullptr; }
  // A connection of its own for a background task (holding the shared lock).
  std::unique_ptr<db::Connection> openTaskConnection() const;
  // The connection the statistics jobs share on the pool, kept between
  // them (with the back office's page cache); closed with the window's
  // connection and after a data reset, opened again by the next job.
  const std::shared_ptr<db::KeptConnection>& jobConnection() const { return jobConn_; }
  // The figures of closed days the statistics jobs keep between clicks
  // (common/services/statistics/kept_figures.h); forgotten with the job
  // connection.
  const std::shared_ptr<stats::KeptFigures>& keptFigures() const { return keptFigures_; }
  // Right after the login: opens the job connection on the pool (the key
  // derived) and reads what the statistics pages show first (this year, this
  // month, today) into its page cache and the kept figures, so the first
  // click costs what later clicks cost. Returns at once.
  void warmStatistics();

  // Folds the log into dat.db once the back office's writes have gone quiet;
  // it waits while the connection is closed.
  db::LogFold& logFold() { return *fold_; }

  // What the start did to the shop file that the owner must hear of (a log
  // set aside beside it), or empty.
  const QString& startNotice() const { return startNotice_; }

  // Reads the open shared tables again (after a restore or a data reset);
  // those no page has shown stay closed.
  void opendatabase();

  // The shared tables: the members page and the card dialogs share
  // memberTbl; the goods page, its editors and the stock-in share goods1tbl,
  // goods2Tbl and g_classTbl; the card-class lists read mtypeTbl. None is
  // editable until a page passes its service's writers.
  Dataset memberTbl{"memberTbl"};
  Dataset g_classTbl{"g_classTbl"};
  Dataset goods1tbl{"goods1tbl"};
  Dataset goods2Tbl{"goods2Tbl"};
  Dataset mtypeTbl{"mtypeTbl"};
  // The salespeople with benyue over the period below.
  Dataset salesTbl{"salesTbl"};

  // The period of the salespeople page that benyue sums over.
  void setSalesPeriod(const QDate& from, const QDate& to);
  QDate salesFrom() const { return salesFrom_; }
  QDate salesTo() const { return salesTo_; }

  // Text of a column of the first row of a single-row table (shop_info, setting, dx).
  QString singleRowText(const char* table, const char* column);
  // Reads ShopID and ShopName again from shop_info.
  void readShopState();

  std::vector<Dataset*> datasets();

 private:
  TDM() = default;
  void setUpDatasets();

  std::unique_ptr<db::LogFold> fold_;
  std::unique_ptr<db::Connection> conn_;
  std::shared_ptr<db::KeptConnection> jobConn_;
  std::shared_ptr<stats::KeptFigures> keptFigures_;
  std::shared_ptr<db::QueryCancel> warming_;  // stopped when the file is let go
  std::vector<Dataset*> reopen_;              // open when the connection was closed
  BackOfficeState state_;
  const Clock* clock_ = nullptr;
  QString startNotice_;
  QDate salesFrom_;
  QDate salesTo_;
};

// Available points of a member row: addup less exchange, exchange taken as a
// whole number (cut toward zero); NULL counts as 0.
double JfRemain(const QVariant& addup, const QVariant& exchange);
// A salesperson's sales from..to (whole days, both included), summed exactly.
Money SalesInPeriod(db::Connection& conn, const QVariant& salesId, const QDate& from, const QDate& to);

// The page cache of the back office's main connection (64 MiB).
void UseBackOfficePageCache(db::Connection& conn);
// The page cache of the jobs' kept connection (256 KiB).
void UseJobsPageCache(db::Connection& conn);

}  // namespace shop::bo
