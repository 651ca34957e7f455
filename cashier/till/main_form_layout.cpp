// The till window's components and their arrangement.
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashier/dialogs/bg_form.h"
#include "cashier/till/main_form.h"
#include "cashier/till/pick_form.h"
#include "cashier/till/sale_view.h"
#include "cashier/till/till_icons.h"
#include "cashier/till/top_form.h"
#include "common/ui/moneyedit.h"

namespace shop::till {

namespace {

// Captions and widths of the visible sale columns; the other ten cells of a
// line are kept in hidden columns after them.
struct SaleColumnLook {
  // Multi-byte text, turned into a QString with fromUtf8 when the header items are made.
  const char* caption;
  int width;  // 0: takes the room that is left
  Qt::Alignment align;
};
// One entry per visible column, in column order; buildSaleArea indexes it only for columns below
// kVisibleSaleColumns, so it must hold that many entries.
const SaleColumnLook kSaleColumns[] = {
    {" 条码", 150, Qt::AlignLeft | Qt::AlignVCenter},
    {" 品名", 0, Qt::AlignLeft | Qt::AlignVCenter},
    {"单价", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"特价", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"折扣%", 60, Qt::AlignCenter},
    {"数量", 70, Qt::AlignCenter},
    {"金额", 110, Qt::AlignRight | Qt::AlignVCenter},
};
// 17 cells in all: the 7 visible ones plus the 10 hidden ones that follow them.
constexpr int kSaleCellCount = 17;
constexpr int kVisibleSaleColumns = 7;

// Every caption shares the object name captionLbl, which is how the style sheet's #captionLbl rule
// reaches all of them.
QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName("captionLbl");
  return l;
}

// NoFocus keeps Tab and clicks from stopping on these display boxes; the member's details are
// written into them by code only.
QLineEdit* ReadOnlyBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

// The object name ties the box to its rules in the style sheet, and the tooltip says which means
// of payment it takes.
ui::MoneyEdit* PayBox(const char* name, const QString& hint, QWidget* parent) {
  auto* e = new ui::MoneyEdit(parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  e->setMinimumHeight(34);
  return e;
}

// Each toolbar button draws its icon from a glyph and a colour. NoFocus means a click leaves
// keyboard focus wherever it already was.
QToolButton* ToolButton(const char* name, const QString& text, const QString& glyph, const QColor& colour,
                        QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setIcon(ToolIcon(glyph, colour));
  b->setIconSize(QSize(22, 22));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  return b;
}

// Holds two placeholders, @ACCENT@ and @DARK@. The text is only valid once TillSkinStyleSheet has
// replaced both of them with colour names.
QString TillStyleSheet() {
  return QStringLiteral(R"(
#headerPanel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @DARK@, stop:1 @ACCENT@); }
#headerPanel QLabel { color: white; }
#shopTitleLbl { font-size: 17pt; font-weight: bold; }
#tillNameLbl { font-size: 10pt; color: #dce9f8; }
#menuBtn { color: white; background: transparent; border: 1px solid rgba(255,255,255,0.45);
  border-radius: 3px; padding: 4px 12px; }
#menuBtn:hover { background: rgba(255,255,255,0.15); }
#menuBtn::menu-indicator { image: none; }

QTableWidget#ListView { font-size: 11pt; gridline-color: #d6dde6; border: 1px solid #c9d3df;
  selection-background-color: rgb(3,168,248); selection-color: white; }
QTableWidget#ListView QHeaderView::section { font-size: 10pt; font-weight: bold; padding: 5px 4px;
  background: #e8eef6; color: #22364f; }

#codeBar { background: #ffffff; border: 1px solid #c9d3df; border-radius: 3px; }
#barcodeinputEdit { font-size: 15pt; min-height: 34px; border: 2px solid @ACCENT@; border-radius: 3px; }
#salesEdit { font-size: 11pt; min-height: 28px; }
#salesLbl, #goodscountLbl { font-size: 11pt; font-weight: bold; color: #22364f; }
#liushuiLbl { color: #5a6b7d; }

QGroupBox#leftbuttomPanel, QGroupBox#payPanel { background: #ffffff; font-weight: bold; }
#leftbuttomPanel QLineEdit { background: #f3f6fa; min-height: 24px; font-weight: normal; }
#payPanel QLineEdit:disabled { background: #eef1f5; border-color: #d3d9e0; }
#cardNoEdit { background: #ffffff; font-size: 12pt; min-height: 30px; border: 2px solid #e08e0b; }
#cardLbl { color: #b86a00; font-size: 11pt; }
#captionLbl { color: #34485e; font-weight: normal; }

#totalPanel { background: #14202e; border-radius: 4px; }
#totalMoneyLbl { color: #46f28b; font-size: 26pt; font-weight: bold; font-family: "DejaVu Sans Mono", monospace; }
#dueCaptionLbl { color: #b9c6d4; font-size: 11pt; }
#realmoneyEdit { color: #ffb23f; background: #0c141d; border: 1px solid #2c3a4a; font-size: 22pt;
  font-weight: bold; min-height: 44px; }

#payPanel QLineEdit { font-size: 15pt; min-height: 34px; }
#payCaptionLbl { font-size: 12pt; color: #22364f; font-weight: bold; }
#signLbl { font-size: 13pt; color: #5a6b7d; font-weight: normal; }
#Label14 { color: #0b7a3e; font-weight: bold; }
#changeMoneyEdit { color: #c0392b; font-weight: bold; }

#printBtn { font-size: 15pt; font-weight: bold; color: white; background: @ACCENT@; border: 1px solid @DARK@;
  min-height: 56px; }
