#pragma once
// The back office's data module: its connection to dat.db (with the checks
// and the upgrade at open), the datasets the windows share, the scratch
// queries, and the run-time state.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/backoffice/dataset.h"
#include "common/backoffice/state.h"
#include "common/clock.h"
#include "common/db/connection.h"
#include "common/db/file_lock.h"
#include "common/text/money.h"

namespace shop::bo {

// Dates as the back office writes and shows them.
inline constexpr const char* kDateFormat = "yyyy-MM-dd";

// A seller row as the login and the users page read it.
struct SellerRow {
  int64_t rowid = 0;
  QString name;
  std::string pass;
  int admin = 0;
};

class TDM {
 public:
  // DataModuleCreate: connects to AppPath + "dat.db" (never creating it),
  // runs the per-start checks and the upgrade, opens the datasets and reads
  // ShopID and ShopName. Throws db::DbError when the file is missing or
  // cannot be opened or brought up to date. The clock gives every "now" of
  // the back office (the process-wide one when none is given).
  static std::unique_ptr<TDM> Create(const QString& appPath, const Clock* clock = nullptr);
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  db::Connection& conn();
  BackOfficeState& state() { return state_; }
  const BackOfficeState& state() const { return state_; }
  std::string dbPath() const;
  const Clock& clock() const { return clock_ ? *clock_ : CurrentClock(); }

  // Closes the connection (a file copy or replace); reconnect() opens it
  // again and reopens the datasets.
  void disconnect();
  void reconnect();
  bool connected() const { return conn_ != nullptr; }
  // A connection of its own for a background task.
  std::unique_ptr<db::Connection> openTaskConnection() const;

  // Opens shopInfo, seller, g_classTbl, memberTbl, mtypeTbl, settingTbl,
  // discountTbl, yidongTbl, goods1tbl, goods2Tbl.
  void opendatabase();

  // Tables.
  Dataset shopInfo{"shopInfo"};
  Dataset seller{"seller"};
  Dataset orderTbl{"orderTbl"};
  Dataset memberTbl{"memberTbl"};
  Dataset g_classTbl{"g_classTbl"};
  Dataset settingTbl{"settingTbl"};
  Dataset discountTbl{"discountTbl"};
  Dataset salesTbl{"salesTbl"};
  Dataset rechargehisTbl{"rechargehisTbl"};
  Dataset SupplierTbl{"SupplierTbl"};
  Dataset goods1tbl{"goods1tbl"};
  Dataset goods2Tbl{"goods2Tbl"};
  Dataset mtypeTbl{"mtypeTbl"};
  Dataset barcodeTable{"barcodeTable"};
  Dataset yidongTbl{"yidongTbl"};
  // Queries.
  Dataset ZQuery{"ZQuery"};
  Dataset tmpQuery{"tmpQuery"};
  Dataset tempQuery{"tempQuery"};
  Dataset goodsQuery{"goodsQuery"};
  Dataset goodsInqry{"goodsInqry"};
  Dataset dayQry{"dayQry"};
  Dataset monthQry{"monthQry"};
  Dataset reportQuery{"reportQuery"};
  Dataset orderdetailQuery{"orderdetailQuery"};
  Dataset kucunQry{"kucunQry"};
  Dataset leibieQuery{"leibieQuery"};
  Dataset priceQry{"priceQry"};
  Dataset financeQry{"financeQry"};
  Dataset tejiaQuery{"tejiaQuery"};
  Dataset tcQuery{"tcQuery"};

  // The period of the salespeople page that benyue sums over.
  void setSalesPeriod(const QDate& from, const QDate& to);
  QDate salesFrom() const { return salesFrom_; }
  QDate salesTo() const { return salesTo_; }

  // Stock per class (库存数量, 进货价值, 预计销售, 预计毛利额, maolilv) into kucunQry.
  void openKucunQry();

  // Back-office users (levels 1 and 2), in table order.
  QStringList backOfficeUsers();
  // The first row of that name, or nothing.
  std::optional<SellerRow> findSeller(const QString& name);
  // Checks a typed password against the row's stored one; an old scrambled
  // value is rewritten as a hash after a match.
  bool checkSellerPassword(const SellerRow& row, const QString& typed);
  // Text of a column of the first row of a single-row table (shop_info, setting, dx).
  QString singleRowText(const char* table, const char* column);
  // Reads ShopID and ShopName again from shop_info.
  void readShopState();

  std::vector<Dataset*> datasets();

 private:
  TDM() = default;
  void setUpDatasets();

  std::unique_ptr<db::DbFileLock> lock_;
  std::unique_ptr<db::Connection> conn_;
  BackOfficeState state_;
  const Clock* clock_ = nullptr;
  QDate salesFrom_;
  QDate salesTo_;
};

// Available points of a member row: addup less exchange, exchange taken as a
// whole number (cut toward zero); NULL counts as 0.
double JfRemain(const QVariant& addup, const QVariant& exchange);
// A salesperson's sales from..to (whole days, both included), summed exactly.
Money SalesInPeriod(db::Connection& conn, const QVariant& salesId, const QDate& from, const QDate& to);

}  // namespace shop::bo
