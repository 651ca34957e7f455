#pragma once
// Starts the notices of one saved sale on the task pool, each with its own
// copy of the values. A notice is sent once; one that fails puts its line in
// the status line through onFailure (on the UI thread, while receiver lives).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "cashier/notices/sale_notices.h"

namespace shop::till {

struct SaleNoticeTargets {
  std::shared_ptr<SmsGatewayLine> sms;  // the till's gateway
  QString smsLogPath;                   // AppPath + dxinfo.txt
};

void StartSaleNotices(QObject* receiver, const SaleNoticeInput& in, const SaleNoticeTargets& targets,
                      std::function<void(const QString&)> onFailure);

// The three parts of it, each started on its own (the settle runs them as
// separate steps): the member's purchase notice (online, a member, "微信会员"),
// the shop's WeChat order notice ("微信订单"), and the SMS of the sale.
void StartMemberOrderNotice(QObject* receiver, const SaleNoticeInput& in,
                            std::function<void(const QString&)> onFailure);
void StartWxOrderNotice(QObject* receiver, const SaleNoticeInput& in,
                        std::function<void(const QString&)> onFailure);
void StartSaleSms(QObject* receiver, const SaleNoticeInput& in, const SaleNoticeTargets& targets,
                  std::function<void(const QString&)> onFailure);

}  // namespace shop::till
