#pragma once
// Stored-value recharge of the back office: the card look-up, the history,
// the booking (member totals, recharge_his, and the recharge order on the
// built-in "cz" row in one transaction) and the two notices to the web API.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "common/core/db/busy_retry.h"
#include "common/core/db/connection.h"
#include "common/core/db/row_source.h"
#include "common/core/text/money.h"

namespace shop::bo {

struct RechargeCard {
  int64_t rowid = 0;
  QString card_id;
  QString name;
  Money totalrecharge;
  Money balance;
};

// The card whose number is exactly the text (no trimming, no change of case):
// the row prefer when it has that number (one of two rows of one number),
// else the first.
std::optional<RechargeCard> FindRechargeCard(db::Connection& conn, const QString& text,
                                             std::optional<int64_t> prefer = std::nullopt);

// "姓名：" name "  累计充值：￥" total "  余额：￥" balance.
QString RechargeInfoLine(const RechargeCard& card);

// The card's recharges, newest day first, the later row first within a day.
ui::RowSource RechargeHistory(const QString& cardId);

// The least a recharge books.
inline constexpr Money kMinRecharge = Money::FromUnits(100);  // 0.01
// The amount box: a decimal of at least 0.01 within the money limit.
std::optional<Money> ParseRechargeAmount(const QString& text);

struct [[nodiscard]] RechargeResult {
  bool ok = false;
  QString message;      // why nothing was stored
  RechargeCard card;    // the card's values after the recharge
  std::string orderId;  // the recharge order
};

// Books amount on the member row rowid: the sums accumulate in the statement
// and are read back inside the same transaction. The order number is taken
// there too; dates come from now (local time). Less than 0.01 is refused; a
// busy file is waited for and the booking tried again as a whole.
RechargeResult BookRecharge(db::Connection& conn, int64_t rowid, Money amount, const QString& remark,
                            const QString& user, const QDateTime& now, const db::BusyRetry& retry = {});

// "本次充值：￥…" a line break "卡余额为：￥…".
QString RechargeDoneText(Money amount, Money balance);

// ---- the notices ----

struct RechargeNotice {
  std::string shopId;
  std::string shopName;
  std::string cardId;
  std::string remark;
  std::string user;
  Money amount;
  Money balance;  // after the recharge
};

inline constexpr const char* kRechargeRecordPath = "/common/member/add_member_recharge";
inline constexpr const char* kWxRechargePath = "/wx/member/recharge";

std::string RechargeRecordBody(const RechargeNotice& n);
std::string WxRechargeBody(const RechargeNotice& n);
// Both requests, one after the other, on the task pool; the replies are not
// read and a failure changes nothing.
void PostRechargeNotice(RechargeNotice notice);

inline const QString kCardNotFound = QStringLiteral("未找到此会员卡");
inline const QString kBadRechargeAmount = QStringLiteral("数额填写不正确，请返回");

}  // namespace shop::bo
