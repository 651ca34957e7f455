// What the till shows in full: the big total at the default window size,
// 13-digit barcodes in the lists, and every till dialog on a 1366 x 768 screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "cashier/brief/day_brief_dialog.h"
#include "cashier/brief/goods_query_dialog.h"
#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/day_figures/day_figures_dialog.h"
#include "cashier/held/held_orders_dialog.h"
#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/card_issue_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "cashier/member_card/db_member_data.h"
#include "cashier/returns/refund_dialog.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/settings/settings_dialog.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "cashier/shared/terminal_settings.h"
#include "cashier/till/fit_label.h"
#include "cashier/till/key_help_dialog.h"
#include "common/ui/datagrid.h"
#include "common/ui/style.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::Part;
using shop::test::SaleWindow;

// A screen of 1366 x 768 less a taskbar (40) and a title bar (30).
constexpr int kScreenWidth = 1366;
// The height left for a dialog is 768 - 40 - 30 = 698 pixels, while the width keeps the whole 1366
// because only the taskbar and title bar are taken off.
constexpr int kRoomHeight = 768 - 40 - 30;

// The program's own look (font, style sheet) for one test, then the test
// process's again.
class ShopLook {
 public:
  // Saves the application's font, palette and style sheet before ApplyShopStyle changes them, so
  // the destructor can put all three back; tests that follow then start from the process's look,
  // even after a loop here has called QApplication::setFont.
  ShopLook() : font_(QApplication::font()), palette_(QApplication::palette()), sheet_(qApp->styleSheet()) {
    ui::ApplyShopStyle(*qApp);
  }
  ~ShopLook() {
    qApp->setStyleSheet(sheet_);
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }
  // Copies are deleted because each copy's destructor would restore the saved look again.
  ShopLook(const ShopLook&) = delete;
  ShopLook& operator=(const ShopLook&) = delete;

 private:
  QFont font_;
  QPalette palette_;
  QString sheet_;
};

// True when the label's text, drawn in the given font, is no wider than the label's contents
// rectangle, which excludes its frame and margins. The font is passed in because a FitLabel can
// draw in shownFont() rather than font().
bool Fits(const QLabel& label, const QFont& font) {
  return QFontMetrics(font).horizontalAdvance(label.text()) <= label.contentsRect().width();
}

TEST(TillLooks, TheBigTotalShowsEveryAmountWholeAtTheDefaultSize) {
  ShopLook look;
  SaleWindow t;
  t.conn().exec(
      "INSERT INTO goods (barcode, goods_no, name, price, costprice, amount, addup_rate, ifdis, hide, "
      "g_type) "
      "VALUES ('1861', '', '大件', 1861, 0, 10, 10, 0, 0, 1)");
  TmainForm& w = t.open();
  // No INI: the window's own default size.
  ASSERT_EQ(w.size(), QSize(990, 700));
  auto* total = Part<FitLabel>(w, "totalMoneyLbl");
  // The point size the style sheet gives the label; the check below requires shownFont to keep it,
  // so the label shrinks only when the text needs it.
  const int sheetSize = total->font().pointSize();
  EXPECT_TRUE(Fits(*total, total->shownFont()));
  EXPECT_EQ(total->shownFont().pointSize(), sheetSize);  // a short amount keeps the big font

  // Scanning the goods inserted above, priced 1861, sets the total to that amount with two
  // decimals.
  t.scan("1861");
  ASSERT_EQ(total->text(), QStringLiteral("共:￥1861.00"));
  EXPECT_TRUE(Fits(*total, total->shownFont())) << total->shownFont().pointSize();

  // The money bound itself, still readable.
  total->setText(QStringLiteral("共:￥1000000000000.00"));
  // A 13-digit amount still has to fit, and the shrunken font may not go below 10 points.
  EXPECT_TRUE(Fits(*total, total->shownFont()));
  EXPECT_GE(total->shownFont().pointSize(), 10);
}

