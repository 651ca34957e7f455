#pragma once
// Saving a back-office user account (the users page): the checks and the
// write, in one transaction. Passwords are stored as salted hashes.
#include <QString>
#include <cstdint>

namespace shop::db {
class Connection;
}

namespace shop::bo {

struct UserEdit {
  int64_t rowid = 0;   // 0: a new user
  QString name;        // as typed (trimmed here)
  QString password;    // empty keeps the stored password
  QString password2;   // the confirmation
  int level = 0;       // 0 till only, 1 part of the back office, 2 all of it
};

struct UserSaveResult {
  enum Kind {
    Saved,
    NameMissing,       // warning "用户名没有填写，请先填写"
    NameTaken,         // another user has the name
    PasswordMismatch,  // "密码不一致，请重新输入。"
    NoFullAdminLeft,   // "至少需要一个拥有全部管理权限的帐户"
    RowGone,
  } kind = Saved;
  QString message;
  // Shown after a save that went through: no till account is left.
  QString warning;
  int64_t rowid = 0;
};

UserSaveResult SaveUser(db::Connection& conn, const UserEdit& edit);

}  // namespace shop::bo