#printBtn:hover { background: @DARK@; }
#printBtn:disabled { background: #9fb4cc; color: #eef2f6; border-color: #9fb4cc; }
#jiesuanBtn, #printPreBtn { font-size: 11pt; min-height: 36px; }
#DiscountBtn { font-size: 11pt; min-height: 30px; }

#toolbarPanel { background: #eef2f7; border-top: 1px solid #d0d7e2; }
#toolbarPanel QToolButton { font-size: 10pt; padding: 3px 4px; color: #22364f; }
#toolbarPanel QToolButton:hover { background: #dde8f6; border: 1px solid #a9c2e3; border-radius: 3px; }

QStatusBar#statusBar { background: #e4e9f0; color: #22364f; }
QStatusBar#statusBar QLabel { padding: 0 8px; }
#status1 { color: #0b4f9c; }
)");
}

}  // namespace

// Turns both accent colours by the same angle while keeping their saturation and value, then puts
// their #rrggbb names into the sheet.
QString TillSkinStyleSheet(int hue) {
  // The skin's hue offset turns the accent colours round the colour wheel.
  const QColor base(0x1f, 0x6f, 0xc5);
  const QColor dark(0x0b, 0x4f, 0x9c);
  // The offset maps onto degrees with integer division, so 255 gives 255*360/256 = 358. The base
  // blue has a hue of about 211, so offset 128 (180 degrees) gives (211+180)%360 = 31.
  auto turn = [hue](const QColor& c) {
    const int h = (c.hsvHue() + hue * 360 / 256) % 360;
    return QColor::fromHsv(h, c.hsvSaturation(), c.value()).name();
  };
  // Replace changes every occurrence, so all the rules that use a placeholder get the same colour.
  QString s = TillStyleSheet();
  s.replace(QStringLiteral("@ACCENT@"), turn(base));
  s.replace(QStringLiteral("@DARK@"), turn(dark));
  return s;
}

