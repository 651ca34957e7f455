/*
 * Holds the fixed lists of payment and notice switches and their on/off flags in the services
 * table, keyed by sername. Reading uses the first row for a name in rowid order. Setting updates
 * every row with that name, or adds one that carries the binding page URL when there is none.
 */
#include "common/services/online/service_switches.h"

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/settings.h"

namespace shop::bo {

const std::vector<ServiceSwitch>& PaymentSwitches() {
  // The static list is built once, so the returned reference stays valid for the life of the
  // program.
  static const std::vector<ServiceSwitch> s = {
      {"wxPayCbx", "微信支付", "微信支付"},
      {"aliPayCbx", "支付宝支付", "支付宝支付"},
      {"wxTransferCbx", "店主个人微信转账", "微信转账"},
      {"aliTransferCbx", "店主个人支付宝转账", "支付宝转账"},
  };
  return s;
}

const std::vector<ServiceSwitch>& NoticeSwitches() {
  static const std::vector<ServiceSwitch> s = {
      {"WxServicesBtn", "开通日结算微信通知", "微信日结"},
      {"WxOrderBtn", "开通收款成交微信通知", "微信订单"},
      {"WxMemberBtn", "开通会员消费微信通知", "微信会员"},
  };
  return s;
}

QString BindingPageUrl() {
  return QString::fromStdString(Setting(BuildSetting::WebBase)) + QStringLiteral("/info/wx_bind.html");
}

bool ReadServiceSwitch(db::Connection& conn, const QString& sername) {
  // With duplicate names, the earliest row by rowid decides.
  return db::FlagIsYes(conn.scalarText("SELECT isuse FROM services WHERE sername = ? ORDER BY rowid LIMIT 1",
                                       sername.toStdString()));
}

void SetServiceSwitch(db::Connection& conn, const QString& sername, bool on) {
  // The transaction makes the update and a possible insert one step.
  db::Transaction tx(conn);
  const int64_t isuse = db::FlagValue(on);
  const int changed =
      conn.exec("UPDATE services SET isuse = ? WHERE sername = ?", isuse, sername.toStdString());
  // No updated row means the name is missing, so exactly one row is added.
  if (changed == 0)
    conn.exec("INSERT INTO services (sername, isuse, url) VALUES (?, ?, ?)", sername.toStdString(), isuse,
              BindingPageUrl().toStdString());
  tx.commit();
}

}  // namespace shop::bo
