/*
 * Builds a ShopSettings from the shop database and hands parts of it on. LoadShopSettings reads in
 * a fixed order: the shop_info row, then the setting row together with the sale part, then the
 * service switches, then the discount levels. Each reader keeps the defaults wherever a row or a
 * text is missing. RepairAddRate is a separate write that only touches add_rate.
 * ApplyTerminalSettings copies this till's rounding and INI flags into the sale part, and
 * ShareWithTillState copies the shared fields into TillState.
 */
#include "cashier/shared/shop_settings_loader.h"

#include "cashier/shared/tdm.h"
#include "cashier/shared/terminal_settings.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"

namespace shop::till {

namespace {

// Returns 0 for text that does not parse and for a value beyond int's range, so "abc" and
// "3000000000" both give 0.
int WholeOrZero(const std::string& text) {
  const auto v = ParseWholeNumber(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
  return static_cast<int>(*v);
}

void ReadShopRow(db::Connection& conn, ShopSettings& s) {
  auto st = conn.prepare("SELECT shopid, shop_name, print_title, welcome_str FROM shop_info LIMIT 1");
  if (st.step()) {
    s.sid = ToQString(st.text(0));
    s.shopname = ToQString(st.text(1));
    s.printTitle = ToQString(st.text(2));
    s.welcomeText = ToQString(st.text(3));
  }
  // These defaults also apply when shop_info has no row. The shop name is settled first because
  // the title falls back to it, so an empty title and an empty name both end up as
  // kDefaultShopName.
  if (s.shopname.isEmpty()) s.shopname = kDefaultShopName;
  if (s.printTitle.isEmpty()) s.printTitle = s.shopname;
  if (s.welcomeText.isEmpty()) s.welcomeText = kDefaultWelcomeText;
}

void ReadSettingRow(db::Connection& conn, ShopSettings& s) {
  // The sale part is read first, so it is filled even when the setting table has no row.
  ReadShopSettings(conn, s.sale);
  auto st =
      conn.prepare("SELECT needpsw, viewpsw, backup_every, add_rate, newsms, rowid FROM setting LIMIT 1");
  // Without a row, needpsw and the fields after it keep their defaults, and settingRowid stays 0.
  if (!st.step()) return;
  s.needpsw = db::FlagIsYes(st.text(0));
  s.viewpsw = st.text(1);
  s.backupEvery = WholeOrZero(st.text(2));
  s.addRate = WholeOrZero(st.text(3));
  s.newsms = db::FlagIsYes(st.text(4));
  s.settingRowid = st.getInt(5);
}

void ReadServices(db::Connection& conn, ServiceSwitches& sw) {
  struct Entry {
    const char* name;
    bool ServiceSwitches::*flag;
  };
  static const Entry kEntries[] = {
      {"微信会员", &ServiceSwitches::wxMember},      {"云备份", &ServiceSwitches::cloudBackup},
      {"微信订单", &ServiceSwitches::wxOrder},       {"微信支付", &ServiceSwitches::wxPay},
      {"支付宝支付", &ServiceSwitches::aliPay},      {"微信转账", &ServiceSwitches::wxTransfer},
      {"支付宝转账", &ServiceSwitches::aliTransfer},
  };
  // One statement serves all seven names; it is reset and rebound for each one.
  auto st = conn.prepare("SELECT isuse FROM services WHERE sername=? ORDER BY rowid LIMIT 1");
  for (const Entry& e : kEntries) {
    st.reset();
    st.bind(1, e.name);
    // Every switch is assigned here, so a missing row, or an isuse that is not a yes flag, gives
    // false.
    sw.*e.flag = st.step() && db::FlagIsYes(st.text(0));
  }
}

// Rows are appended and `out` is not cleared. A rate that does not parse becomes 0 here, not
// DiscountLevel's default of 100.
void ReadDiscountLevels(db::Connection& conn, std::vector<DiscountLevel>& out) {
  auto st = conn.prepare("SELECT jifen, discount_rate FROM discount ORDER BY rowid");
  while (st.step()) {
    DiscountLevel l;
    l.points = ParseDecimal(st.text(0)).value_or(0);
    l.rate = WholeOrZero(st.text(1));
    out.push_back(l);
  }
}

}  // namespace

ShopSettings LoadShopSettings(db::Connection& conn) {
  ShopSettings s;
  ReadShopRow(conn, s);
  ReadSettingRow(conn, s);
  ReadServices(conn, s.services);
  ReadDiscountLevels(conn, s.discountLevels);
  return s;
}

bool RepairAddRate(db::Connection& conn) {
  auto st = conn.prepare("SELECT rowid, add_rate FROM setting LIMIT 1");
  if (!st.step()) return false;
  // Only a value that reads as 0 is rewritten; "5" returns false without writing anything.
  if (WholeOrZero(st.text(1)) != 0) return false;
  const int64_t rowid = st.getInt(0);
  // Reports true only when exactly one row changed.
  return conn.exec("UPDATE setting SET add_rate=1 WHERE rowid=?", rowid) == 1;
}

void ApplyTerminalSettings(TillSettings& sale, const TerminalSettings& t) {
  const RoundingOptions r = RoundingOptionsOf(t.rounding);
  sale.s4r5 = r.s4r5;
  sale.round1 = r.round1;
  sale.quzheng = r.quzheng;
  sale.bankCardBoxOn = t.yinlian;
  sale.fuzzySearch = t.mohu;
}

void ShareWithTillState(TillState& state, const ShopSettings& s) {
  state.ShopID = s.sid;
  state.PrintTitle = s.printTitle;
  state.WelcomeText = s.welcomeText;
  state.MinDiscount = s.sale.minDiscount;
  state.DiscountPolicyOn = s.sale.discountPolicyOn;
  state.AllDiscountOn = s.sale.allDiscountOn;
  state.AllDiscountRate = s.sale.allDiscountRate;
  state.DiscountOnDiscount = s.sale.discountOnDiscount;
  state.CurrencySymbol = QString::fromStdString(s.sale.currencySymbol);
}

QString TillWindowTitle(const ShopSettings& s, const QString& shopId) {
  // Uses the passed shopId rather than s.sid, so shopname "A" and id "7" give "A [ID:7]".
  return s.shopname + QStringLiteral(" [ID:") + shopId + QStringLiteral("]");
}

}  // namespace shop::till