// Builds the header band, then the sale area above the side panel, then the toolbar, the status
// bar and the menus. The skin comes last so the style sheet meets widgets whose object names are
// already set.
void TmainForm::buildWindow() {
  auto* central = new QWidget(this);
  central->setObjectName("centralPanel");
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Header band: the shop and the menu of the title bar.
  headerPanel = new QWidget(central);
  headerPanel->setObjectName("headerPanel");
  // Without WA_StyledBackground a plain QWidget does not paint the gradient its style sheet rule
  // sets.
  headerPanel->setAttribute(Qt::WA_StyledBackground);
  auto* head = new QHBoxLayout(headerPanel);
  head->setContentsMargins(14, 8, 14, 8);
  auto* logo = new QLabel(headerPanel);
  logo->setPixmap(TillAppIcon().pixmap(36, 36));
  shopTitleLbl = new QLabel(headerPanel);
  shopTitleLbl->setObjectName("shopTitleLbl");
  auto* tillName = new QLabel(QStringLiteral("收银台"), headerPanel);
  tillName->setObjectName("tillNameLbl");
  menuBtn = new QToolButton(headerPanel);
  menuBtn->setObjectName("menuBtn");
  menuBtn->setText(QStringLiteral("☰ 菜单"));
  menuBtn->setFocusPolicy(Qt::NoFocus);
  menuBtn->setPopupMode(QToolButton::InstantPopup);
  head->addWidget(logo);
  head->addSpacing(6);
  head->addWidget(shopTitleLbl);
  head->addSpacing(10);
  head->addWidget(tillName, 0, Qt::AlignBottom);
  head->addStretch();
  head->addWidget(menuBtn);
  outer->addWidget(headerPanel);

  auto* body = new QWidget(central);
  auto* bodyLay = new QVBoxLayout(body);
  bodyLay->setContentsMargins(10, 8, 10, 8);
  bodyLay->setSpacing(8);
  // Stretch 1 on the sale area and 0 on the side panel, so any extra height goes to the sale list.
  bodyLay->addWidget(buildSaleArea(), 1);
  bodyLay->addWidget(buildSidePanel(), 0);
  outer->addWidget(body, 1);
  outer->addWidget(buildToolbar());
  setCentralWidget(central);
  buildStatusBar();
  // Must run after the header is built: it attaches the second popup menu to menuBtn.
  buildMenus();
  setSkinHue(hue_);
}

// Builds the sale list with its hidden cells, the two pick grids that float over it, and the code
// line beneath it.
QWidget* TmainForm::buildSaleArea() {
  auto* area = new QWidget(this);
  auto* lay = new QVBoxLayout(area);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(6);

  // The table has all 17 columns; the loop below hides the last ten and sets up the header for the
  // first seven.
  ListView = new QTableWidget(0, kSaleCellCount, area);
  ListView->setObjectName("ListView");
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setShowGrid(true);
  ListView->setWordWrap(false);
  ListView->setAlternatingRowColors(true);
  ListView->setIconSize(QSize(16, 16));
  ListView->verticalHeader()->hide();
  ListView->verticalHeader()->setDefaultSectionSize(30);
  ListView->horizontalHeader()->setSectionsClickable(false);
  ListView->horizontalHeader()->setHighlightSections(false);
  ListView->horizontalHeader()->setMinimumSectionSize(40);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView->setToolTip(QStringLiteral("选择商品请用 ↑↓键\r\n删除商品请用 Del 键\r\n单品打折请用 / 键  "));
  // Every cell is drawn by the sale row delegate, with editing turned off.
  ListView->setItemDelegate(new SaleRowDelegate(ListView));
  for (int c = 0; c < kSaleCellCount; ++c) {
    // Hidden columns get no header item, so setSaleColumnCaptions may only touch the visible ones.
    if (c >= kVisibleSaleColumns) {
      ListView->setColumnHidden(c, true);
      continue;
    }
    const SaleColumnLook& col = kSaleColumns[c];
    auto* item = new QTableWidgetItem(QString::fromUtf8(col.caption));
    item->setTextAlignment(col.align);
    ListView->setHorizontalHeaderItem(c, item);
    // A width of 0 selects Stretch. Only the name column (index 1) has it, so that column takes
    // whatever room the fixed ones leave.
    if (col.width > 0) {
      ListView->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
      ListView->setColumnWidth(c, col.width);
    } else {
      ListView->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    }
  }
  lay->addWidget(ListView, 1);

  // Pick lists shown over the sale list while a code or a card matches
  // several rows.
  listGrid = new QTableView(ListView);
  // Both grids are children of ListView, not of the layout. That lets them sit at fixed spots over
  // the list, and they stay hidden until shown.
  listGrid->setObjectName("listGrid");
  pickModel_ = new GoodsPickModel(listGrid);
  SetUpGoodsPickGrid(listGrid, pickModel_);
  // The goods grid starts 160 pixels in, near the name column, and 34 down, below the header row.
  listGrid->setGeometry(160, 34, 336, 200);
  listGrid->hide();
  memberGrid = new QTableView(ListView);
  memberGrid->setObjectName("memberGrid");
  memberGrid->verticalHeader()->hide();
  memberGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  memberGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memberGrid->setGeometry(8, 34, 231, 200);
  memberGrid->hide();

  // The code line under the list.
  auto* bar = new QFrame(area);
  bar->setObjectName("codeBar");
  auto* b = new QHBoxLayout(bar);
  b->setContentsMargins(10, 6, 10, 6);
  b->setSpacing(8);
  auto* codeCaption = new QLabel(QStringLiteral("商品条码:"), bar);
  codeCaption->setObjectName("payCaptionLbl");
  // Takes either a goods barcode or an item number, as its placeholder says.
  barcodeinputEdit = new QLineEdit(bar);
  barcodeinputEdit->setObjectName("barcodeinputEdit");
  barcodeinputEdit->setToolTip(QStringLiteral("可输入商品条码或货号"));
  barcodeinputEdit->setPlaceholderText(QStringLiteral("可输入商品条码或货号"));
  auto* salesCaption = new QLabel(QStringLiteral("销售导购:"), bar);
  salesCaption->setObjectName("captionLbl");
  salesEdit = new QLineEdit(bar);
  salesEdit->setObjectName("salesEdit");
  salesEdit->setToolTip(QStringLiteral("请输入销售人员代码"));
  salesEdit->setPlaceholderText(QStringLiteral("请输入销售人员代码"));
  salesEdit->setMinimumWidth(90);
  salesEdit->setMaximumWidth(150);
  // Shows N/A until a salesperson is entered.
  salesLbl = new QLabel(QStringLiteral("N/A"), bar);
  salesLbl->setObjectName("salesLbl");
  salesLbl->setMinimumWidth(60);
  auto* countCaption = new QLabel(QStringLiteral("商品数量:"), bar);
  countCaption->setObjectName("captionLbl");
  goodscountLbl = new QLabel(QStringLiteral("0"), bar);
  goodscountLbl->setObjectName("goodscountLbl");
  goodscountLbl->setMinimumWidth(40);
  b->addWidget(codeCaption);
  b->addWidget(barcodeinputEdit, 1);
  b->addSpacing(10);
  b->addWidget(salesCaption);
  b->addWidget(salesEdit);
  b->addWidget(salesLbl);
  b->addSpacing(10);
  b->addWidget(countCaption);
  b->addWidget(goodscountLbl);
  b->addSpacing(10);
  // Begins with eleven zeros, matching the default OrderNo in TillShellState.
  liushuiLbl = new QLabel(QStringLiteral("小票流水号：00000000000"), bar);
  liushuiLbl->setObjectName("liushuiLbl");
  b->addWidget(liushuiLbl);
  lay->addWidget(bar);
  return area;
}

