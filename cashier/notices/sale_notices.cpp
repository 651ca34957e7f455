/*
 * Builds and sends the notices of a settled sale. ReadNoticeFigures adds the post-commit figures
 * to SaleNoticeInput. The body builders and PlanSaleSms then read only that copy. The senders
 * block under NoticeHttp's bounds and answer true or false. A web notice counts as sent when
 * ReplySucceeded accepts the reply, a template SMS when the reply contains "true", and a gateway
 * SMS when the status text equals the text of kSmsOk.
 */
#include "cashier/notices/sale_notices.h"

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"

namespace shop::till {
namespace {

std::string S(const QString& s) { return s.toStdString(); }
QString MoneyQ(Money m) { return ToQString(MoneyText(m)); }

const QString kParamSeparator = QStringLiteral("|&|");

// A refusal is logged as "no reply" for an empty body or "refused" otherwise; the reply text
// itself is not logged.
bool Posted(const char* path, const ApiJson& body) {
  const std::string reply = HttpPost(ApiUrl(path), RequestBody(body), NoticeHttp());
  const bool ok = ReplySucceeded(reply);
  if (!ok) qCWarning(lcNet) << "notice not accepted:" << path << (reply.empty() ? "no reply" : "refused");
  return ok;
}

}  // namespace

HttpOptions NoticeHttp() {
  HttpOptions o;
  o.postConnectTimeout = std::chrono::seconds(10);
  o.postReceiveTimeout = std::chrono::seconds(15);
  return o;
}

void ReadNoticeFigures(db::Connection& conn, const QDate& today, SaleNoticeInput* in) {
  // Skipped without a member, or when there is neither a rowid nor a card. The rowid is preferred
  // because it names the exact row the sale updated. When no row matches, addupText, balanceText
  // and balance keep whatever they held.
  if (in->member && (in->memberRowid > 0 || !in->cardId.isEmpty())) {
    auto st = in->memberRowid > 0
                  ? conn.prepare("SELECT addup, balance FROM member WHERE rowid = ?")
                  : conn.prepare("SELECT addup, balance FROM member WHERE card_id = ? LIMIT 1");
    if (in->memberRowid > 0)
      st.bind(1, in->memberRowid);
    else
      st.bind(1, S(in->cardId));
    if (st.step()) {
      in->addupText = ToQString(st.text(0));
      in->balanceText = ToQString(st.text(1));
      in->balance = Money::FromDouble(st.getDouble(1));
    }
  }
  // Today's orders over a bound range, the order just saved included.
  auto st = conn.prepare("SELECT count(*), " + db::ExactSum("total_money") + " FROM orderlist WHERE " +
                         db::PeriodCondition());
  // The day's bounds are bound from parameter 1, the placeholders PeriodCondition put in the WHERE
  // clause.
  db::BindPeriod(st, 1, db::DayPeriod(today));
  if (st.step()) {
    in->todayOrders = static_cast<int>(st.getInt(0));
    in->todaySales = db::ExactSumValue(st, 1);
  }
}

ApiJson MemberOrderNoticeBody(const SaleNoticeInput& in) {
  ApiJson body = NewRequest(S(in.shopId));
  body["shopname"] = S(in.shopName);
  body["order_id"] = S(in.orderNo);
  body["card_id"] = S(in.cardId);
  body["total_money"] = S(in.dueText);
  body["goods_num"] = ApiNumberText(in.goodsCount);
  body["this_addup"] = ApiNumberText(in.salePoints);
  body["addup"] = S(in.addupText);
  body["balance"] = S(in.balanceText);
  return body;
}

ApiJson WxOrderToPush(const SaleNoticeInput& in) {
  ApiJson body = NewRequest(S(in.shopId));
  AddSeller(body, S(in.user));
  body["sales_name"] = S(in.salesName);
  body["order_id"] = S(in.orderNo);
  AddBranch(body);
  body["card_id"] = S(in.cardId);
  body["sale"] = S(in.dueText);
  // Profit is the due text parsed back to money minus the cost total: due "25.00" with cost 18.50
  // gives 6.5.
  body["profit"] = ApiNumberText((ParseMoneyValue(S(in.dueText)) - in.costTotal).toDouble());
  return body;
}

std::vector<SaleSms> PlanSaleSms(const SaleNoticeInput& in) {
  std::vector<SaleSms> out;
  // A ready gateway that is not logged in sends nothing, with no fallback to the template path.
  // Without a gateway, the template path needs the till online and a shop id.
  const bool gateway = in.smsReady;
  if (gateway && !in.smsLoggedIn) return out;
  if (!gateway && !(in.online && !in.shopId.isEmpty())) return out;
  const Money due = ParseMoneyValue(S(in.dueText));
  // Strictly above the threshold: with morethan 100, a due of 100.00 sends no order SMS and 100.01
  // sends one.
  const bool orderSms = in.dx && due > Money::FromYuan(in.morethan);
  // Needs a positive stored-value part and an 11-character member phone; any other length plans no
  // stored SMS.
  const bool storedSms = in.member && in.payRemind && in.stored > Money() && in.memTel.size() == 11;
  const QString when = in.now.toString(QStringLiteral("yyyy-MM-dd,hh:mm"));
  // The member is told what left the card, not the whole amount due.
  const QString storedText = QStringLiteral("￥") + MoneyQ(in.stored);
  const QString balanceText = QStringLiteral("￥") + MoneyQ(in.balance);
  // The order SMS, when planned, always comes before the stored SMS in the result, and each
  // carries its own failure text.
  if (orderSms) {
    SaleSms m;
    m.number = in.mobile;
    m.failureText = kOrderSmsFailed;
    if (gateway) {
      m.text = QStringLiteral("订单通知:流水号") + in.orderNo + QStringLiteral("金额:") + in.dueText +
               QStringLiteral(",收银员:") + in.user + QStringLiteral(",今天累计销售") +
               QString::number(in.todayOrders) + QStringLiteral("笔,销售额") + MoneyQ(in.todaySales);
    } else {
      m.path = SaleSms::Path::Template;
      m.templateId = QStringLiteral("8383");
      // Template values go in this order, joined by "|&|", so the template's slots must expect
      // this sequence.
      m.params =
          QStringList{in.orderNo, in.dueText, in.user, QString::number(in.todayOrders), MoneyQ(in.todaySales)}
              .join(kParamSeparator);
    }
    out.push_back(m);
  }
  if (storedSms) {
    SaleSms m;
    m.number = in.memTel;
    m.failureText = kStoredSmsFailed;
    if (gateway) {
      m.text = QStringLiteral("会员消费提醒:您于") + when + QStringLiteral("用卡预充值消费了") + storedText +
               QStringLiteral(",流水号为") + in.orderNo + QStringLiteral("卡余额为:") + balanceText +
               QStringLiteral(",(") + in.shopName + QStringLiteral(")");
    } else {
      m.path = SaleSms::Path::Template;
      m.templateId = QStringLiteral("8384");
      m.params =
          QStringList{when, storedText, in.orderNo, balanceText, QStringLiteral("(") + in.shopName + ")"}
              .join(kParamSeparator);
    }
    out.push_back(m);
  }
  return out;
}

bool SendShopSms(const QString& shopId, const QString& tel, const QString& templateId,
                 const QString& params) {
  ApiJson body = NewRequest(S(shopId));
  body["tel"] = S(tel);
  body["template_id"] = S(templateId);
  body["parm"] = S(params);
  const std::string reply = HttpPost(ApiUrl("/sms/shop/send"), RequestBody(body), NoticeHttp());
  // Any reply containing "true" anywhere counts as sent.
  return ReplyContains(reply, "true");
}

bool SendMemberOrderNotice(const ApiJson& body) { return Posted("/wx/member/order", body); }
bool PushWxOrder(const ApiJson& body) { return Posted("/wx/msg/order", body); }

bool SendOneSaleSms(const SaleSms& sms, const QString& shopId, SmsGatewayLine& line, const QString& logPath,
                    const QDateTime& now) {
  // The template path ignores line, logPath and now. Only the gateway path writes the SMS log.
  if (sms.path == SaleSms::Path::Template) return SendShopSms(shopId, sms.number, sms.templateId, sms.params);
  return SendGatewaySms(line, logPath, sms.number, sms.text, now) == SmsStatusText(platform::kSmsOk);
}

}  // namespace shop::till
