#pragma once
// What a saved sale hands to its receipt and its notices: the values are
// taken from the sale once, right after the commit, so the receipt and the
// notices see the stored order number and the member as the sale had it,
// whatever the till does next.
#include <QDateTime>
#include <QString>

#include "cashier/notices/qr_pictures.h"
#include "cashier/notices/sale_notices.h"
#include "cashier/receipt/receipt_text.h"
#include "cashier/sale/sale_line.h"

namespace shop::till {

// The till's side of a settled sale besides the Sale itself.
struct SettledSaleContext {
  QString orderNo;  // the number the saving stored
  QDateTime now;
  QString user;       // CurrentUser
  QString salesName;  // the sale's salesperson, empty when none
  QString printTitle;
  QString welcomeText;
  QString extraText;  // 小票自定义.txt as read at start
  bool bigtitle = false;
  int bianju = 3;
};

ReceiptInput ReceiptInputOfSale(const Sale& sale, const SettledSaleContext& ctx);

// The notice values of the sale (the figures read after the commit are
// filled by ReadNoticeFigures).
SaleNoticeInput NoticeInputOfSale(const Sale& sale, const SettledSaleContext& ctx);

}  // namespace shop::till