// Builds the member box, the payment box with its totals, and the column of settle buttons, side
// by side with the payment box taking the extra width.
QWidget* TmainForm::buildSidePanel() {
  auto* panel = new QWidget(this);
  auto* lay = new QHBoxLayout(panel);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(8);

  // Member of the sale.
  auto* member = new QGroupBox(QStringLiteral("会员信息"), panel);
  // The group box is also kept in leftbuttomPanel; the style sheet's #leftbuttomPanel rules apply
  // to it and to the line edits inside it.
  leftbuttomPanel = member;
  member->setObjectName("leftbuttomPanel");
  auto* mg = new QGridLayout(member);
  mg->setContentsMargins(10, 14, 10, 10);
  mg->setHorizontalSpacing(6);
  mg->setVerticalSpacing(6);
  cardLbl = new QLabel(QStringLiteral("会员卡:"), member);
  cardLbl->setObjectName("cardLbl");
  // The only member box that can be typed in; its placeholder asks for a card number, a name or a
  // phone number.
  cardNoEdit = new QLineEdit(member);
  cardNoEdit->setObjectName("cardNoEdit");
  cardNoEdit->setPlaceholderText(QStringLiteral("卡号/姓名/电话"));
  // Four rows of grid: the card box across three columns, then three rows of caption and read-only
  // box pairs, two pairs to a row.
  mnameEdit = ReadOnlyBox("mnameEdit", member);
  cardtypeEdit = ReadOnlyBox("cardtypeEdit", member);
  mtypeEdit = ReadOnlyBox("mtypeEdit", member);
  addupEdit = ReadOnlyBox("addupEdit", member);
  disRateEdit = ReadOnlyBox("disRateEdit", member);
  yuEEdit = ReadOnlyBox("yuEEdit", member);
  mg->addWidget(cardLbl, 0, 0);
  mg->addWidget(cardNoEdit, 0, 1, 1, 3);
  mg->addWidget(Caption(QStringLiteral("姓名:"), member), 1, 0);
  mg->addWidget(mnameEdit, 1, 1);
  mg->addWidget(Caption(QStringLiteral("卡类:"), member), 1, 2);
  mg->addWidget(cardtypeEdit, 1, 3);
  mg->addWidget(Caption(QStringLiteral("等级:"), member), 2, 0);
  mg->addWidget(mtypeEdit, 2, 1);
  mg->addWidget(Caption(QStringLiteral("折扣%:"), member), 2, 2);
  mg->addWidget(disRateEdit, 2, 3);
  mg->addWidget(Caption(QStringLiteral("积分:"), member), 3, 0);
  mg->addWidget(addupEdit, 3, 1);
  mg->addWidget(Caption(QStringLiteral("余额:"), member), 3, 2);
  mg->addWidget(yuEEdit, 3, 3);
  member->setMinimumWidth(220);
  member->setMaximumWidth(340);
  lay->addWidget(member);

  // Totals and payment.
  auto* pay = new QGroupBox(QStringLiteral("收款"), panel);
  pay->setObjectName("payPanel");
  auto* pl = new QVBoxLayout(pay);
  pl->setContentsMargins(10, 14, 10, 10);
  pl->setSpacing(8);

  auto* totals = new QFrame(pay);
  totals->setObjectName("totalPanel");
  auto* tl = new QHBoxLayout(totals);
  tl->setContentsMargins(12, 6, 12, 6);
  totalMoneyLbl = new QLabel(totals);
  totalMoneyLbl->setObjectName("totalMoneyLbl");
  // Starts at 0.00 and is hidden; totalMoneyLbl beside it is the total that is actually shown.
  totalMoneyEdit = new QLineEdit(QStringLiteral("0.00"), totals);
  totalMoneyEdit->setObjectName("totalMoneyEdit");
  totalMoneyEdit->hide();
  auto* dueCaption = new QLabel(QStringLiteral("应收:"), totals);
  dueCaption->setObjectName("dueCaptionLbl");
  realmoneyEdit = new QLineEdit(QStringLiteral("0.00"), totals);
  realmoneyEdit->setObjectName("realmoneyEdit");
  // The amount due is read-only and cannot take focus.
  realmoneyEdit->setReadOnly(true);
  realmoneyEdit->setFocusPolicy(Qt::NoFocus);
  realmoneyEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  realmoneyEdit->setMinimumWidth(100);
  realmoneyEdit->setMaximumWidth(190);
  tl->addWidget(totalMoneyLbl, 1);
  tl->addWidget(dueCaption);
  tl->addWidget(realmoneyEdit);
  pl->addWidget(totals);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(8);
  auto payCaption = [pay](const QString& t) {
    auto* l = new QLabel(t, pay);
    l->setObjectName("payCaptionLbl");
    return l;
  };
  // Each ￥ label also records in its part property which box it stands beside.
  auto sign = [pay](const char* name) {
    auto* l = new QLabel(QStringLiteral("￥"), pay);
    l->setObjectName("signLbl");
    l->setProperty("part", QString::fromLatin1(name));
    return l;
  };
  receivemoneyEdit = PayBox("receivemoneyEdit", QStringLiteral("现金收款"), pay);
  yinlianEdit = PayBox("yinlianEdit", QStringLiteral("刷卡付款"), pay);
  kafuEdit = PayBox("kafuEdit", QStringLiteral("充值卡付款"), pay);
  // The change box has no tooltip, and it is read-only and cannot take focus: it only shows what
  // the till works out.
  changeMoneyEdit = PayBox("changeMoneyEdit", QString(), pay);
  changeMoneyEdit->setReadOnly(true);
  changeMoneyEdit->setFocusPolicy(Qt::NoFocus);
  // The card payment box starts disabled; the style sheet greys disabled pay boxes.
  kafuEdit->setEnabled(false);
  cashSignLbl = sign("cash");
  yinlianSignLbl = sign("yinlian");
  kafuSignLbl = sign("kafu");
  changeSignLbl = sign("change");
  Label14 = new QLabel(pay);
  Label14->setObjectName("Label14");
  Label14->setMinimumWidth(72);
  DiscountBtn = new QPushButton(QStringLiteral("打折"), pay);
  DiscountBtn->setObjectName("DiscountBtn");
  DiscountBtn->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(payCaption(QStringLiteral("现金")), 0, 0);
  grid->addWidget(cashSignLbl, 0, 1);
  grid->addWidget(receivemoneyEdit, 0, 2);
  grid->addWidget(payCaption(QStringLiteral("其他")), 0, 4);
  grid->addWidget(yinlianSignLbl, 0, 5);
  grid->addWidget(yinlianEdit, 0, 6);
  // The chosen other means, 20 pixels right of its box.
  grid->addWidget(Label14, 0, 7);
  grid->addWidget(payCaption(QStringLiteral("卡付")), 1, 0);
  grid->addWidget(kafuSignLbl, 1, 1);
  grid->addWidget(kafuEdit, 1, 2);
  grid->addWidget(payCaption(QStringLiteral("找零")), 1, 4);
  grid->addWidget(changeSignLbl, 1, 5);
  grid->addWidget(changeMoneyEdit, 1, 6);
  grid->addWidget(DiscountBtn, 1, 7);
  // Columns 0 to 2 are the left caption, sign and box, column 3 is a gap of at least 14 pixels,
  // columns 4 to 6 are the right caption, sign and box, and column 7 holds Label14 or the discount
  // button.
  grid->setColumnMinimumWidth(3, 14);
  grid->setColumnMinimumWidth(7, 72);
  // Only the two box columns stretch, so extra width widens the amounts and not the captions.
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(6, 1);
  pl->addLayout(grid);
  lay->addWidget(pay, 1);

  // Settle buttons, at the right edge of the totals.
  auto* settle = new QWidget(panel);
  auto* sl = new QVBoxLayout(settle);
  sl->setContentsMargins(0, 6, 0, 0);
  sl->setSpacing(6);
  printBtn = new QPushButton(QStringLiteral("结算打印"), settle);
  printBtn->setObjectName("printBtn");
  // Settle and print starts disabled; the style sheet gives it a separate disabled look.
  printBtn->setEnabled(false);
  jiesuanBtn = new QPushButton(QStringLiteral("结算不打印"), settle);
  jiesuanBtn->setObjectName("jiesuanBtn");
  printPreBtn = new QPushButton(QStringLiteral("打印上一单"), settle);
  printPreBtn->setObjectName("printPreBtn");
  // TabFocus lets Tab reach these buttons while a mouse click does not take focus away from the
  // box being typed in.
  for (QPushButton* b : {printBtn, jiesuanBtn, printPreBtn}) b->setFocusPolicy(Qt::TabFocus);
  sl->addWidget(printBtn);
  sl->addWidget(jiesuanBtn);
  sl->addWidget(printPreBtn);
  sl->addStretch();
  // A fixed width keeps the settle column the same size whatever the width of the window.
  settle->setFixedWidth(140);
  lay->addWidget(settle);
  return panel;
}

