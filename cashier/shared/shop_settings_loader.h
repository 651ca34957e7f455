#pragma once
// The shop-wide settings the till reads once, when its window is created:
// the shop row, the settings row, the online-service switches and the
// discount levels. Changes made in the back office reach the till at its next
// start. The sale engine's part is a TillSettings; the rest sits beside it.
#include <QString>
#include <string>
#include <vector>

#include "cashier/sale/till_settings.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

struct TerminalSettings;
struct TillState;

// The online services of the shop (`services` rows whose isuse is -1).
struct ServiceSwitches {
  bool wxMember = false;     // "微信会员"
  bool cloudBackup = false;  // "云备份"
  bool wxOrder = false;      // "微信订单"
  bool wxPay = false;        // "微信支付"
  bool aliPay = false;       // "支付宝支付"
  bool wxTransfer = false;   // "微信转账"
  bool aliTransfer = false;  // "支付宝转账"
};

// One row of `discount`: from this many points on, this rate (percent).
struct DiscountLevel {
  double points = 0;
  int rate = 100;
};

struct ShopSettings {
  TillSettings sale;  // what pricing and payment read

  // shop_info
  QString shopname;     // "店铺会员管理系统" when empty
  QString sid;          // shopid as read
  QString printTitle;   // receipt title; the shop name when empty
  QString welcomeText;  // receipt closing line; "欢迎惠顾" when empty

  // setting
  int64_t settingRowid = 0;  // the row the view password is rewritten in
  bool needpsw = false;      // the day statistics ask for the view password
  std::string viewpsw;       // the stored view password (hash or old scrambled text)
  int backupEvery = 0;       // start-up backup: 0 every start, 1 Mondays, 2 first of the month
  int addRate = 0;           // add_rate as read (the repair writes 1 for 0)
  bool newsms = false;       // the SMS gateway account is known to work

  ServiceSwitches services;
  std::vector<DiscountLevel> discountLevels;  // table order
};

inline const QString kDefaultShopName = QStringLiteral("店铺会员管理系统");
inline const QString kDefaultWelcomeText = QStringLiteral("欢迎惠顾");

// Reads everything above but this till's INI part of `sale`. A missing row
// leaves the defaults.
ShopSettings LoadShopSettings(db::Connection& conn);

// add_rate 0 (or a text that is no whole number) is a broken setting the
// back office once wrote: it becomes 1. True when it was written.
bool RepairAddRate(db::Connection& conn);

// The INI options the sale engine reads.
void ApplyTerminalSettings(TillSettings& sale, const TerminalSettings& terminal);

// What the till's other windows read of the settings in its state: the
// shop id, the receipt's title and closing line, the discount rules (with
// this till's INI part of `sale`) and the currency symbol.
void ShareWithTillState(TillState& state, const ShopSettings& s);

// The window title: shop name + " [ID:" + shop id + "]".
QString TillWindowTitle(const ShopSettings& s, const QString& shopId);

}  // namespace shop::till