// FittingPointSize(font, text, width, floor) gives a point size at which the text fits the width.
// At exactly the text's width at 26 points it keeps 26. At half that width it returns a smaller
// size whose advance is no more than wide / 2. At a width of 1 nothing fits, so it stops at the
// floor of 8.
TEST(TillLooks, FittingPointSizeShrinksOnlyWhatDoesNotFit) {
  QFont f;
  f.setPointSize(26);
  const QString text = QStringLiteral("共:￥1861.00");
  const int wide = QFontMetrics(f).horizontalAdvance(text);
  EXPECT_EQ(FittingPointSize(f, text, wide, 8), 26);
  const int shrunk = FittingPointSize(f, text, wide / 2, 8);
  EXPECT_LT(shrunk, 26);
  QFont s = f;
  s.setPointSize(shrunk);
  EXPECT_LE(QFontMetrics(s).horizontalAdvance(text), wide / 2);
  EXPECT_EQ(FittingPointSize(f, text, 1, 8), 8);  // the floor
}

TEST(TillLooks, ThirteenDigitBarcodesShowWholeInTheReturnListAndTheDayFigures) {
  ShopLook look;
  shop::test::TillHarness h;
  const QString code = QStringLiteral("6903456789012");
  // The shop's font, and a larger one (a screen set to larger text).
  for (const int points : {10, 14}) {
    SCOPED_TRACE(points);
    QFont f = QApplication::font();
    f.setPointSize(points);
    QApplication::setFont(f);
    Sale sale;
    TrefundForm refund(h.conn(), sale);
    auto* list = Part<QTreeWidget>(refund, "ListView");
    // The cell's text, its margins and the column's line.
    EXPECT_GE(list->columnWidth(0), QFontMetrics(list->font()).horizontalAdvance(code) + 12);
    // Beside the row's tick box, where the style puts the text of a checkable cell.
    QStyleOptionViewItem cell;
    // Builds the style option that a checkable cell would get, so the style's own
    // SE_ItemViewItemText rectangle gives the room left for text once the tick box is placed.
    cell.initFrom(list);
    cell.font = list->font();
    cell.rect = QRect(0, 0, list->columnWidth(0), 24);
    cell.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    cell.text = code;
    const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, list);
    // The style pads item text by the focus frame's horizontal margin plus one on each side, so 2
    // * textMargin is taken off before the text's width is compared.
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    EXPECT_GE(text.width() - 2 * textMargin, QFontMetrics(list->font()).horizontalAdvance(code));

    DayStatsContext ctx;
    ctx.conn = &h.conn();
    ctx.appPath = h.shop.dir();
    // The day figures' goods grid must give the barcode column the same room as the return list
    // does.
    TtongjiForm figures(ctx);
    auto* goods = Part<ui::DataGrid>(figures, "DBGridEh2");
    EXPECT_GE(goods->columnWidth(0), QFontMetrics(goods->font()).horizontalAdvance(code) + 12);
  }
}

// The help's heading sits under its whole table, and its note shows every
// line, in the shop's font and a larger one.
TEST(TillLooks, TheHelpShowsItsLastRowAboveTheHeadingAndTheWholeNote) {
  ShopLook look;
  for (const int points : {10, 14}) {
    SCOPED_TRACE(points);
    QFont f = QApplication::font();
    f.setPointSize(points);
    QApplication::setFont(f);
    // The help dialog is made afresh for each font size, so its table and labels are laid out in
    // that size.
    ThelpForm help(TerminalSettings{}, true);
    help.show();
    // Geometry is read only after the window is exposed, because before that the layout may not
    // have given the widgets their final sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    auto* table = Part<QTableWidget>(help, "keyGrid");
    // The last row's rectangle must end inside the viewport, so that row is not clipped, and it
    // must be at least one line of text high.
    const QRect last = table->visualRect(table->model()->index(table->rowCount() - 1, 0));
    EXPECT_LE(last.bottom(), table->viewport()->height() - 1) << "窗口隐藏 F9 cut off";
    EXPECT_GE(last.height(), QFontMetrics(table->font()).height());
    auto* heading = Part<QLabel>(help, "noteTitle");
    EXPECT_GT(heading->geometry().top(), table->geometry().bottom());
    auto* note = Part<QLabel>(help, "noteLbl");
    EXPECT_GT(note->geometry().top(), heading->geometry().bottom());
    // A bounding rectangle of the note's own width and a tall height of 10000 gives the height
    // that the word-wrapped text needs, which must fit the label.
    const QRect needed =
        QFontMetrics(note->font())
            .boundingRect(QRect(0, 0, note->contentsRect().width(), 10000), Qt::TextWordWrap, note->text());
    EXPECT_LE(needed.height(), note->contentsRect().height());
    auto* close = Part<QPushButton>(help, "closeBtn");
    EXPECT_GT(close->geometry().top(), note->geometry().bottom());
    // The close button must sit below the note and end inside the dialog.
    EXPECT_LE(close->geometry().bottom(), help.height() - 1);
  }
}