// Seven glyph tool buttons on the left, then a stretch, then the SMS and online indicators at the
// right edge.
QWidget* TmainForm::buildToolbar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("toolbarPanel");
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QHBoxLayout(bar);
  lay->setContentsMargins(8, 3, 8, 3);
  lay->setSpacing(2);
  helpBtn =
      ToolButton("helpBtn", QStringLiteral("快捷键F1"), QStringLiteral("帮"), QColor(0x3b, 0x82, 0xd6), bar);
  queryBtn =
      ToolButton("queryBtn", QStringLiteral("查询"), QStringLiteral("查"), QColor(0x16, 0x9c, 0x8c), bar);
  tongjiBtn =
      ToolButton("tongjiBtn", QStringLiteral("统计"), QStringLiteral("统"), QColor(0x7d, 0x5b, 0xc7), bar);
  refundBtn =
      ToolButton("refundBtn", QStringLiteral("退货"), QStringLiteral("退"), QColor(0xd0, 0x5a, 0x3b), bar);
  cashboxBtn =
      ToolButton("cashboxBtn", QStringLiteral("钱箱"), QStringLiteral("钱"), QColor(0xd8, 0x9a, 0x12), bar);
  shiftBtn =
      ToolButton("shiftBtn", QStringLiteral("交班"), QStringLiteral("班"), QColor(0x2f, 0x95, 0x5a), bar);
  settingBtn =
      ToolButton("settingBtn", QStringLiteral("设置"), QStringLiteral("设"), QColor(0x5a, 0x6b, 0x7d), bar);
  for (QToolButton* b : {helpBtn, queryBtn, tongjiBtn, refundBtn, cashboxBtn, shiftBtn, settingBtn})
    lay->addWidget(b);
  lay->addStretch();
  // The SMS button starts in its off state, with the off icon and a not-started tooltip, until
  // something updates it.
  dxBtn = new QToolButton(bar);
  dxBtn->setObjectName("dxBtn");
  dxBtn->setText(QStringLiteral("短信"));
  dxBtn->setIcon(SmsIcon(false));
  dxBtn->setIconSize(QSize(22, 22));
  dxBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dxBtn->setToolTip(QStringLiteral("短信功能未启动"));
  dxBtn->setAutoRaise(true);
  dxBtn->setFocusPolicy(Qt::NoFocus);
  // The online indicator starts as not online, with the off icon and matching text and tooltip.
  ifonlinestatus = new QToolButton(bar);
  ifonlinestatus->setObjectName("ifonlinestatus");
  ifonlinestatus->setText(QStringLiteral("未联网"));
  ifonlinestatus->setIcon(OnlineIcon(false));
  ifonlinestatus->setIconSize(QSize(22, 22));
  ifonlinestatus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ifonlinestatus->setToolTip(QStringLiteral("未联网"));
  ifonlinestatus->setAutoRaise(true);
  ifonlinestatus->setFocusPolicy(Qt::NoFocus);
  lay->addWidget(dxBtn);
  lay->addWidget(ifonlinestatus);
  return bar;
}

