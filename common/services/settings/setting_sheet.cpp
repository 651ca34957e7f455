/*
 * Reads and saves the settings page's two forms. "基本设置" is the first shop_info row plus a receipt
 * text file in the program folder; "高级设置" is the first setting row. Each save checks the boxes,
 * opens a transaction, and writes only the columns that differ from a baseline. The baseline is
 * what the page read, or else the row as stored at the save. For the shop form, the file is
 * written before the commit, and it is put back if anything later throws.
 */
#include "common/services/settings/setting_sheet.h"

#include <QDir>
#include <cmath>
#include <filesystem>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/money.h"
#include "common/core/text/numbers.h"
#include "common/core/text/password.h"
#include "common/core/text/textfile.h"
#include "common/services/settings/shop_settings.h"
#include "common/services/shared/row_changes.h"

namespace shop::bo {

namespace {

// The path is normalised to forward slashes and given a trailing slash before the file name is
// added: "C:\shop" gives "C:/shop/小票自定义.txt".
std::filesystem::path ExtraFile(const QString& appPath) {
  QString dir = QDir::fromNativeSeparators(appPath);
  if (!dir.endsWith(u'/')) dir += u'/';
  return std::filesystem::path((dir + QString::fromUtf8(kReceiptExtraFile)).toStdString());
}

QString Text(db::Statement& st, int col) { return QString::fromStdString(st.text(col)); }

SettingSave SaveRefused(const QString& message) { return {false, message}; }

}  // namespace

// Only the first shop_info row by rowid is read; with no row the four fields stay empty. The extra
// text is filled only when the file reads.
ShopInfoForm ReadShopInfoForm(db::Connection& conn, const QString& appPath) {
  ShopInfoForm f;
  auto st =
      conn.prepare("SELECT shop_name, print_title, welcome_str, tel FROM shop_info ORDER BY rowid LIMIT 1");
  if (st.step()) {
    f.shopName = Text(st, 0);
    f.printTitle = Text(st, 1);
    f.welcome = Text(st, 2);
    f.tel = Text(st, 3);
  }
  std::string extra;
  if (ReadTextFile(ExtraFile(appPath), &extra)) f.extraText = QString::fromStdString(extra);
  return f;
}

namespace {

ColumnValues ShopInfoColumns(const ShopInfoForm& f) {
  // Only the shop name is trimmed; every text is cut to its box limit. The INSERT below takes
  // these values by position, so the order must match its column list.
  return {{"shop_name", f.shopName.trimmed().left(kShopNameMax).toStdString()},
          {"print_title", f.printTitle.left(kPrintTitleMax).toStdString()},
          {"welcome_str", f.welcome.left(kWelcomeMax).toStdString()},
          {"tel", f.tel.left(kTelMax).toStdString()}};
}

// The old file bytes are read before the transaction so a later failure can restore them.
SettingSave WriteShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm* before,
                              const ShopInfoForm& form) {
  if (const std::optional<QString> bad = CheckShopBasics(form.shopName, form.tel)) return SaveRefused(*bad);
  const std::filesystem::path file = ExtraFile(appPath);
  std::string oldText;
  const bool hadFile = ReadFileBytes(file, &oldText);
  bool fileWritten = false;
  try {
    db::Transaction tx(conn);
    const ColumnValues now = ShopInfoColumns(form);
    const int64_t rows = std::get<int64_t>(*conn.scalar("SELECT count(*) FROM shop_info"));
    // An empty table gets a fresh row with all four values, whatever before holds.
    if (rows == 0) {
      conn.exec("INSERT INTO shop_info (shop_name, print_title, welcome_str, tel) VALUES (?, ?, ?, ?)",
                now[0].second, now[1].second, now[2].second, now[3].second);
    } else {
      // Without what the page read: the row as it is stored at this moment.
      const ColumnValues was = before ? ShopInfoColumns(*before) : StoredColumns(conn, "shop_info", now);
      // A failed apply returns before commit, so nothing is written.
      if (!ChangedColumns("shop_info", was, now).apply(conn)) return SaveRefused(QStringLiteral("保存失败"));
    }
    // The file is written before commit, so a failed write leaves the row uncommitted.
    if (!WriteTextFile(file, form.extraText.toStdString())) {
      qCWarning(lcBackoffice) << "receipt extra text not written:" << QString::fromStdString(file.string());
      return SaveRefused(QStringLiteral("保存失败"));
    }
    // Set only after a successful write, so the catch restores the file only when this save
    // changed it.
    fileWritten = true;
    tx.commit();
  } catch (const std::exception& e) {
    db::LogDbError("saving the shop details:", e);
    // The file goes back to what it was, so the two never disagree.
    if (fileWritten) {
      std::error_code ec;
      // A file that existed gets its old bytes back; a file this save created is removed.
      if (hadFile ? !SaveFileAtomically(file, oldText) : !std::filesystem::remove(file, ec))
        qCWarning(lcBackoffice) << "receipt extra text not put back";
    }
    return SaveRefused(QStringLiteral("保存失败"));
  }
  return {true, QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。")};
}

}  // namespace

SettingSave SaveShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm& form) {
  return WriteShopInfoForm(conn, appPath, nullptr, form);
}

