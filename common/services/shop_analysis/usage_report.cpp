/*
 * Builds and posts the usage report. Under one read transaction it reads the shop details, order
 * and goods totals, two switches from the till's ini file and four service flags into an ApiJson
 * request, every value as a string, and serialises it. ReportUsage posts that body and turns any
 * exception from reading or posting into a log line.
 */
#include "common/services/shop_analysis/usage_report.h"

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/till_ini.h"

namespace shop::bo {

namespace {

// The first row by rowid for the name decides: "-1" in isuse gives "1", any other value or no row
// gives "0".
std::string ServiceOn(db::Connection& conn, const char* name) {
  db::Statement st = conn.prepare("SELECT isuse FROM services WHERE sername = ? ORDER BY rowid LIMIT 1");
  st.bind(1, name);
  if (!st.step()) return "0";
  return st.text(0) == "-1" ? "1" : "0";
}

// An empty result gives 0.
int64_t Count(db::Connection& conn, const char* sql) {
  db::Statement st = conn.prepare(sql);
  return st.step() ? st.getInt(0) : 0;
}

// The query's integer units become Money; no row gives a zero Money.
Money Sum(db::Connection& conn, const std::string& sql) {
  db::Statement st = conn.prepare(sql);
  return st.step() ? Money::FromUnits(st.getInt(0)) : Money();
}

}  // namespace

std::string UsageReportBody(db::Connection& conn, const UsageReportInputs& in) {
  // One snapshot: the figures agree with each other while the till saves.
  db::ReadTransaction read(conn);
  ApiJson body = NewRequest(in.shopId.toStdString());
  AddBranch(body);
  body["shopname"] = in.shopName.toStdString();
  body["ver"] = in.versionText.toStdString();
  body["tel"] = conn.scalarText("SELECT tel FROM shop_info LIMIT 1");
  body["address"] = conn.scalarText("SELECT addr FROM shop_info LIMIT 1");
  body["fromdate"] = conn.scalarText("SELECT setupdate FROM setting LIMIT 1");
  body["reged"] = "1";
  AddWhole(body, "use_day",
           Count(conn, "SELECT count(*) FROM (SELECT 1 FROM orderlist GROUP BY date(order_date))"));
  AddWhole(body, "order_number", Count(conn, "SELECT count(*) FROM orderlist"));
  AddMoney(body, "total_money", Sum(conn, "SELECT " + db::ExactSum("total_money") + " FROM orderlist"));
  AddWhole(body, "goods_number", Count(conn, "SELECT count(*) FROM goods WHERE hide = 0"));
  // Stock value only over visible rows with a positive amount; a missing cost counts as 0.
  AddMoney(body, "goods_money",
           Sum(conn, "SELECT " + db::ExactSum("ifnull(costprice, 0) * ifnull(amount, 0)") +
                         " FROM goods WHERE hide = 0 AND amount > 0"));
  // The till's settings, where the till itself reads them.
  const IniFile ini = LoadTillIni(TillIniPath(in.appPath).toStdString());
  // The dayin switch is reported inverted: set gives "0", unset or missing gives "1".
  body["print"] = ini.ReadBool(kTillIniSection, "dayin", false) ? "0" : "1";
  body["sms"] = ini.ReadBool(kTillIniSection, "dx", false) ? "1" : "0";
  body["wx_msg"] = ServiceOn(conn, "微信订单");
  body["wx_pay"] = ServiceOn(conn, "微信支付");
  body["ali_pay"] = ServiceOn(conn, "支付宝支付");
  body["yun_backup"] = ServiceOn(conn, "云备份");
  return RequestBody(body);
}

void ReportUsage(db::Connection& conn, const UsageReportInputs& in) {
  try {
    const std::string body = UsageReportBody(conn, in);
    // Best effort: the reply is not read.
    (void)HttpPost(ApiUrl(kUsageReportPath), body);
  } catch (const std::exception& e) {
    qCWarning(lcBackoffice) << "usage report not sent:" << e.what();
  }
}

}  // namespace shop::bo
