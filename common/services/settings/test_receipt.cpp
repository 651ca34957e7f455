/*
 * Builds the bytes of a fixed test receipt: sixteen text lines laid out for 32 columns, each
 * passed through ReceiptTextBytes with its CRLF, then the drawer bytes and a line end appended
 * unchanged.
 */
#include "common/services/settings/test_receipt.h"

#include <QStringList>

#include "common/core/text/receipt_file.h"

namespace shop::bo {

std::string TestReceiptBytes(const QString& currentUser, const QDateTime& now) {
  const QString title = QStringLiteral("购物清单");
  const QString dashes(32, u'-');
  // The title is centred by padding, (32 - 4) / 2 giving 14 spaces. leftJustified pads the cashier
  // to 9 characters without cutting a longer name, and pads "86.00" to 12.
  const QStringList lines = {
      QString((32 - title.size()) / 2, u' ') + title,
      dashes,
      QStringLiteral("收银员:") + currentUser.leftJustified(9, u' ') + QStringLiteral("单号:90101093012"),
      QStringLiteral("日期:") + now.date().toString(QStringLiteral("yyyy-MM-dd")) +
          QStringLiteral("    时间:") + now.time().toString(QStringLiteral("hh:mm:ss")),
      dashes,
      QStringLiteral("商品名称     数量   单价    金额"),
      QStringLiteral("测试打印"),
      QStringLiteral("               1   66.00   66.00"),
      QStringLiteral("测试打印2"),
      QStringLiteral("               2   10.00   20.00"),
      dashes,
      QStringLiteral("应收:") + QStringLiteral("86.00").leftJustified(12, u' ') +
          QStringLiteral("实收:86.00"),
      QStringLiteral("现金100.00"),
      QStringLiteral("找零:14.00"),
      QStringLiteral("销售:"),
      QStringLiteral(" "),
  };
  std::string out;
  for (const QString& line : lines) out += ReceiptTextBytes((line + QStringLiteral("\r\n")).toStdString());
  // The drawer line goes out as bytes, never through the code page.
  out += kReceiptDrawerBytes;
  out += kReceiptLineEnd;
  return out;
}

}  // namespace shop::bo
