#include "cashier/shared/tdm.h"

#include <QFileInfo>

#include "common/core/db/db_errors.h"
#include "common/core/db/startup_log_check.h"
#include "common/core/db/upgrade.h"
#include "common/core/owner_only.h"
#include "common/services/settings/users.h"

namespace shop::till {

std::unique_ptr<TDM> TDM::Create(const QString& appPath, OpenError* error) {
  std::unique_ptr<TDM> dm(new TDM);
  dm->state_.AppPath = appPath.endsWith('/') ? appPath : appPath + '/';
  dm->state_.IsOnline = false;
  if (error) *error = OpenError::None;
  if (!QFileInfo::exists(QString::fromStdString(dm->dbPath()))) {
    // Older installs left copies and texts readable by all.
    (void)MakeShopFolderPrivate(dm->state_.AppPath.toStdString());
    if (error) *error = OpenError::NoDatabaseFile;
    return nullptr;
  }
  // A till that starts but cannot save a sale is worse than one that says why.
  db::CheckShopFolderWritable(dm->dbPath());
  // Before anything touches the file (even its mode): a log a crash left
  // beside it is played only if it is its own.
  dm->startNotice_ = QString::fromStdString(db::CheckLogAtStart(dm->dbPath()).notice);
  (void)MakeShopFolderPrivate(dm->state_.AppPath.toStdString());
  dm->fold_ = std::make_unique<db::LogFold>(dm->dbPath(),
                                            [path = dm->dbPath()] { return db::OpenShopDatabase(path); });
  dm->reconnect();
  db::PrepareShopDatabase(*dm->conn_);
  return dm;
}

TDM::~TDM() = default;

std::string TDM::dbPath() const { return (state_.AppPath + "dat.db").toStdString(); }

void TDM::disconnect() {
  fold_->suspend();
  conn_.reset();
}

void TDM::reconnect() {
  if (conn_) return;
  conn_ = db::OpenShopDatabase(dbPath());
  fold_->resume();
}

std::unique_ptr<db::Connection> TDM::openTaskConnection() const { return db::OpenShopDatabase(dbPath()); }

QStringList TDM::tillUsers() { return bo::TillUsers(*conn_); }

bool TDM::checkUserPassword(const QString& user, const QString& typed) {
  // A name without a row never passes, whatever is typed.
  const std::optional<bo::SellerRow> row = bo::FindSeller(*conn_, user);
  return row && bo::CheckSellerPassword(*conn_, *row, typed);
}

}  // namespace shop::till