// status1 stretches across the left of the bar, while status2 and status3 are permanent widgets
// with minimum widths at the right.
void TmainForm::buildStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName("statusBar");
  bar->setSizeGripEnabled(false);
  status1 = new QLabel(bar);
  status1->setObjectName("status1");
  status2 = new QLabel(bar);
  status2->setObjectName("status2");
  status2->setMinimumWidth(160);
  status3 = new QLabel(QStringLiteral("销售:"), bar);
  status3->setObjectName("status3");
  status3->setMinimumWidth(140);
  bar->addWidget(status1, 1);
  bar->addPermanentWidget(status2);
  bar->addPermanentWidget(status3);
  setStatusBar(bar);
}

// Builds the sale line menu, the title bar menu that menuBtn opens, and the tray menu, giving each
// action an object name.
void TmainForm::buildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // Each pair holds an object name and a multi-byte caption, and the caption goes through
  // fromUtf8.
  for (auto [name, text] : {std::pair{"N1", "修改数量"}, {"N2", "修改折扣"}, {"N3", "删除此商品"}}) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
  }

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  for (auto [name, text] : {std::pair{"F11", "帮助 F1"},
                            {"F21", "生日提醒 F2"},
                            {"F31", "商品查询 F3"},
                            {"F41", "日统计表 F4"}}) {
    QAction* a = PopupMenu2->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
  }
  PopupMenu2->addSeparator();
  zhuxiao = PopupMenu2->addAction(QStringLiteral("注销交班"));
  zhuxiao->setObjectName("zhuxiao");
  lockAction = PopupMenu2->addAction(QStringLiteral("锁屏ALT+L"));
  lockAction->setObjectName("lockAction");
  // InstantPopup was set on menuBtn in buildWindow, so a single click opens this menu.
  menuBtn->setMenu(PopupMenu2);

  // The tray menu is only built here; its actions are kept in N5 and N6.
  trayMenu = new QMenu(this);
  trayMenu->setObjectName("trayMenu");
  N5 = trayMenu->addAction(QStringLiteral("显示收银窗口"));
  N5->setObjectName("N5");
  N6 = trayMenu->addAction(QStringLiteral("退出"));
  N6->setObjectName("N6");
}

// Puts the shop's currency symbol after the unit price, special price and amount captions. Each
// caption is rebuilt from its base text, so calling this again does not add the symbol twice.
void TmainForm::setSaleColumnCaptions() {
  const QString sign = QString::fromStdString(settings_.sale.currencySymbol);
  // Header items exist only after buildSaleArea, so this must run after it.
  ListView->horizontalHeaderItem(2)->setText(QStringLiteral("单价") + sign);
  ListView->horizontalHeaderItem(3)->setText(QStringLiteral("特价") + sign);
  ListView->horizontalHeaderItem(6)->setText(QStringLiteral("金额") + sign);
}

}  // namespace shop::till
