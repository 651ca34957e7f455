/*
 * Loads and saves the back office's shop details and advanced settings. The shop details are the
 * first row of shop_info plus a receipt extra-text file beside the application. Saving writes the
 * row inside a transaction, then writes the file, and commits only when both succeed; if an
 * exception follows the file write, the file's earlier bytes are put back. The advanced settings
 * are the first row of setting. They are checked before any write, flags are stored as -1 or 0,
 * and the view password is stored only as a hash.
 */
#include "common/backoffice/setting_sheet.h"

#include <QDir>
#include <cmath>
#include <filesystem>

#include "common/db/connection.h"
#include "common/db/db_errors.h"
#include "common/logging.h"
#include "common/text/numbers.h"
#include "common/text/password.h"
#include "common/text/textfile.h"

namespace shop::bo {

namespace {

// Converts the path to forward slashes and ensures exactly one trailing slash before the file
// name, so "C:\app" and "C:/app/" both become "C:/app/" followed by kReceiptExtraFile.
std::filesystem::path ExtraFile(const QString& appPath) {
  QString dir = QDir::fromNativeSeparators(appPath);
  if (!dir.endsWith(u'/')) dir += u'/';
  return std::filesystem::path((dir + QString::fromUtf8(kReceiptExtraFile)).toStdString());
}

QString Text(db::Statement& st, int col) { return QString::fromStdString(st.text(col)); }

SettingSave Refused(const QString& message) { return {false, message}; }

}  // namespace

ShopInfoForm ReadShopInfoForm(db::Connection& conn, const QString& appPath) {
  ShopInfoForm f;
  // Only the lowest-rowid row is read, which is the row that SaveShopInfoForm updates.
  auto st = conn.prepare("SELECT shop_name, print_title, welcome_str, tel FROM shop_info ORDER BY rowid LIMIT 1");
  if (st.step()) {
    f.shopName = Text(st, 0);
    f.printTitle = Text(st, 1);
    f.welcome = Text(st, 2);
    f.tel = Text(st, 3);
  }
  std::string extra;
  // A missing or unreadable file leaves extraText empty, and the rest of the form still loads.
  if (ReadTextFile(ExtraFile(appPath), &extra)) f.extraText = QString::fromStdString(extra);
  return f;
}

SettingSave SaveShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm& form) {
  if (form.shopName.isEmpty()) return Refused(QStringLiteral("店铺名称没有填写"));
  const std::filesystem::path file = ExtraFile(appPath);
  std::string before;
  // The earlier bytes are kept so a failed save can restore them; hadFile decides whether
  // restoring means rewriting the file or deleting it.
  const bool hadFile = ReadFileBytes(file, &before);
  bool fileWritten = false;
  try {
    db::Transaction tx(conn);
    // An empty table gets a new row; otherwise only the lowest-rowid row is changed, which keeps
    // it the row that ReadShopInfoForm shows.
    const int64_t rows = std::get<int64_t>(*conn.scalar("SELECT count(*) FROM shop_info"));
    const std::string sql = rows == 0 ? "INSERT INTO shop_info (shop_name, print_title, welcome_str, tel) VALUES (?, ?, ?, ?)"
                                      : "UPDATE shop_info SET shop_name = ?, print_title = ?, welcome_str = ? , tel = ? "
                                        "WHERE rowid = (SELECT min(rowid) FROM shop_info)";
    // Over-long texts are cut to each column's limit rather than refused.
    conn.exec(sql, form.shopName.left(kShopNameMax).toStdString(), form.printTitle.left(kPrintTitleMax).toStdString(),
              form.welcome.left(kWelcomeMax).toStdString(), form.tel.left(kTelMax).toStdString());
    // The file is written before commit, so a failed write returns while tx is still uncommitted.
    if (!WriteTextFile(file, form.extraText.toStdString())) {
      qCWarning(lcBackoffice) << "receipt extra text not written:" << QString::fromStdString(file.string());
      return Refused(QStringLiteral("保存失败"));
    }
    fileWritten = true;
    tx.commit();
  } catch (const std::exception& e) {
    db::LogDbError("saving the shop details:", e);
    // The file goes back to what it was, so the two never disagree.
    if (fileWritten) {
      std::error_code ec;
      if (hadFile ? !SaveFileAtomically(file, before) : !std::filesystem::remove(file, ec))
        qCWarning(lcBackoffice) << "receipt extra text not put back";
    }
    return Refused(QStringLiteral("保存失败"));
  }
  return {true, QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。")};
}

AdvancedForm ReadAdvancedForm(db::Connection& conn) {
  AdvancedForm f;
  auto st = conn.prepare("SELECT low_warning, add_rate, mindis, zeromsg, autorun, needpsw, viewpsw FROM setting "
                         "ORDER BY rowid LIMIT 1");
  if (!st.step()) return f;
  f.lowWarning = Text(st, 0);
  f.addRate = Text(st, 1);
  // A NULL mindis reads as 0, and NULL flags read as false.
  f.mindis = st.isNull(2) ? 0 : static_cast<int>(st.getInt(2));
  f.zeromsg = !st.isNull(3) && st.getInt(3) != 0;
  f.autorun = !st.isNull(4) && st.getInt(4) != 0;
  f.needpsw = !st.isNull(5) && st.getInt(5) != 0;
  // The form only learns whether a password is stored; the stored hash is never loaded into it.
  f.hasViewPassword = !st.isNull(6) && !st.getString(6).empty();
  return f;
}

SettingSave SaveAdvancedForm(db::Connection& conn, const AdvancedForm& form) {
  // Every check runs before the transaction, so a refused form changes nothing.
  const auto low = ParseWholeNumber(form.lowWarning.trimmed().toStdString());
  if (!low || *low < 0) return Refused(QStringLiteral("低库存提示数量必须是不小于0的整数"));
  // The till divides the amount by the rate to get the points.
  const auto rate = ParseDecimal(form.addRate.trimmed().toStdString());
  if (!rate || !std::isfinite(*rate) || *rate <= 0 || *rate > 1e9)
    return Refused(QStringLiteral("积分比例必须是大于0的数字"));
  if (form.mindis < 0 || form.mindis > 100) return Refused(QStringLiteral("允许最低折扣必须在0到100之间"));
  if (form.viewPassword.size() > kViewPasswordMax) return Refused(QStringLiteral("查看密码最多15个字符"));
  try {
    // The hash is made inside try, so an exception from hashing is also reported as a failed save.
    const std::string hash = form.viewPassword.isEmpty() ? std::string() : HashPassword(form.viewPassword.toStdString());
    db::Transaction tx(conn);
    // A row is created first so that the UPDATEs below, which target the lowest rowid, always have
    // a row to change.
    if (std::get<int64_t>(*conn.scalar("SELECT count(*) FROM setting")) == 0) conn.exec("INSERT INTO setting DEFAULT VALUES");
    const char* where = " WHERE rowid = (SELECT min(rowid) FROM setting)";
    // A whole rate is stored as an integer and any other rate as a real: 10.0 is written as 10,
    // and 2.5 stays 2.5.
    const db::Value rateValue = std::floor(*rate) == *rate ? db::Value(static_cast<int64_t>(*rate)) : db::Value(*rate);
    auto st = conn.prepare(std::string("UPDATE setting SET low_warning = ?, add_rate = ?, mindis = ?, zeromsg = ?, "
                                       "autorun = ?, needpsw = ?") + where);
    st.bind(1, *low).bind(2, rateValue).bind(3, form.mindis);
    // Flags use the stored convention of -1 for on and 0 for off, matching the non-zero test in
    // ReadAdvancedForm.
    st.bind(4, form.zeromsg ? -1 : 0).bind(5, form.autorun ? -1 : 0).bind(6, form.needpsw ? -1 : 0);
    st.exec();
    // An empty box keeps the stored password.
    if (!hash.empty()) conn.exec(std::string("UPDATE setting SET viewpsw = ?") + where, hash);
    tx.commit();
  } catch (const std::exception& e) {
    db::LogDbError("saving the settings:", e);
    return Refused(QStringLiteral("保存失败"));
  }
  return {true, QStringLiteral("保存成功")};
}

}  // namespace shop::bo
