/*
 * Starts the after-sale messages as background tasks through RunTask: the member order notice, the
 * WeChat order push and the sale's SMS. Each starter checks its own switches and returns without
 * starting a task when they are off. The request data is captured when the task lambda is created,
 * so the task does not read the input afterwards. Failures reach onFailure as fixed texts, one per
 * failed send.
 */
#include "cashier/notices/notice_runner.h"

#include "common/core/background.h"

namespace shop::till {
namespace {

// The web notices need both the online flag and a shop id, but the SMS starter does not check
// this.
bool WebOn(const SaleNoticeInput& in) { return in.online && !in.shopId.isEmpty(); }

// A task that failed (the log says why) sent nothing either.
std::function<void(TaskResult<bool>)> Report(std::function<void(const QString&)> onFailure,
                                             const QString& text) {
  return [onFailure = std::move(onFailure), text](TaskResult<bool> sent) {
    // The text is reported when the task failed or returned false. An empty onFailure reports
    // nothing.
    if (!(sent.ok() && *sent.value) && onFailure) onFailure(text);
  };
}

}  // namespace

void StartMemberOrderNotice(QObject* receiver, const SaleNoticeInput& in,
                            std::function<void(const QString&)> onFailure) {
  // The member notice also needs a member on the sale and the WeChat member switch on.
  if (!(WebOn(in) && in.member && in.wxMemberOn)) return;
  RunTask(
      receiver, [body = MemberOrderNoticeBody(in)] { return SendMemberOrderNotice(body); },
      Report(std::move(onFailure), kMemberNoticeFailed));
}

void StartWxOrderNotice(QObject* receiver, const SaleNoticeInput& in,
                        std::function<void(const QString&)> onFailure) {
  if (!(WebOn(in) && in.wxOrderOn)) return;
  RunTask(
      receiver, [body = WxOrderToPush(in)] { return PushWxOrder(body); },
      Report(std::move(onFailure), kWxOrderNoticeFailed));
}

void StartSaleSms(QObject* receiver, const SaleNoticeInput& in, const SaleNoticeTargets& targets,
                  std::function<void(const QString&)> onFailure) {
  const std::vector<SaleSms> sms = PlanSaleSms(in);
  // PlanSaleSms decides which messages the sale needs, and an empty plan starts no task.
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
        // Otherwise only the messages whose send returned false are reported.
        for (const QString& f : *failed.value) onFailure(f);
      });
}

void StartSaleNotices(QObject* receiver, const SaleNoticeInput& in, const SaleNoticeTargets& targets,
                      std::function<void(const QString&)> onFailure) {
  // onFailure is copied into the first two starters and moved only into the last, so it is still
  // set for the first two.
  StartMemberOrderNotice(receiver, in, onFailure);
  StartWxOrderNotice(receiver, in, onFailure);
  StartSaleSms(receiver, in, targets, std::move(onFailure));
}

}  // namespace shop::till
