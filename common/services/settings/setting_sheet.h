#pragma once
// What the settings page's "基本设置" and "高级设置" read and save: the shop's
// details in shop_info with the receipt's extra text file, and the shop-wide
// options of the setting row. Each save checks every box first, then writes
// its own columns in one transaction; a refusal names the box and writes
// nothing.
#include <QString>
#include <cstdint>

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The receipt's extra text, in the program folder.
inline constexpr const char* kReceiptExtraFile = "小票自定义.txt";

// Box limits of "基本设置" (characters).
inline constexpr int kShopNameMax = 32;
inline constexpr int kPrintTitleMax = 16;
inline constexpr int kWelcomeMax = 32;
inline constexpr int kTelMax = 11;
// The view password box of "高级设置".
inline constexpr int kViewPasswordMax = 15;

struct ShopInfoForm {
  QString shopName;    // shop_info.shop_name
  QString printTitle;  // shop_info.print_title
  QString welcome;     // shop_info.welcome_str
  QString tel;         // shop_info.tel
  QString extraText;   // the lines of 小票自定义.txt
};

struct SettingSave {
  bool ok = false;
  QString message;  // the box to show: success, refusal or failure
};

ShopInfoForm ReadShopInfoForm(db::Connection& conn, const QString& appPath);
// Refuses an empty or blank shop name ("店铺名称没有填写") with nothing
// written; texts longer than their box are cut to it. The file is written
// (GBK, CRLF, atomically) inside the row's transaction: when either fails
// both stay as they were ("保存失败"). Only the columns that differ from
// before (what the page read; without it, the row at the save) are written.
SettingSave SaveShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm& form);
SettingSave SaveShopInfoForm(db::Connection& conn, const QString& appPath, const ShopInfoForm& before,
                             const ShopInfoForm& form);

struct AdvancedForm {
  QString lowWarning;    // 低库存提示数量: a whole number from 0
  QString addRate;       // 每消费 … 元积1分: a number above 0
  int mindis = 0;        // 允许最低折扣, 0 to 100
  bool zeromsg = false;  // stored -1 / 0
  bool autorun = false;
  bool needpsw = false;
  QString viewPassword;          // empty keeps the stored one
  bool hasViewPassword = false;  // read only: one is stored
};

AdvancedForm ReadAdvancedForm(db::Connection& conn);
// "保存成功" or the refusal naming the box ("积分比例必须是大于0的数字" ...);
// the view password is stored as a salted hash. Only the columns that differ
// from before (what the page read; without it, the row at the save) are
// written, so what another window saved meanwhile survives.
SettingSave SaveAdvancedForm(db::Connection& conn, const AdvancedForm& form);
SettingSave SaveAdvancedForm(db::Connection& conn, const AdvancedForm& before, const AdvancedForm& form);

}  // namespace shop::bo
