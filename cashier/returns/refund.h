#pragma once
// Returns at the till: the rows of the return window, from an earlier
// receipt or from a goods code, and the sale lines they become. A receipt's
// goods can come back only as far as they were sold and not yet taken back
// (by saved returns or by return lines already in the sale); a partial
// return refunds the amount paid per unit, and the one taking the last units
// takes what is left, so a line's returns add up to what was paid. The
// window itself writes nothing; the saving checks the same limit again.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cashier/sale/sale_edit.h"
#include "cashier/sale/sale_line.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

struct RefundRow {
  ReturnRow row;  // the texts the return line is made from (quantity and amount positive)
  std::string spec;
  std::string unit;
  bool ticked = false;
  // Receipt rows: what the receipt sold of the goods and what came back of it.
  std::string returnOf;  // "" for rows picked by code
  double sold = 0;
  Money paid;
  Money commission;
  Money cost;  // cost price x sold
  double returnedQty = 0;
  Money returnedAmount;
  Money returnedCommission;

  double quantity() const;
  Money amount() const;
  double returnable() const { return sold - returnedQty; }
};

struct ReceiptLookup {
  std::vector<RefundRow> rows;  // one per goods of the receipt that can still come back
  bool hadLines = false;        // the receipt has lines (maybe none returnable)
  std::string card_id;
  std::string sales_no;
  int64_t sales_id = 0;
  Money kafu;  // the stored-value part of the order
};

// The receipt's goods (lines whose goods are gone, card fees, recharges and
// lines of quantity 0 or below left out), less what `sale` already returns of them.
ReceiptLookup LookUpReceipt(db::Connection& conn, const std::string& orderNo, const Sale& sale);

// A receipt row's new quantity: refused (the message) when not a number
// above 0 or above what can still come back.
std::optional<QString> SetReceiptRowQuantity(RefundRow& row, const QString& text);

// The goods rows of a barcode, as the code tab looks them up.
struct CodeGoods {
  int64_t goods_id = 0;
  std::string barcode;
  std::string name;
  Money price;
  std::string spec;
  std::string unit;
  bool hidden = false;
};
std::vector<CodeGoods> GoodsForCode(db::Connection& conn, const std::string& barcode);

// A goods picked by code at `quantityText` x its price (1 when the quantity
// is not a number); none when the goods is gone.
std::optional<RefundRow> CodeRow(db::Connection& conn, int64_t goodsId, const QString& quantityText);
// The amount box of the code tab: quantity x unit price, "0.00".
Money CodeAmount(const QString& quantityText, Money unitPrice);

// The sale line of a ticked row: negative quantity, amount, cost and
// commission, the receipt's number beside it.
SaleLine ReturnLineOf(const RefundRow& row);

inline const QString kNoSuchReceipt = QStringLiteral("无此流水号，请重新输入");
inline const QString kNoSuchGoods = QStringLiteral("查无此商品。");
inline const QString kChooseGoods = QStringLiteral("请选择需要退货的商品。");
inline const QString kAboveSold = QStringLiteral("退货数量不能大于已售数量");
inline const QString kQuantityInvalid = QStringLiteral("请输入正确的退货数量");
inline const QString kAllReturned = QStringLiteral("此小票的商品已全部退货");
inline const QString kRefundMismatch =
    QStringLiteral("退款金额与退货商品金额总和不符，会导致统计结果不准确。");

}  // namespace shop::till
