/*
 * Fills a receipt template's bracketed placeholders, with every replacement going through
 * ReplaceLiteral so values are inserted untouched. BuildReceiptText first expands the first goods
 * block into one filled copy per sale line and puts that expansion in place of every goods block.
 * It then replaces the fixed placeholders in WithValues' order, appends bianju CR LF pairs, and
 * fills the title last. The preview takes the same path with two sample lines and fixed sample
 * values, but fills the title before the other values.
 */
#include "cashier/receipt/receipt_text.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>

#include "common/core/text/numbers.h"
#include "common/core/text/receipt_file.h"

namespace shop::till {
namespace {

// White space that a placeholder swallows: blank, tab, CR, LF, form feed.
constexpr char kWs[] = "[ \\t\\r\\n\\f]*";

// A resource that cannot be opened gives an empty template, not an error.
QString ReadResource(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QRegularExpression Pattern(const QString& regex) { return QRegularExpression(regex); }

// Every match replaced by the value as it is: no group references, no escapes.
QString ReplaceLiteral(const QString& text, const QRegularExpression& re, const QString& value) {
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // Copies the text between the previous match and this one; last then skips past the match. For
    // example, "a[x]b[x]" with the value "7" becomes "a7b7".
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += value;
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

QString ReplaceWord(const QString& text, const QString& word, const QString& value) {
  return ReplaceLiteral(text, Pattern(QRegularExpression::escape(word)), value);
}
// The word with all white space after it.
QString ReplaceWordAndSpace(const QString& text, const QString& word, const QString& value) {
  // Example: "[syy] \t\r\nY" with the value "X" becomes "XY", so a placeholder followed by a line
  // break pulls the next line up onto its own.
  return ReplaceLiteral(text, Pattern(QRegularExpression::escape(word) + kWs), value);
}

// leftJustified and rightJustified only pad: a value longer than the width stays whole and pushes
// what follows to the right.
QString Left(const QString& v, int width) { return v.leftJustified(width, QLatin1Char(' ')); }
QString Right(const QString& v, int width) { return v.rightJustified(width, QLatin1Char(' ')); }

// A zero or negative count gives no blanks, so a title longer than its width gets no indent.
QString Blanks(int n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

QString MoneyStr(Money m) { return QString::fromStdString(MoneyText(m)); }

// Truncates toward zero, and NaN or infinity becomes 0. For example, 12.9 gives 12 and -3.7 gives
// -3.
int64_t Whole(double v) { return std::isfinite(v) ? static_cast<int64_t>(std::trunc(v)) : 0; }

const QRegularExpression& GoodsBlock() {
  // The lazy match stops at the nearest "[spje]" after "[spmc]", across line breaks.
  static const QRegularExpression re(QStringLiteral("\\[spmc\\][\\s\\S]*?\\[spje\\]"));
  return re;
}

QString TitlePattern() {
  // Any white space before the title placeholder, including line breaks, is replaced together with
  // it.
  return QString::fromLatin1(kWs) + QRegularExpression::escape(QStringLiteral("[小票标题]"));
}

QString WithGoods(const QString& text, const std::vector<ReceiptLine>& lines, int quantityWidth) {
  const QRegularExpressionMatch m = GoodsBlock().match(text);
  if (!m.hasMatch()) return text;
  // CR LF is added so that each filled copy of the block ends its own line.
  const QString goods = ExpandGoodsLines(m.captured(0) + QStringLiteral("\r\n"), lines, quantityWidth);
  return ReplaceLiteral(text, GoodsBlock(), goods);
}

QString BigTitle(const QString& title) {
  // Wraps the title in fixed control sequences. The indent is (16 - length) div 2 blanks, so an
  // 8-character title gets 4.
  const QChar fs(0x1C);
  return QString(fs) + QStringLiteral("&\r\n") + fs + QStringLiteral("!") + QChar(0x0C) +
         QStringLiteral("\r\n") + Blanks((16 - static_cast<int>(title.size())) / 2) + title +
         QStringLiteral("\r\n") + fs + QStringLiteral("!") + QChar(0);
}

// The placeholders between the goods and the title, in their order.
struct Values {
  QString syy, dl, rq, sj, ysje, ssje, kzf, yl, xj, zl, xsy, hykh, lx, bcjf, kdjf, kye, welcome, extra;
};

// Order matters: a value that itself contains a later placeholder is filled again. For example, a
// CurrentUser containing "[dl]" would get the order number.
QString WithValues(QString t, const Values& v) {
  t = ReplaceWordAndSpace(t, QStringLiteral("[syy]"), v.syy);
  t = ReplaceWord(t, QStringLiteral("[dl]"), v.dl);
  t = ReplaceWordAndSpace(t, QStringLiteral("[rq]"), v.rq);
  t = ReplaceWord(t, QStringLiteral("[sj]"), v.sj);
  t = ReplaceWord(t, QStringLiteral("[ysje]"), v.ysje);
  t = ReplaceWord(t, QStringLiteral("[ssje]"), v.ssje);
  t = ReplaceWord(t, QStringLiteral("[kzf]"), v.kzf);
  t = ReplaceWord(t, QStringLiteral("[yl]"), v.yl);
  t = ReplaceWord(t, QStringLiteral("[xj]"), v.xj);
  t = ReplaceWord(t, QStringLiteral("[zl]"), v.zl);
  t = ReplaceWord(t, QStringLiteral("[xsy]"), v.xsy);
  t = ReplaceWord(t, QStringLiteral("[hykh]"), v.hykh);
  t = ReplaceWord(t, QStringLiteral("[lx]"), v.lx);
  t = ReplaceWord(t, QStringLiteral("[bcjf]"), v.bcjf);
  t = ReplaceWord(t, QStringLiteral("[kdjf]"), v.kdjf);
  t = ReplaceWord(t, QStringLiteral("[kye]"), v.kye);
  t = ReplaceWord(t, QStringLiteral("[底部欢迎词]"), v.welcome);
  t = ReplaceWord(t, QStringLiteral("[附加文本]"), v.extra);
  return t;
}

// The welcome text is centred in 32 characters, so a 10-character text gets 11 blanks.
QString CenteredWelcome(const QString& w) { return Blanks((32 - static_cast<int>(w.size())) / 2) + w; }

}  // namespace

// All characters up to U+0020, CR and LF included, are stripped; a string made only of them
// becomes empty.
QString TrimControls(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

QString BuiltInReceiptTemplate() {
  return ReadResource(QStringLiteral(":/receipt/till_receipt_template.txt"));
}
QString EditorReceiptTemplate() {
  return ReadResource(QStringLiteral(":/receipt/editor_receipt_template.txt"));
}

QString CenteredTitle(const QString& title, int width) {
  return Blanks((width - static_cast<int>(title.size())) / 2) + title;
}

QString ExpandGoodsLines(const QString& block, const std::vector<ReceiptLine>& lines, int quantityWidth) {
  // firstBreak is the index of the first CR or LF, or the block length when there is none. The
  // quantity test below looks only at that first line.
  qsizetype firstBreak = block.size();
  for (qsizetype i = 0; i < block.size(); ++i) {
    if (block.at(i) == QLatin1Char('\r') || block.at(i) == QLatin1Char('\n')) {
      firstBreak = i;
      break;
    }
  }
  // With the quantity on the name's line, names are filled to the quantity's
  // column so that it stays put.
  const bool quantityOnNameLine = block.left(firstBreak).contains(QLatin1String("spsl"));
  // This is the column distance from "[spmc]" to "[spsl]". For example, "[spmc]    [spsl]" gives
  // 10, so "Tea" is padded to 10 and the blanks after "[spmc]" are swallowed, leaving the quantity
  // at column 10.
  const int nameWidth =
      static_cast<int>(block.indexOf(QLatin1String("[spsl]")) - block.indexOf(QLatin1String("[spmc]")));
  QString out;
  for (const ReceiptLine& line : lines) {
    QString copy = block;
    if (quantityOnNameLine)
      copy = ReplaceWordAndSpace(copy, QStringLiteral("[spmc]"), Left(line.name, nameWidth));
    else
      copy = ReplaceWord(copy, QStringLiteral("[spmc]"), line.name);
    copy = ReplaceWord(copy, QStringLiteral("[spsl]"), Right(line.quantity, quantityWidth));
    copy = ReplaceWord(copy, QStringLiteral("[spdj]"), Right(line.price, 7));
    // Only the exact text "0.00" counts as a gift; "0" or "0.000" prints as it stands.
    const bool gift = line.subtotal == QLatin1String("0.00");
    copy =
        ReplaceWord(copy, QStringLiteral("[spje]"), Right(gift ? QStringLiteral("*赠") : line.subtotal, 7));
    out += copy;
  }
  return TrimControls(out);
}

QString BuildReceiptText(const QString& templateText, const ReceiptInput& in) {
  QString t = WithGoods(templateText, in.lines, 3);
  Values v;
  v.syy = Left(in.CurrentUser, 6);
  v.dl = in.OrderNo;
  v.rq = Left(in.now.toString(QStringLiteral("yyyy-MM-dd")), 10);
  v.sj = in.now.toString(QStringLiteral("hh:mm:ss"));
  v.ysje = Left(in.totalText, 10);
  v.ssje = Left(in.dueText, 10);
  v.kzf = Left(MoneyStr(in.stored), 10);
  v.yl = Left(MoneyStr(in.other), 10);
  v.xj = Left(MoneyStr(in.cash), 10);
  // The change box text is parsed and then formatted again by MoneyText, so it prints in the same
  // money format as the other amounts.
  v.zl = Left(MoneyStr(ParseMoneyValue(in.changeText.toStdString())), 10);
  v.xsy = Left(in.salesName, 10);
  v.hykh = Left(in.cardNo, 8);
  v.lx = Left(in.cardClass, 8);
  // Points are truncated separately before adding: 12.7 earned and 100.9 available give bcjf 12
  // and kdjf 112.
  const int64_t points = Whole(in.salePoints);
  v.bcjf = Left(QString::number(points), 5);
  v.kdjf = Left(QString::number(points + Whole(in.availablePoints)), 7);
  // kye is the card balance minus the stored-value part: a balance of 50.00 with 20.00 paid stored
  // gives 30.00.
  v.kye = Left(MoneyStr(in.balance - in.stored), 5);
  v.welcome = CenteredWelcome(in.WelcomeText);
  v.extra = in.extraText;
  t = WithValues(t, v);
  // A bianju of zero or less adds no line ends.
  for (int i = 0; i < in.bianju; ++i) t += QStringLiteral("\r\n");
  const QString title = in.bigtitle ? BigTitle(in.PrintTitle) : CenteredTitle(in.PrintTitle);
  return ReplaceLiteral(t, Pattern(TitlePattern()), title);
}

QString BuildReceiptPreview(const QString& templateText, const ReceiptPreviewInput& in) {
  static const std::vector<ReceiptLine> kSample = {
      {QStringLiteral("商品示例"), QStringLiteral("1"), QStringLiteral("15.00"), QStringLiteral("15.00")},
      {QStringLiteral("商品示例2"), QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("10.00")},
  };
  // The preview uses a quantity width of 4, and it fills the title before the other values, unlike
  // BuildReceiptText.
  QString t = WithGoods(templateText, kSample, 4);
  t = ReplaceLiteral(t, Pattern(TitlePattern()), CenteredTitle(in.PrintTitle));
  Values v;
  v.syy = Left(in.CurrentUser, 6);
  v.dl = in.now.toString(QStringLiteral("yyMMddhhmmss"));
  v.rq = Left(in.now.toString(QStringLiteral("yyyy-MM-dd")), 11);
  v.sj = in.now.toString(QStringLiteral("hh:mm:ss"));
  v.ysje = v.ssje = Left(QStringLiteral("25.00"), 10);
  v.kzf = v.yl = v.xsy = Blanks(10);
  v.xj = Left(QStringLiteral("30.00"), 10);
  v.zl = Left(QStringLiteral("5.00"), 10);
  v.hykh = Left(QStringLiteral("0001"), 8);
  v.lx = Blanks(8);
  v.bcjf = Left(QStringLiteral("25"), 5);
  v.kdjf = Left(QStringLiteral("350"), 7);
  v.kye = Left(QStringLiteral("0"), 5);
  v.welcome = CenteredWelcome(in.WelcomeText);
  v.extra = in.extraText;
  return WithValues(t, v);
}

bool WriteReceiptFile(const std::filesystem::path& path, const QString& receiptText) {
  return WriteReceiptBytes(path, ReceiptFileBytes(receiptText.toStdString()));
}

}  // namespace shop::till
