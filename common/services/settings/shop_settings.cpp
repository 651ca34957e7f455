/*
 * Reads and writes the shop's single-row tables shop_info, setting and dx. Each save runs an
 * UPDATE with no WHERE clause inside one db::Transaction and throws when no row changed. Otherwise
 * it reads the first row by rowid back before commit, so the caller gets what is stored. Reads
 * also take the first row by rowid.
 */
#include "common/services/settings/shop_settings.h"

#include "common/core/db/connection.h"
#include "common/core/user_error.h"
#include "common/services/members/member_cards.h"

namespace shop::bo {

namespace {

// The one row of shop_info and of setting; an installed file always has it.
void RequireOneRow(int changed) {
  // These UPDATEs have no WHERE clause, so zero changed rows means the table is empty; the throw
  // comes before tx.commit() is reached.
  if (changed < 1) throw UserErrorOf<db::DbError>(0, "店铺设置记录缺失，无法保存");
}

QString FirstRowText(db::Connection& conn, const char* sql) {
  return QString::fromStdString(conn.scalarText(sql));
}

}  // namespace

QString ReadShopTel(db::Connection& conn) {
  return FirstRowText(conn, "SELECT tel FROM shop_info ORDER BY rowid LIMIT 1");
}

bool ReadNewSmsSet(db::Connection& conn) {
  // The text is trimmed before the comparison, so " -1 " counts as set while "1" or "0" does not.
  return FirstRowText(conn, "SELECT newsms FROM setting ORDER BY rowid LIMIT 1").trimmed() == u"-1";
}

SmsAccount ReadSmsAccount(db::Connection& conn) {
  SmsAccount a;
  auto st = conn.prepare("SELECT user, pass FROM dx ORDER BY rowid LIMIT 1");
  // With no dx row, both fields stay empty.
  if (st.step()) {
    a.user = QString::fromStdString(db::ValueText(st.value(0)));
    a.pass = QString::fromStdString(db::ValueText(st.value(1)));
  }
  return a;
}

std::optional<QString> CheckShopBasics(const QString& name, const QString& tel) {
  // The name is checked first, so when both fields are bad only its message comes back.
  if (name.trimmed().isEmpty()) return QStringLiteral("店铺名称没有填写");
  if (!IsPhoneDigits(tel.trimmed())) return QStringLiteral("店主手机只能填写数字");
  return std::nullopt;
}

ShopBasics SaveShopBasics(db::Connection& conn, const QString& name, const QString& tel) {
  db::Transaction tx(conn);
  RequireOneRow(
      conn.exec("UPDATE shop_info SET shop_name = ?, tel = ?", name.toStdString(), tel.toStdString()));
  ShopBasics stored;
  auto st = conn.prepare("SELECT shop_name, tel FROM shop_info ORDER BY rowid LIMIT 1");
  if (st.step()) {
    stored.name = QString::fromStdString(db::ValueText(st.value(0)));
    stored.tel = QString::fromStdString(db::ValueText(st.value(1)));
  }
  tx.commit();
  return stored;
}

QString SavePrintTitle(db::Connection& conn, const QString& title) {
  db::Transaction tx(conn);
  RequireOneRow(conn.exec("UPDATE shop_info SET print_title = ?", title.toStdString()));
  const QString stored =
      QString::fromStdString(conn.scalarText("SELECT print_title FROM shop_info ORDER BY rowid LIMIT 1"));
  tx.commit();
  return stored;
}

int64_t SaveNewSms(db::Connection& conn, int64_t newsms) {
  db::Transaction tx(conn);
  RequireOneRow(conn.exec("UPDATE setting SET newsms = ?", newsms));
  auto v = conn.scalar("SELECT newsms FROM setting ORDER BY rowid LIMIT 1");
  tx.commit();
  // Only an integer read back is returned; NULL, text or a real falls back to the value passed in.
  if (v)
    if (auto* i = std::get_if<int64_t>(&*v)) return *i;
  return newsms;
}

}  // namespace shop::bo
