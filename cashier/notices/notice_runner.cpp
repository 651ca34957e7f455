#include "cashier/notices/notice_runner.h"

#include "common/background.h"

namespace shop::till {

void StartSaleNotices(QObject* receiver, const SaleNoticeInput& in, const SaleNoticeTargets& targets,
                      std::function<void(const QString&)> onFailure) {
  const bool web = in.online && !in.shopId.isEmpty();
  const auto report = [onFailure](const QString& text) {
    // A task that failed (the log says why) sent nothing either.
    return [onFailure, text](TaskResult<bool> sent) {
      if (!(sent.ok() && *sent.value) && onFailure) onFailure(text);
    };
  };
  if (web && in.member && in.wxMemberOn) {
    RunTask(receiver, [body = MemberOrderNoticeBody(in)] { return SendMemberOrderNotice(body); },
            report(kMemberNoticeFailed));
  }
  if (web && in.wxOrderOn) {
    RunTask(receiver, [body = WxOrderToPush(in)] { return PushWxOrder(body); }, report(kWxOrderNoticeFailed));
  }
  const std::vector<SaleSms> sms = PlanSaleSms(in);
  if (sms.empty()) return;
  // The SMS of a sale go one after the other in one task.
  RunTask(
      receiver,
      [sms, shopId = in.shopId, line = targets.sms, log = targets.smsLogPath, now = in.now] {
        QStringList failed;
        SmsGatewayLine none;
        for (const SaleSms& m : sms)
          if (!SendOneSaleSms(m, shopId, line ? *line : none, log, now)) failed << m.failureText;
        return failed;
      },
      [onFailure, sms](TaskResult<QStringList> failed) {
        if (!onFailure) return;
        if (!failed.ok()) {
          // The task ended early: no message of it counts as sent.
          for (const SaleSms& m : sms) onFailure(m.failureText);
          return;
        }
        for (const QString& f : *failed.value) onFailure(f);
      });
}

}  // namespace shop::till