TEST(TillLooks, EveryTillDialogFitsA1366By768Screen) {
  ShopLook look;
  // The sample shop is used so that card 8001 exists; the count card dialog needs that member and
  // its card view.
  shop::test::TillHarness h(shop::test::TempShop::Options{.sample = true});
  db::Connection& conn = h.conn();
  DbMemberData members(conn);
  DbPricingData pricing(conn);
  TillSettings settings;
  SaleEngine engine(pricing, settings);
  Sale sale;
  const std::vector<MemberRow> card = members.Members(MemberMatch::Card, "8001");
  ASSERT_EQ(card.size(), 1u);

  // Pairs a trace name with a factory, so each dialog is built only in the loop and destroyed
  // before the next is made.
  struct Row {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
  };
  const Row rows[] = {
      {"会员卡",
       [&] {
         CardDialogContext ctx{members, engine, sale, false, {}, h.shop.dir(), true, {}, {}, {}, {}, {}};
         return std::make_unique<TcardinputForm>(std::move(ctx), CardDialogInput{});
       }},
      {"会员录入", [&] { return std::make_unique<TmemberaddForm>(conn, QStringLiteral("N1")); }},
      {"次数卡",
       [&] {
         return std::make_unique<TcountForm>(
             CountFormInput{card.front(), ViewCountCard(pricing, card.front())}, engine, sale);
       }},
      {"退货", [&] { return std::make_unique<TrefundForm>(conn, sale); }},
      {"支付方式选择", [&] { return std::make_unique<TFrmPayMode>(ServiceSwitches{}); }},
      {"钱箱", [&] { return std::make_unique<TcashmgrForm>(conn); }},
      {"商品查询", [&] { return std::make_unique<TgoodsqueryForm>(conn); }},
      {"取单",
       [&] { return std::make_unique<TguadanForm>(h.shop.dir(), [](const QString&) { return false; }); }},
      {"设置",
       [&] {
         TsettingForm::Input in;
         in.iniPath = h.iniPath();
         in.appPath = h.shop.dir();
         in.printers = QStringList{};
         in.defaultPrinter = QString();
         return std::make_unique<TsettingForm>(in);
       }},
      {"帮助", [&] { return std::make_unique<ThelpForm>(TerminalSettings{}, true); }},
      {"日统计表",
       [&] {
         DayStatsContext ctx;
         ctx.conn = &conn;
         ctx.appPath = h.shop.dir();
         return std::make_unique<TtongjiForm>(ctx);
       }},
      {"日简报",
       [&] {
         TbirthRemindForm::Input in;
         in.appPath = h.shop.dir();
         return std::make_unique<TbirthRemindForm>(conn, in);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::unique_ptr<QDialog> d = r.make();
    d->show();
    // Processes pending events so the dialog's layout has run after show() before its size is
    // read.
    QApplication::processEvents();
    // It can be made no smaller than its layout allows.
    const QSize shown = d->size().expandedTo(d->minimumSizeHint());
    EXPECT_LE(shown.width(), kScreenWidth);
    EXPECT_LE(shown.height(), kRoomHeight);
    d->close();
  }
}

}  // namespace
}  // namespace shop::till::test
