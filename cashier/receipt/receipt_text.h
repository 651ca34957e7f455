#pragma once
// The receipt text: the shop's template with its bracketed placeholders
// filled from one settled sale. Pure: everything it needs comes in a
// ReceiptInput, so the settle, the reprint and the tests all get the same
// bytes. Values go in literally ("$1" or a backslash in a goods name prints as
// typed); widths count characters, not printer columns.
#include <QDateTime>
#include <QString>
#include <filesystem>
#include <vector>

#include "common/core/text/money.h"

namespace shop::till {

// One sale line as the receipt shows it (texts as the sale list holds them).
struct ReceiptLine {
  QString name;
  QString quantity;
  QString price;     // unit price, "0.00"
  QString subtotal;  // line amount, "0.00"; exactly "0.00" prints as a gift
};

struct ReceiptInput {
  std::vector<ReceiptLine> lines;
  QString totalText;   // the sale-total box (ysje)
  QString dueText;     // the amount-due box (ssje)
  Money stored;        // stored-value part of the payment (kzf)
  Money other;         // other-means part (yl)
  Money cash;          // cash handed over (xj)
  QString changeText;  // the change box, read back as money (zl)
  QString salesName;   // salesperson of the sale; empty when none (xsy)
  // Member fields; empty / zero for a sale without member.
  QString cardNo;              // hykh
  QString cardClass;           // lx
  double salePoints = 0;       // points earned by this sale (bcjf)
  double availablePoints = 0;  // addup - exchange as read with the card
  Money balance;               // balance as read with the card
  QString CurrentUser;
  QString OrderNo;
  QDateTime now;
  QString PrintTitle;
  QString WelcomeText;
  QString extraText;  // 小票自定义.txt, every line followed by CR LF
  bool bigtitle = false;
  int bianju = 3;
};

// The till's built-in template (20 lines) and the template window's starting
// text (21 lines), each line followed by CR LF.
QString BuiltInReceiptTemplate();
QString EditorReceiptTemplate();

// The goods lines of the sale for one goods block ("[spmc]" up to the nearest
// "[spje]", plus CR LF): one filled copy per line, the result trimmed at both
// ends. quantityWidth is 3 on receipts, 4 in the template preview.
QString ExpandGoodsLines(const QString& block, const std::vector<ReceiptLine>& lines, int quantityWidth = 3);

// The text of the receipt (without the drawer and cut lines): the goods
// blocks, the placeholders in their order, `bianju` line ends, the title last.
QString BuildReceiptText(const QString& templateText, const ReceiptInput& in);

// The template window's preview with its sample values. extraText is the
// extra text file's lines joined with nothing between them.
struct ReceiptPreviewInput {
  QString CurrentUser;
  QDateTime now;
  QString PrintTitle;
  QString WelcomeText;
  QString extraText;
};
QString BuildReceiptPreview(const QString& templateText, const ReceiptPreviewInput& in);

// Blanks and control characters (up to U+0020) off both ends.
QString TrimControls(const QString& s);

// The ordinary title: (32 - length) div 2 blanks, then the title.
QString CenteredTitle(const QString& title, int width = 32);

// output.txt: the drawer line, the receipt text, one empty line, the cut line,
// written atomically. False when it could not be written (the old file stays).
[[nodiscard]] bool WriteReceiptFile(const std::filesystem::path& path, const QString& receiptText);

// The file names of the program folder.
inline constexpr char kReceiptFileName[] = "output.txt";
inline constexpr char kReceiptTemplateFileName[] = "打印模板.txt";
inline constexpr char kReceiptExtraFileName[] = "小票自定义.txt";

}  // namespace shop::till
