// The till window's components and their arrangement.
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashier/till/background_window.h"
#include "cashier/till/floating_icon.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_icons.h"
#include "cashier/till/till_parts.h"

namespace shop::till {

namespace {

// Makes one toolbar button with its text beside a 22-pixel glyph icon tinted in the given colour.
// The name is its object name, which the style sheet's rules match.
QToolButton* ToolButton(const char* name, const QString& text, const QString& glyph, const QColor& colour,
                        QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setIcon(ToolIcon(glyph, colour));
  b->setIconSize(QSize(22, 22));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Clicking a toolbar button leaves the keyboard focus where it was, in the sale's input fields.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  return b;
}

// The style sheet is keyed by object name. @ACCENT@ and @DARK@ are placeholders that are filled in
// only by TillSkinStyleSheet.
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
#cashSignLbl, #yinlianSignLbl, #kafuSignLbl, #changeSignLbl { font-size: 13pt; color: #5a6b7d; font-weight: normal; }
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

// hue runs 0..255 and is scaled to degrees by hue*360/256. For example, 128 gives 46080/256 = 180
// degrees, half way round the wheel, and 0 leaves both accent colours as they are.
QString TillSkinStyleSheet(int hue) {
  // The skin's hue offset turns the accent colours round the colour wheel.
  const QColor base(0x1f, 0x6f, 0xc5);
  const QColor dark(0x0b, 0x4f, 0x9c);
  auto turn = [hue](const QColor& c) {
    // Taking the sum modulo 360 keeps it a valid HSV hue; a colour at 300 turned by 180 gives 480
    // % 360 = 120.
    const int h = (c.hsvHue() + hue * 360 / 256) % 360;
    return QColor::fromHsv(h, c.hsvSaturation(), c.value()).name();
  };
  QString s = TillStyleSheet();
  // Every occurrence is replaced, so the header gradient, the barcode border and the print button
  // share the turned colours.
  s.replace(QStringLiteral("@ACCENT@"), turn(base));
  s.replace(QStringLiteral("@DARK@"), turn(dark));
  return s;
}

// Builds the window top to bottom: header, body and toolbar, then the status bar and the menus.
// The panels in parts_ must exist before this runs. buildMenus hangs its menu on menuBtn, so
// buildHeader must run first.
void TmainForm::buildWindow() {
  auto* central = new QWidget(this);
  central->setObjectName("centralPanel");
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(buildHeader());

  // The sale above; the member, the payment and the settle buttons below it.
  auto* body = new QWidget(central);
  auto* bodyLay = new QVBoxLayout(body);
  bodyLay->setContentsMargins(10, 8, 10, 8);
  bodyLay->setSpacing(8);
  // Stretch 1 gives the sale list all spare height, while the row below keeps its natural height.
  bodyLay->addWidget(parts_->salePanel->build(body), 1);
  auto* side = new QWidget(body);
  auto* sideLay = new QHBoxLayout(side);
  sideLay->setContentsMargins(0, 0, 0, 0);
  sideLay->setSpacing(8);
  // The member panel is built with the sale list, so the sale panel must be built before it.
  sideLay->addWidget(parts_->memberPanel->build(side, parts_->salePanel->list()));
  // Of the three bottom pieces, only the payment panel stretches to take spare width.
  sideLay->addWidget(parts_->paymentPanel->build(side), 1);
  sideLay->addWidget(parts_->paymentPanel->buildSettleButtons(side));
  bodyLay->addWidget(side, 0);
  outer->addWidget(body, 1);

  outer->addWidget(buildToolbar());
  setCentralWidget(central);
  buildStatusBar();
  buildMenus();
  // Setting the current hue again comes last, after every styled widget exists.
  setSkinHue(skinHue());
}

QWidget* TmainForm::buildHeader() {
  // The shop and the menu of the title bar.
  headerPanel = new QWidget(this);
  headerPanel->setObjectName("headerPanel");
  // A plain QWidget paints no style-sheet background unless it has WA_StyledBackground; without it
  // the header's gradient would not show.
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
  // The button opens its menu on any click, because it has no action of its own.
  menuBtn->setPopupMode(QToolButton::InstantPopup);
  head->addWidget(logo);
  head->addSpacing(6);
  head->addWidget(shopTitleLbl);
  head->addSpacing(10);
  // The smaller till name sits at the bottom of the row, level with the foot of the shop title.
  head->addWidget(tillName, 0, Qt::AlignBottom);
  head->addStretch();
  head->addWidget(menuBtn);
  return headerPanel;
}

QWidget* TmainForm::buildToolbar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("toolbarPanel");
  // The same attribute is needed here so that the toolbar's background and top border from the
  // style sheet are drawn.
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
  // The buttons appear in this order from the left.
  for (QToolButton* b : {helpBtn, queryBtn, tongjiBtn, refundBtn, cashboxBtn, shiftBtn, settingBtn})
    lay->addWidget(b);
  // The stretch pushes the SMS and online indicators to the right end of the bar.
  lay->addStretch();
  dxBtn = new QToolButton(bar);
  dxBtn->setObjectName("dxBtn");
  dxBtn->setText(QStringLiteral("短信"));
  // Both indicators start in their off state, with icons, text and tooltips saying so.
  dxBtn->setIcon(SmsIcon(false));
  dxBtn->setIconSize(QSize(22, 22));
  dxBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dxBtn->setToolTip(QStringLiteral("短信功能未启动"));
  dxBtn->setAutoRaise(true);
  dxBtn->setFocusPolicy(Qt::NoFocus);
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

// status1 is the only normal widget and takes the spare width. The others are permanent widgets,
// which stay at the right and are not covered by temporary status messages.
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
  // A copy of dat.db under way, in a place of its own: the cashier's
  // messages in status1 never hide it, nor it them.
  copyStatus = new QLabel(bar);
  copyStatus->setObjectName("copyStatus");
  // The copy label stays hidden until a copy is under way.
  copyStatus->hide();
  bar->addWidget(status1, 1);
  bar->addPermanentWidget(copyStatus);
  bar->addPermanentWidget(status2);
  bar->addPermanentWidget(status3);
  setStatusBar(bar);
}

void TmainForm::buildMenus() {
  // PopupMenu2 becomes the header button's menu once the entries below are added.
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  // The entries are plain UTF-8 literals, hence fromUtf8. Each gets only an object name here, with
  // no connection.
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
  menuBtn->setMenu(PopupMenu2);

  // The tray menu is a child of the window; TillTray takes this same menu for the tray icon and
  // the floating icon.
  trayMenu = new QMenu(this);
  trayMenu->setObjectName("trayMenu");
  N5 = trayMenu->addAction(QStringLiteral("显示收银窗口"));
  N5->setObjectName("N5");
  N6 = trayMenu->addAction(QStringLiteral("退出"));
  N6->setObjectName("N6");
}

void TmainForm::setSaleColumnCaptions() {
  // The sale list's column captions carry the currency symbol from the sale settings, converted
  // from std::string.
  parts_->salePanel->setColumnCaptions(QString::fromStdString(settings_.sale.currencySymbol));
}

}  // namespace shop::till
