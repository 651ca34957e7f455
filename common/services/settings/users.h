#pragma once
// User accounts (table seller): the back-office login's look-ups and password
// check, the till's user list, the users page's save and the owner's password
// reset. Each write
// checks and writes in one transaction; passwords are stored as salted hashes.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/core/db/row_source.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// A seller row as the login and the users page read it.
struct SellerRow {
  int64_t rowid = 0;
  QString name;
  std::string pass;
  int admin = 0;  // 0 till only, 1 part of the back office, 2 all of it
};

// Back-office users (levels 1 and 2), in table order.
QStringList BackOfficeUsers(db::Connection& conn);
// Till users (levels 0 and 1; a level that is not a number counts as 0), in
// table order: level 2 works only in the back office.
QStringList TillUsers(db::Connection& conn);
// The first row of that name, or nothing.
std::optional<SellerRow> FindSeller(db::Connection& conn, const QString& name);
// The typed password against the row's stored one; an old scrambled value
// that matches is rewritten as a hash.
[[nodiscard]] bool CheckSellerPassword(db::Connection& conn, const SellerRow& row, const QString& typed);
// Stores a new password (hashed) in the row; false when the row is gone.
[[nodiscard]] bool ResetSellerPassword(db::Connection& conn, int64_t rowid, const std::string& newPassword);

struct UserEdit {
  int64_t rowid = 0;      // 0: a new user
  QString name;           // as typed (trimmed here)
  QString password;       // empty keeps the stored password
  QString password2;      // the confirmation
  int level = 0;          // 0 till only, 1 part of the back office, 2 all of it
  QString currentUser{};  // the logged-in user, who may not lower their own level
};

struct [[nodiscard]] UserSaveResult {
  enum Kind {
    Saved,
    NameMissing,       // warning "用户名没有填写，请先填写"
    NameTaken,         // another user has the name
    PasswordMismatch,  // "密码不一致，请重新输入。"
    NoFullAdminLeft,   // "至少需要一个拥有全部管理权限的帐户"
    OwnLevel,          // "不能修改当前登录用户自己的权限"
    RowGone,
  } kind = Saved;
  QString message;
  // Shown after a save that went through: no till account is left.
  QString warning;
  int64_t rowid = 0;
  // The logged-in user renamed their own row: the new name.
  QString currentUserRenamed;
};

UserSaveResult SaveUser(db::Connection& conn, const UserEdit& edit);

// Every user for the users page, in table order.
std::vector<SellerRow> AllUsers(db::Connection& conn);
// The users page's list (its columns: backoffice/settings/user_columns.h).
ui::RowSource UserListQuery();
// "前台权限", "部分后台权限", "全部后台权限" by level ("" for another value).
QString LevelText(int level);

struct [[nodiscard]] UserDeleteResult {
  bool deleted = false;
  QString message;  // the refusal: own account, the last full administrator, gone
};
// Deletes the row unless it is the logged-in user's own or the last one with
// all rights; the check and the delete are one transaction.
UserDeleteResult DeleteUser(db::Connection& conn, int64_t rowid, const QString& currentUser);

}  // namespace shop::bo
