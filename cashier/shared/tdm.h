#pragma once
// The till's data module: its one connection to dat.db, the checks and the
// upgrade at open, and the run-time state every till window shares.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/log_fold.h"

namespace shop::till {

// Run-time state of the till (one object, passed to whoever needs it).
struct TillState {
  QString AppPath;  // program folder with a trailing separator
  bool IsOnline = false;
  QString ShopID;
  QString CurrentUser;
  bool IsLoggedIn = false;
  bool LoginPassed = false;
  // Read once when the till window is created.
  QString PrintTitle;
  QString WelcomeText;
  int MinDiscount = 0;
  double AllDiscountRate = 100;
  bool DiscountPolicyOn = false;
  bool AllDiscountOn = false;
  bool DiscountOnDiscount = false;
  QString CurrencySymbol = QStringLiteral("￥");
  QString LogoFile;
  QString QrCodeFile;
  QString PrinterName;
  QString PrintFileName;
};

class TDM {
 public:
  enum class OpenError { None, NoDatabaseFile };

  // DataModuleCreate: returns null and sets *error when dat.db is missing
  // (nothing is created then). Database errors of the checks and the upgrade
  // pass to the caller as db::DbError.
  static std::unique_ptr<TDM> Create(const QString& appPath, OpenError* error);
  ~TDM();

  db::Connection& conn() { return *conn_; }
  TillState& state() { return state_; }
  const TillState& state() const { return state_; }
  std::string dbPath() const;

  // Closes the connection for a file copy (the log's fold waits meanwhile);
  // reconnect() opens it again.
  void disconnect();
  void reconnect();
  bool connected() const { return conn_ != nullptr; }

  // Folds the log into dat.db once the till's writes have gone quiet.
  db::LogFold& logFold() { return *fold_; }

  // A fresh connection of its own for a background task; like the main one it
  // holds the shared lock of dat.db while open.
  std::unique_ptr<db::Connection> openTaskConnection() const;

  // What the start did to the shop file that the owner must hear of (a log
  // set aside beside it), or empty.
  const QString& startNotice() const { return startNotice_; }

  // Till users in table order: levels 0 and 1.
  QStringList tillUsers();
  // Checks a typed password against the user's stored one. A stored text in
  // the old scrambled form is rewritten as a hash after a match.
  [[nodiscard]] bool checkUserPassword(const QString& user, const QString& typed);

 private:
  TDM() = default;
  std::unique_ptr<db::LogFold> fold_;
  std::unique_ptr<db::Connection> conn_;
  TillState state_;
  QString startNotice_;
};

}  // namespace shop::till
