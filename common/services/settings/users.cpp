/*
 * Reads and writes user accounts in table seller, whose admin column holds the level. Every list,
 * look-up and check reads that level through LevelOf, whatever type it is stored as. Saves and
 * deletes run their checks and their write in one db::Transaction, report refusals in result
 * structs and commit only after the write succeeded. Passwords go in through HashPassword and are
 * checked through CheckAndUpgradePassword.
 */
#include "common/services/settings/users.h"

#include "common/core/db/connection.h"
#include "common/core/db/stored_password.h"
#include "common/core/text/password.h"

namespace shop::bo {

namespace {

// A real is truncated toward zero (1.9 gives 1); text is trimmed and parsed, so " 2 " gives 2 and
// "abc" gives 0.
int LevelOf(const db::Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<int>(*i);
  if (auto* d = std::get_if<double>(&v)) return static_cast<int>(*d);
  bool ok = false;
  const int n = QString::fromStdString(db::ValueText(v)).trimmed().toInt(&ok);
  return ok ? n : 0;
}

// count(*) always yields one integer row; a missing value reads as 0.
int64_t CountWhere(db::Connection& conn, const char* sql, const std::string& name, int64_t rowid) {
  auto v = conn.scalar(sql, name, rowid);
  return v ? std::get<int64_t>(*v) : 0;
}

}  // namespace

QStringList BackOfficeUsers(db::Connection& conn) {
  QStringList out;
  auto st = conn.prepare("SELECT seller, admin FROM seller ORDER BY rowid");
  while (st.step()) {
    const int level = LevelOf(st.value(1));
    if (level == 1 || level == 2) out << QString::fromStdString(st.getString(0));
  }
  return out;
}

QStringList TillUsers(db::Connection& conn) {
  QStringList out;
  auto st = conn.prepare("SELECT seller, admin FROM seller ORDER BY rowid");
  while (st.step())
    if (LevelOf(st.value(1)) < 2) out << QString::fromStdString(st.getString(0));
  return out;
}

std::optional<SellerRow> FindSeller(db::Connection& conn, const QString& name) {
  auto st =
      conn.prepare("SELECT rowid, seller, pass, admin FROM seller WHERE seller = ? ORDER BY rowid LIMIT 1");
  st.bind(1, name.toStdString());
  if (!st.step()) return std::nullopt;
  SellerRow r;
  r.rowid = st.getInt(0);
  r.name = QString::fromStdString(st.getString(1));
  // A NULL password is kept as an empty string.
  r.pass = st.isNull(2) ? std::string() : st.getString(2);
  r.admin = LevelOf(st.value(3));
  return r;
}

bool CheckSellerPassword(db::Connection& conn, const SellerRow& row, const QString& typed) {
  return db::CheckAndUpgradePassword(conn, "seller", "pass", row.rowid, row.pass, typed.toStdString());
}

bool ResetSellerPassword(db::Connection& conn, int64_t rowid, const std::string& newPassword) {
  db::Transaction tx(conn);
  // Anything but exactly one changed row means the rowid is gone, and commit is skipped.
  if (conn.exec("UPDATE seller SET pass = ? WHERE rowid = ?", HashPassword(newPassword), rowid) != 1)
    return false;
  tx.commit();
  return true;
}

UserSaveResult SaveUser(db::Connection& conn, const UserEdit& edit) {
  UserSaveResult r;
  const QString name = edit.name.trimmed();
  if (name.isEmpty()) {
    r.kind = UserSaveResult::NameMissing;
    r.message = QStringLiteral("用户名没有填写，请先填写");
    return r;
  }
  // The confirmation matters only when a new password is typed; an empty password keeps the stored
  // one, and password2 is then ignored.
  if (!edit.password.isEmpty() && edit.password != edit.password2) {
    r.kind = UserSaveResult::PasswordMismatch;
    r.message = QStringLiteral("密码不一致，请重新输入。");
    return r;
  }
  const std::string n = name.toStdString();
  db::Transaction tx(conn);
  // Logins pick a row by its name, so two accounts must never share one.
  if (CountWhere(conn, "SELECT count(*) FROM seller WHERE seller = ? AND rowid <> ?", n, edit.rowid) > 0) {
    r.kind = UserSaveResult::NameTaken;
    r.message = QStringLiteral("用户名“%1”已存在，请换一个用户名").arg(name);
    return r;
  }
  // Unless the edited row keeps level 2, another level-2 row must exist that matches neither this
  // name nor this rowid. Example: the only full administrator, rowid 1, saved at level 1 finds a
  // count of 0 and is refused.
  if (edit.level != 2 &&
      CountWhere(conn, "SELECT count(*) FROM seller WHERE admin = 2 AND seller <> ? AND rowid <> ?", n,
                 edit.rowid) == 0) {
    r.kind = UserSaveResult::NoFullAdminLeft;
    r.message = QStringLiteral("至少需要一个拥有全部管理权限的帐户");
    return r;
  }
  QString storedName;
  if (edit.rowid != 0) {
    auto st = conn.prepare("SELECT seller, admin FROM seller WHERE rowid = ?");
    st.bind(1, edit.rowid);
    if (st.step()) {
      storedName = QString::fromStdString(st.getString(0));
      // Lowering one's own rights would lock the user out of this very page.
      if (!edit.currentUser.isEmpty() && storedName == edit.currentUser &&
          edit.level < LevelOf(st.value(1))) {
        r.kind = UserSaveResult::OwnLevel;
        r.message = QStringLiteral("不能修改当前登录用户自己的权限");
        return r;
      }
    }
  }
  int64_t rowid = edit.rowid;
  if (rowid == 0) {
    // A new user without a password gets NULL in pass.
    if (edit.password.isEmpty()) {
      conn.exec("INSERT INTO seller (seller, pass, admin) VALUES (?, NULL, ?)", n, edit.level);
    } else {
      conn.exec("INSERT INTO seller (seller, pass, admin) VALUES (?, ?, ?)", n,
                HashPassword(edit.password.toStdString()), edit.level);
    }
    rowid = conn.lastInsertRowid();
  } else {
    int changed = 0;
    if (edit.password.isEmpty()) {
      changed = conn.exec("UPDATE seller SET seller = ?, admin = ? WHERE rowid = ?", n, edit.level, rowid);
    } else {
      changed = conn.exec("UPDATE seller SET seller = ?, admin = ?, pass = ? WHERE rowid = ?", n, edit.level,
                          HashPassword(edit.password.toStdString()), rowid);
    }
    // Zero changed rows means the row was deleted after the page read it.
    if (changed != 1) {
      r.kind = UserSaveResult::RowGone;
      r.message = QStringLiteral("该用户已不存在，请刷新后再试");
      return r;
    }
  }
  tx.commit();
  r.kind = UserSaveResult::Saved;
  r.rowid = rowid;
  r.message = QStringLiteral("修改保存成功。");
  // storedName is set only when an existing row is edited, so a new user never reports a rename.
  if (!edit.currentUser.isEmpty() && storedName == edit.currentUser && name != storedName)
    r.currentUserRenamed = name;
  // This check runs after commit, so it can only warn and never undoes the save.
  auto tills = conn.scalar("SELECT count(*) FROM seller WHERE admin = 0");
  if (!tills || std::get<int64_t>(*tills) == 0)
    r.warning = QStringLiteral("至少需要一个前台权限的帐户，请返回修改");
  return r;
}

std::vector<SellerRow> AllUsers(db::Connection& conn) {
  std::vector<SellerRow> out;
  auto st = conn.prepare("SELECT rowid, seller, admin FROM seller ORDER BY rowid");
  while (st.step()) {
    SellerRow r;
    r.rowid = st.getInt(0);
    // pass is not read here, so these rows carry an empty password.
    r.name = QString::fromStdString(st.text(1));
    r.admin = LevelOf(st.value(2));
    out.push_back(std::move(r));
  }
  return out;
}

// The table itself (read-only without writers), so each row knows its rowid.
ui::RowSource UserListQuery() {
  return ui::RowSource::Table(QStringLiteral("seller"), {}, {}, QStringLiteral("rowid"));
}

QString LevelText(int level) {
  switch (level) {
    case 0:
      return QStringLiteral("前台权限");
    case 1:
      return QStringLiteral("部分后台权限");
    case 2:
      return QStringLiteral("全部后台权限");
    default:
      return {};
  }
}

UserDeleteResult DeleteUser(db::Connection& conn, int64_t rowid, const QString& currentUser) {
  UserDeleteResult r;
  db::Transaction tx(conn);
  auto st = conn.prepare("SELECT seller, admin FROM seller WHERE rowid = ?");
  st.bind(1, rowid);
  if (!st.step()) {
    r.message = QStringLiteral("该用户已不存在，请刷新后再试");
    return r;
  }
  const QString name = QString::fromStdString(st.text(0));
  const int level = LevelOf(st.value(1));
  // The select is reset before the count and the delete run on the same connection.
  st.reset();
  if (!currentUser.isEmpty() && name == currentUser) {
    r.message = QStringLiteral("不能删除当前登录的用户");
    return r;
  }
  // Only a level-2 row needs another level-2 row left, matched by neither its name nor its rowid.
  if (level == 2 &&
      CountWhere(conn, "SELECT count(*) FROM seller WHERE admin = 2 AND seller <> ? AND rowid <> ?",
                 name.toStdString(), rowid) == 0) {
    r.message = QStringLiteral("系统只有一个管理员账户，不能删除！");
    return r;
  }
  if (conn.exec("DELETE FROM seller WHERE rowid = ?", rowid) != 1) {
    r.message = QStringLiteral("该用户已不存在，请刷新后再试");
    return r;
  }
  tx.commit();
  r.deleted = true;
  return r;
}

}  // namespace shop::bo
