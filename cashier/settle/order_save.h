#pragma once
// A settled sale becomes one order: the header, its lines, the member's gift
// and count-card uses, and the member's and salesperson's running totals, all
// in one transaction. BuildOrder decides every value; SaveOrder only writes.
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cashier/sale/pricing.h"
#include "cashier/sale/sale_line.h"
#include "cashier/sale/till_settings.h"
#include "common/core/db/busy_retry.h"
#include "common/core/text/money.h"
#include "common/core/user_error.h"

namespace shop::till {

// The other means and the order column each one fills.
inline constexpr const char* kModeBankCard = "银联支付";
inline constexpr const char* kModeWeChatPay = "微信支付";
inline constexpr const char* kModeAlipay = "支付宝支付";
inline constexpr const char* kModeWeChatTransfer = "微信转账";
inline constexpr const char* kModeAlipayTransfer = "支付宝转账";

inline constexpr const char* kStoredAboveBalance = "卡付不能大于卡余额";
inline constexpr const char* kUsesAboveCount = "次卡剩余次数不足";
inline constexpr const char* kNoModeChosen = "请先选择支付方式";
inline constexpr const char* kMemberNotFound = "找不到该会员资料，请重新读卡";
inline constexpr const char* kMemberNotUnique = "该卡号有多条会员资料，请重新读卡";
inline constexpr const char* kSalesPersonGone = "找不到该销售人员，请重新选择";
inline constexpr const char* kReturnAboveSold = "退货数量不能大于已售数量";
inline constexpr const char* kStoredNegative = "卡付金额不能为负数";
inline constexpr const char* kStoredBackAboveRefund = "退回卡内金额不能大于退款金额";
inline constexpr const char* kStoredBackAboveOrder = "退回卡内金额不能大于原单卡付金额";
inline constexpr const char* kUsesNegative = "次卡消费次数不能为负数";
inline constexpr const char* kStoredAboveDue = "卡付不能大于应收金额";
inline constexpr const char* kStoredAndOtherAboveDue = "卡付与其他付款合计不能大于应收金额";
inline constexpr const char* kStoredOnRefund = "退款时卡付金额不能大于0";
inline constexpr const char* kPointsBackAboveEarned = "退货扣减的积分不能大于原单所得积分";

// A sale the order cannot be saved from, or a guard that refused it inside the
// transaction. The text is for the cashier; nothing has been written.
class OrderError : public UserRefusal {
 public:
  using UserRefusal::UserRefusal;
  OrderError(const char* text, Money balance) : UserRefusal(text), balanceNow(balance) {}
  // A stored-value part above the card's balance as it is now (the back
  // office or another till changed it): that balance, for the cashier.
  std::optional<Money> balanceNow;
};

struct OrderMember {
  std::string card_id;
  // The member row the card was applied from. A held sale recalled without
  // one takes the single row of card_id.
  std::optional<int64_t> rowid;
  double points = 0;      // jf_addup: points of this sale
  std::string rateText;   // the rate box as shown
  int64_t countUses = 0;  // count-card uses the sale takes (0: none)
};

// The sale as the settle hands it over.
struct OrderInput {
  std::vector<SaleLine> lines;
  Money due;         // the amount-due box
  Money other;       // the other-means box
  std::string mode;  // Label14
  Money stored;      // the stored-value box
  std::optional<OrderMember> member;
  int64_t salesId = -1;  // -1 or 0: none
  std::string user;      // the logged-in user
  QDateTime time;        // the Clock's local time of the settle
};

struct OrderHeader {
  std::string card_id;
  Money total_cost;
  Money total_money;
  std::string seller;
  int64_t sales_id = -1;
  std::string order_date;  // "yyyy-MM-dd hh:mm:ss"
  Money yinlian, weixin, zhifb, wxtransfer, alitransfer;
  Money cash;
  Money ticheng;
};

struct OrderDetailRow {
  std::string barcode;
  double amount = 0;  // the quantity
  Money subtotal;
  int64_t goods_id = 0;
  Money ticheng;          // signed like the quantity
  std::string return_of;  // a return line's receipt number; "" writes NULL
  double jifen = 0;       // the points the line gave the card (a return: minus what it took back)
};

struct MemberDetailRow {
  int64_t goods_id = 0;
  double sold = 0;  // gift units
};

struct MemberUpdate {
  std::string card_id;
  std::optional<int64_t> rowid;
  double addup = 0;
  std::optional<int64_t> discount;  // only a whole rate 1-100 is written back
  Money stored;                     // taken off the balance
  int64_t countUses = 0;
};

struct SalesUpdate {
  int64_t sales_id = 0;
  Money amount;
  Money ticheng;
};

struct BuiltOrder {
  OrderHeader header;
  // A negative stored-value part goes back onto the card: the receipts it
  // may come from (those the return lines name). Empty otherwise.
  std::vector<std::string> storedBackOf;
  std::vector<OrderDetailRow> details;
  std::vector<MemberDetailRow> gifts;  // member_detail rows
  std::string soldtime;                // "yyyy-MM-dd" of the gift rows
  std::optional<MemberUpdate> member;
  std::optional<SalesUpdate> sales;
  double quantityTotal = 0;
};

// The column a mode text fills; empty for no known mode.
std::string ModeColumn(const std::string& mode);
// A line's commission with the sign of its quantity.
Money SignedLineCommission(const SaleLine& line);

// The receipts the sale's return lines come from, each once, in line order.
std::vector<std::string> ReturnedReceipts(const std::vector<SaleLine>& lines);

// What a return may put back onto the card `card_id`: the stored-value parts
// of the receipts that card paid, less what returns already saved of those
// receipts put back onto a card. 0 for no receipt (a return by code).
Money StoredBackRoom(db::Connection& conn, const std::vector<std::string>& receipts,
                     const std::string& card_id);
// The stored-value part a refund of `due` (below 0) proposes: minus the
// smaller of the room and the refund. 0 when nothing is refunded.
Money StoredBackProposal(Money room, Money due);

// What the card may pay: on a sale no more than the amount due less the
// other means (stored value never comes back as change), on a refund nothing
// off the card. The refusal's text, or none. A negative part (onto the card)
// is BuildOrder's and the save's to check against the receipts.
std::optional<const char*> StoredPartRefusal(Money stored, Money due, Money other);
// What the stored-value box proposes: on a sale the amount due less the other
// means, at most the balance; on a refund StoredBackProposal of `backRoom`.
Money StoredPartProposal(Money due, Money other, Money balance, Money backRoom);

// What the receipts gave the card `card_id`, per goods, and what saved
// returns of them took back (ComputeSalePoints reads it). A receipt of
// another card, or of none, gave it nothing. A line saved before lines kept
// their points is taken at the goods' rate now and the factor of the sale's
// day (its birthday doubling is not known); a return saved before, at its
// share of that.
ReceiptEarnings ReadReceiptEarnings(db::Connection& conn, const std::vector<std::string>& receipts,
                                    const std::string& card_id, const TillSettings& settings);
// The sale's points at the settle: ComputeSalePoints with what the receipts
// of its return lines gave its card.
double ComputeSettlePoints(db::Connection& conn, Sale& sale, const TillSettings& settings,
                           const QDate& today);

// Throws OrderError for an other-means amount without a mode, for stored
// value without a member and for a part StoredPartRefusal refuses. A negative stored-value part is taken only
// for a member's return of a receipt, and only up to the refund (-due); the save checks it against the
// receipts.
BuiltOrder BuildOrder(const OrderInput& in);

struct SavedOrder {
  std::string orderNo;  // the number stored
  int64_t rowid = 0;    // of the orderlist row
  double quantityTotal = 0;
  std::string orderDate;
};

// One transaction: the number taken inside it (moving on one second while it
// is taken), every row and update, the guards on balance, uses and the one
// member row, for return lines that no more comes back than was sold and no
// more points than the receipt gave, and the stored part again. A
// negative count of uses, or a negative stored-value part other than a
// return's, is refused before anything is written; a return's is held to
// StoredBackRoom, read inside the transaction. A file busy with another program's write is waited for and the
// whole save tried again (retry). Throws OrderError (a guard refused) or
// db::DbError; either way nothing of the order remains.
SavedOrder SaveOrder(db::Connection& conn, const BuiltOrder& order, const QDateTime& localTime,
                     const db::BusyRetry& retry = {});

// What the cashier is told when the database refused the save: our own words
// for the kind of failure (busy, disk full ...); the engine's text goes to the log.
std::string OrderSaveErrorText(const db::DbError& e);

}  // namespace shop::till