SettingSave SaveShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm& before,
                             const ShopInfoForm& form) {
  return WriteShopInfoForm(conn, appPath, &before, form);
}

// NULL columns read as 0 or off, and any nonzero flag counts as on. Only whether a view password
// is stored is read, never the password itself.
AdvancedForm ReadAdvancedForm(db::Connection& conn) {
  AdvancedForm f;
  auto st = conn.prepare(
      "SELECT low_warning, add_rate, mindis, zeromsg, autorun, needpsw, viewpsw FROM setting "
      "ORDER BY rowid LIMIT 1");
  if (!st.step()) return f;
  f.lowWarning = Text(st, 0);
  f.addRate = Text(st, 1);
  f.mindis = st.isNull(2) ? 0 : static_cast<int>(st.getInt(2));
  f.zeromsg = !st.isNull(3) && st.getInt(3) != 0;
  f.autorun = !st.isNull(4) && st.getInt(4) != 0;
  f.needpsw = !st.isNull(5) && st.getInt(5) != 0;
  f.hasViewPassword = !st.isNull(6) && !st.getString(6).empty();
  return f;
}

namespace {

// The low-stock count and the points rate as stored; a text that is none
// stays a text (so it never equals a value the boxes give).
db::Value LowWarningValue(const QString& text) {
  // "12" is stored as 12, while "1.5" stays the text "1.5".
  const auto low = ParseWholeNumber(text.trimmed().toStdString());
  return low ? db::Value(*low) : db::Value(text.toStdString());
}
// "2.0" is stored as integer 2 and "2.5" as 2.5; the 9e15 bound keeps the cast within int64.
db::Value AddRateValue(const QString& text) {
  const auto rate = ParseDecimal(text.trimmed().toStdString());
  if (!rate) return db::Value(text.toStdString());
  return std::floor(*rate) == *rate && std::fabs(*rate) < 9e15 ? db::Value(static_cast<int64_t>(*rate))
                                                               : db::Value(*rate);
}

ColumnValues AdvancedColumns(const AdvancedForm& f) {
  // On is stored as -1 and off as 0.
  auto flag = [](bool on) { return db::Value(int64_t{on ? -1 : 0}); };
  return {{"low_warning", LowWarningValue(f.lowWarning)},
          {"add_rate", AddRateValue(f.addRate)},
          {"mindis", db::Value(int64_t{f.mindis})},
          {"zeromsg", flag(f.zeromsg)},
          {"autorun", flag(f.autorun)},
          {"needpsw", flag(f.needpsw)}};
}

SettingSave WriteAdvancedForm(db::Connection& conn, const AdvancedForm* before, const AdvancedForm& form) {
  const auto low = ParseWholeNumber(form.lowWarning.trimmed().toStdString());
  if (!low || *low < 0) return SaveRefused(QStringLiteral("低库存提示数量必须是不小于0的整数"));
  // The till divides the amount by the rate to get the points.
  const auto rate = ParseDecimal(form.addRate.trimmed().toStdString());
  // Infinite and NaN rates are refused, and so are 0 and any rate above kMaxMoney.
  if (!rate || !std::isfinite(*rate) || *rate <= 0 || *rate > kMaxMoney.toDouble())
    return SaveRefused(QStringLiteral("积分比例必须是大于0的数字"));
  if (form.mindis < 0 || form.mindis > 100)
    return SaveRefused(QStringLiteral("允许最低折扣必须在0到100之间"));
  // The length is counted in QString units.
  if (form.viewPassword.size() > kViewPasswordMax) return SaveRefused(QStringLiteral("查看密码最多15个字符"));
  try {
    // Hashing sits inside the try, so an exception from it also becomes a refusal.
    const std::string hash =
        form.viewPassword.isEmpty() ? std::string() : HashPassword(form.viewPassword.toStdString());
    db::Transaction tx(conn);
    // A fresh row is compared with its stored defaults, so every box that differs from a default
    // gets written.
    const bool fresh = std::get<int64_t>(*conn.scalar("SELECT count(*) FROM setting")) == 0;
    if (fresh) conn.exec("INSERT INTO setting DEFAULT VALUES");
    const ColumnValues now = AdvancedColumns(form);
    // A new row takes every box; otherwise what the page read, or the row as stored now.
    const ColumnValues was =
        before && !fresh ? AdvancedColumns(*before) : StoredColumns(conn, "setting", now);
    RowChanges changes = ChangedColumns("setting", was, now);
    // An empty box keeps the stored password.
    if (!hash.empty()) changes.always("viewpsw", hash);
    if (!changes.apply(conn)) return SaveRefused(QStringLiteral("保存失败"));
    tx.commit();
  } catch (const std::exception& e) {
    // The database error becomes a message, with "保存失败" as the fallback.
    return SaveRefused(QString::fromStdString(db::SaveErrorMessage(e, "保存失败")));
  }
  return {true, QStringLiteral("保存成功")};
}

}  // namespace

SettingSave SaveAdvancedForm(db::Connection& conn, const AdvancedForm& form) {
  return WriteAdvancedForm(conn, nullptr, form);
}

SettingSave SaveAdvancedForm(db::Connection& conn, const AdvancedForm& before, const AdvancedForm& form) {
  return WriteAdvancedForm(conn, &before, form);
}

}  // namespace shop::bo
