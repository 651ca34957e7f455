// The receipt text's rules, checked line by line (the golden cases hold the
// whole files).
#include "cashier/receipt/receipt_text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "common/core/text/receipt_file.h"
#include "tests/support/core/temp_shop.h"
#include "tests/till/receipt/golden_files.h"

namespace shop::till::test {
namespace {

// Splits on CR LF, so a text that ends in CR LF gives one empty entry at the end; twenty receipt
// lines therefore come back as 21 entries.
QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

// One cola line, 2 at 3.00 for 6.00, paid with 10 cash for 4.00 change. The time is fixed, so the
// date, time and title fields come out the same on every run.
ReceiptInput ReceiptSale() {
  ReceiptInput in;
  in.lines = {{QStringLiteral("可乐"), QStringLiteral("2"), QStringLiteral("3.00"), QStringLiteral("6.00")}};
  in.totalText = in.dueText = QStringLiteral("6.00");
  in.cash = Money::FromYuan(10);
  in.changeText = QStringLiteral("4.00");
  in.CurrentUser = QStringLiteral("小王");
  in.OrderNo = QStringLiteral("24050110203");
  in.now = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
  in.PrintTitle = QStringLiteral("好运来");
  in.WelcomeText = QStringLiteral("谢谢");
  return in;
}

TEST(ReceiptTemplates, BuiltInHasTwentyLinesWithTheirBlanks) {
  const QStringList l = Lines(BuiltInReceiptTemplate());
  ASSERT_EQ(l.size(), 21);  // 20 lines, each followed by CR LF
  EXPECT_EQ(l[20], "");
  EXPECT_EQ(l[0], QString(10, ' ') + "[小票标题]");
  EXPECT_EQ(l[1], QString(32, '-'));
  EXPECT_EQ(l[2], "收银员:[syy]    单号:[dl]");
  EXPECT_EQ(l[3], "日期:[rq]       时间:[sj]");
  EXPECT_EQ(l[5], "商品名称     数量   单价    金额");
  EXPECT_EQ(l[6], "[spmc]" + QString(28, ' '));
  EXPECT_EQ(l[7], "  ");
  EXPECT_EQ(l[8], QString(13, ' ') + "[spsl]   [spdj]  [spje]");
  EXPECT_EQ(l[15], "会员:[hykh]会员类型:[lx]");
  EXPECT_EQ(l[17], " ");
  EXPECT_EQ(l[18], QString(10, ' ') + "[底部欢迎词]");
  EXPECT_EQ(l[19], "[附加文本]");
}

// In the editor text the goods block is one column narrower: 27 spaces after [spmc] and 12 before
// [spsl], against 28 and 13. It also has a 卡付 line at 11 and 银联 at 12. From 13 on, each editor
// line equals the built-in line one index earlier, so it has 21 lines where the built-in has 20.
TEST(ReceiptTemplates, EditorTextDiffersInTheGoodsBlockAndTheBankCardLine) {
  const QStringList t = Lines(BuiltInReceiptTemplate());
  const QStringList e = Lines(EditorReceiptTemplate());
  ASSERT_EQ(e.size(), 22);
  EXPECT_EQ(e[6], "[spmc]" + QString(27, ' '));
  EXPECT_EQ(e[7], "   ");
  EXPECT_EQ(e[8], QString(12, ' ') + "[spsl]   [spdj]  [spje]");
  EXPECT_EQ(e[11], "卡付:[kzf]");
  EXPECT_EQ(e[12], "银联:[yl]");
  EXPECT_EQ(e[13], "现金:[xj]");
  for (int i : {0, 1, 2, 3, 4, 5, 9, 10}) EXPECT_EQ(e[i], t[i]) << i;
  for (int i = 13; i < 22; ++i) EXPECT_EQ(e[i], t[i - 1]) << i;
}

// name labels a failing row, block is the goods block template, line is the single goods line
// expanded into it, and expected is the whole result.
struct GoodsCase {
  const char* name;
  QString block;
  ReceiptLine line;
  QString expected;
};

// Traced numbers: [spje] becomes 6.00 right-aligned in seven, "   6.00", and [spsl] becomes "  2"
// in three. When [spsl] shares the name's line, 可乐 gains four spaces to six characters, the length
// of "[spmc]"; the seven-character long name gains none. The closing CR LF of the block is not in
// any result.
TEST(ExpandGoodsLines, Table) {
  const ReceiptLine cola{QStringLiteral("可乐"), QStringLiteral("2"), QStringLiteral("3.00"),
                         QStringLiteral("6.00")};
  const ReceiptLine gift{QStringLiteral("毛巾"), QStringLiteral("1"), QStringLiteral("5.00"),
                         QStringLiteral("0.00")};
  const std::vector<GoodsCase> cases = {
      {"quantity on the name's line fills the name to its column",
       QStringLiteral("[spmc]   [spsl] [spje]\r\n"), cola, QStringLiteral("可乐         2    6.00")},
      {"quantity on another line keeps the plain name", QStringLiteral("[spmc]  \r\n [spsl][spdj][spje]\r\n"),
       cola, QStringLiteral("可乐  \r\n   2   3.00   6.00")},
      {"no quantity at all", QStringLiteral("[spmc] [spje]\r\n"), cola, QStringLiteral("可乐    6.00")},
      {"a gift prints *赠 in seven", QStringLiteral("[spmc] [spje]\r\n"), gift,
       QStringLiteral("毛巾      *赠")},
      {"a long name is never cut",
       QStringLiteral("[spmc][spsl]\r\n"),
       {QStringLiteral("超长的商品名称"), QStringLiteral("1"), {}, {}},
       QStringLiteral("超长的商品名称  1")},
      {"$1 and a backslash stay as typed",
       QStringLiteral("[spmc]\r\n"),
       {QStringLiteral("a$1\\b${2}"), {}, {}, {}},
       QStringLiteral("a$1\\b${2}")},
  };
  // Each case passes its one line as a one-element list; the case name goes into the failure
  // message.
  for (const GoodsCase& c : cases) {
    EXPECT_EQ(ExpandGoodsLines(c.block, {c.line}), c.expected) << c.name;
  }
}

// Copies are joined by CR LF, then the whole result is trimmed. The first copy loses its two
// leading spaces, the second keeps them, and the final CR LF goes. An empty list of lines gives an
// empty string.
TEST(ExpandGoodsLines, OneCopyPerLineTrimmedAtBothEnds) {
  const std::vector<ReceiptLine> lines = {{"A", "1", "1.00", "1.00"}, {"B", "2", "2.00", "4.00"}};
  EXPECT_EQ(ExpandGoodsLines(QStringLiteral("  [spmc] [spje]\r\n"), lines), "A    1.00\r\n  B    4.00");
  EXPECT_EQ(ExpandGoodsLines(QStringLiteral("[spmc]\r\n"), {}), "");
}

TEST(BuildReceiptText, DateIsFollowedDirectlyByTheTime) {
  const QStringList l = Lines(BuildReceiptText(BuiltInReceiptTemplate(), ReceiptSale()));
  EXPECT_EQ(l[3], "日期:2024-05-01时间:10:20:30");
  EXPECT_EQ(l[2], "收银员:小王    单号:24050110203");
}

TEST(BuildReceiptText, OrdinaryTitleIsCentredInThirtyTwo) {
  const QStringList l = Lines(BuildReceiptText(BuiltInReceiptTemplate(), ReceiptSale()));
  EXPECT_EQ(l[0], QString(14, ' ') + "好运来");
}

// With bigtitle, the title line turns into control lines before and after a title with six leading
// spaces. Text after [小票标题] moves onto the closing control line, and the template's leading spaces
// are dropped.
TEST(BuildReceiptText, BigTitleLines) {
  ReceiptInput in = ReceiptSale();
  in.bigtitle = true;
  const QStringList l = Lines(BuildReceiptText(QStringLiteral("  [小票标题]后面\r\nX\r\n"), in));
  ASSERT_GE(l.size(), 5);
  EXPECT_EQ(l[0], QStringLiteral("\x1C&"));
  EXPECT_EQ(l[1], QStringLiteral("\x1C!\x0C"));
  EXPECT_EQ(l[2], QString(6, ' ') + "好运来");
  EXPECT_EQ(l[3], QString(QChar(0x1C)) + "!" + QChar(0) + "后面");
  EXPECT_EQ(l[4], "X");
}

// With no card, [hykh] and [lx] are eight blanks. [kye] is "0.00" in five, [bcjf] "0" in five and
// [kdjf] "0" in seven. ReceiptSale leaves bianju as set, which adds three CR LF pairs after the
// text; the tests that set bianju to 0 get none.
TEST(BuildReceiptText, NoMemberPrintsBlanksAndZeroRest) {
  const QString t = BuildReceiptText(QStringLiteral("[hykh]|[lx]|[kye]|[bcjf]|[kdjf]\r\n"), ReceiptSale());
  EXPECT_EQ(t, QString(8, ' ') + "|" + QString(8, ' ') + "|0.00 |0    |0      \r\n\r\n\r\n\r\n");
}

// [kye] is balance minus stored, 50 − 6 = 44.00. Points are cut to whole numbers: 6.9 prints 6,
// and [kdjf] is 100 + 6 = 106, not 107.6. The card number and class are padded to eight and [kzf]
// to ten.
TEST(BuildReceiptText, MemberPointsAndRest) {
  ReceiptInput in = ReceiptSale();
  in.cardNo = QStringLiteral("8001");
  in.cardClass = QStringLiteral("金卡");
  in.salePoints = 6.9;
  in.availablePoints = 100.7;
  in.balance = Money::FromYuan(50);
  in.stored = Money::FromYuan(6);
  in.bianju = 0;
  EXPECT_EQ(BuildReceiptText(QStringLiteral("[hykh]|[lx]|[kye]|[bcjf]|[kdjf]|[kzf]\r\n"), in),
            "8001    |金卡      |44.00|6    |106    |6.00      \r\n");
}

// The change text loses its ￥ and comma and gains a second decimal: 1004.50. 12345 units print as
// 1.23, and cash 10 prints as 10.00. Each is padded to ten.
TEST(BuildReceiptText, MoneyBoxesAreFormatted) {
  ReceiptInput in = ReceiptSale();
  in.bianju = 0;
  in.changeText = QStringLiteral("￥1,004.5");
  in.other = Money::FromUnits(12345);
  EXPECT_EQ(BuildReceiptText(QStringLiteral("[zl]|[yl]|[xj]\r\n"), in),
            "1004.50   |1.23      |10.00     \r\n");
}

// The welcome is centred in 32: (32 − 2) / 2 = 15 spaces. The extra text goes in as given, so its
// own closing CR LF and the template's make two at the end.
TEST(BuildReceiptText, WelcomeAndExtraText) {
  ReceiptInput in = ReceiptSale();
  in.bianju = 0;
  in.extraText = QStringLiteral("地址\r\n电话\r\n");
  EXPECT_EQ(BuildReceiptText(QStringLiteral("[底部欢迎词]\r\n[附加文本]\r\n"), in),
            QString(15, ' ') + "谢谢\r\n地址\r\n电话\r\n\r\n");
}

// The value put in for [spmc] is itself "[dl]", which a later step turns into the order number.
// [spje] prints as "   1.00".
TEST(BuildReceiptText, PlaceholderWordsInEarlierValuesAreReplacedLater) {
  ReceiptInput in = ReceiptSale();
  in.bianju = 0;
  in.lines = {{QStringLiteral("[dl]"), {}, {}, QStringLiteral("1.00")}};
  EXPECT_EQ(BuildReceiptText(QStringLiteral("[spmc][spje]\r\n"), in), "24050110203   1.00\r\n");
}

// The preview fills its own sample goods, totals and card. The order number is built from now as
// yyMMddhhmmss, 240501090807. Unlike BuildReceiptText, it keeps one space between the date and 时间.
// The welcome keeps the template's ten spaces and adds its centring 15, making 25.
TEST(BuildReceiptPreview, SampleValues) {
  ReceiptPreviewInput in;
  in.CurrentUser = QStringLiteral("小王");
  in.now = QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7));
  in.PrintTitle = QStringLiteral("好运来");
  in.WelcomeText = QStringLiteral("谢谢");
  in.extraText = QStringLiteral("地址电话");
  const QStringList l = Lines(BuildReceiptPreview(EditorReceiptTemplate(), in));
  EXPECT_EQ(l[0], QString(14, ' ') + "好运来");
  EXPECT_EQ(l[2], "收银员:小王    单号:240501090807");
  EXPECT_EQ(l[3], "日期:2024-05-01 时间:09:08:07");
  EXPECT_EQ(l[6], "商品示例" + QString(27, ' '));
  EXPECT_EQ(l[8], QString(12, ' ') + "   1     15.00    15.00");
  EXPECT_EQ(l[9], "商品示例2" + QString(27, ' '));
  EXPECT_EQ(l[13], "应收:25.00      实收:25.00     ");
  EXPECT_EQ(l[14], "卡付:" + QString(10, ' '));
  EXPECT_EQ(l[15], "银联:" + QString(10, ' '));
  EXPECT_EQ(l[16], "现金:30.00     ");
  EXPECT_EQ(l[17], "找零:5.00      ");
  EXPECT_EQ(l[19], "会员:0001    会员类型:" + QString(8, ' '));
  EXPECT_EQ(l[20], "本次积分:25   可兑积分:350    ");
  EXPECT_EQ(l[22], QString(10 + 15, ' ') + "谢谢");
  EXPECT_EQ(l[23], "地址电话");
  EXPECT_EQ(l.size(), 25);  // no bianju lines, no drawer or cut lines
}

// The expected bytes are the drawer line, the text encoded to bytes with an extra CR LF, and the
// cut line. The drawer line is built with an explicit length of 7 because it holds a zero byte,
// which would end a plain C string.
TEST(WriteReceiptFile, DrawerLineTextAndCutLine) {
  shop::test::TempShop shop;
  const QString path = shop.file("output.txt");
  ASSERT_TRUE(WriteReceiptFile(path.toStdString(), QStringLiteral("好\r\n")));
  const QByteArray expected = QByteArray("\x1B\x70\x00\x3C\xFF\r\n", 7) + "\xBA\xC3\r\n\r\n\x1Bi\r\n";
  EXPECT_EQ(shop.readFile("output.txt"), expected);
}

// A folder that does not exist makes the write return false.
TEST(WriteReceiptFile, UnwritableFolderFailsAndKeepsNothing) {
  EXPECT_FALSE(WriteReceiptFile("/nonexistent-folder/output.txt", QStringLiteral("x\r\n")));
}

}  // namespace
}  // namespace shop::till::test
