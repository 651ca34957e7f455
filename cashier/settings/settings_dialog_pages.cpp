// The three pages of the settings dialog and their live effects.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cashier/settings/setting_widgets.h"
#include "cashier/settings/settings_dialog.h"
#include "common/ui/guard.h"

namespace shop::till {
namespace {

// Sets the object name from a Latin-1 name and returns the same pointer, still of its own type, so
// a widget can be created, named and stored in one expression.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Creates a named check box owned by the page.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QCheckBox(caption, parent), name);
}

}  // namespace

// The group box has no parent until the constructor adds it to the stacked widget.
// connectBasicPage must run after all four groups, because it uses the pointers they set. Since
// this runs before fill, fill's setChecked calls already reach the toggled handlers, but not the
// clicked ones.
QWidget* TsettingForm::buildBasicPage() {
  auto* page = Named(new QGroupBox(QStringLiteral("基本设置")), "basicPage");
  auto* v = new QVBoxLayout(page);
  buildWindowGroup(page, v);
  buildSmsGroup(page, v);
  buildBackgroundGroup(page, v);
  buildSaleOptionsGroup(page, v);
  v->addStretch();
  connectBasicPage();
  return page;
}

// The customer display, the window and its floating icon.
void TsettingForm::buildWindowGroup(QWidget* page, QVBoxLayout* v) {
  guxianBox_ = Check(page, "guxianBox", QStringLiteral("启用顾客显示屏"));
  comLbl_ = Named(new QLabel(QStringLiteral("顾显接口："), page), "comLbl");
  comBox_ = Named(new QComboBox(page), "comBox");
  // Item i - 1 is COM i, which is why the display test adds 1 to the index.
  for (int i = 1; i <= 7; ++i) comBox_->addItem(QStringLiteral("COM%1").arg(i));
  auto* displayRow = new QHBoxLayout;
  displayRow->addWidget(guxianBox_);
  displayRow->addWidget(comLbl_);
  displayRow->addWidget(comBox_);
  displayRow->addStretch();
  v->addLayout(displayRow);

  maxformBox_ = Check(page, "maxformBox", QStringLiteral("启用全屏窗口"));
  v->addWidget(maxformBox_);

  colorBar_ = Named(new QSlider(Qt::Horizontal, page), "colorBar");
  // The hue range 0 to 255 is what hueChanged sends to the till.
  colorBar_->setRange(0, 255);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(Named(new QLabel(QStringLiteral("窗口颜色："), page), "colorLbl"));
  colorRow->addWidget(colorBar_, 1);
  v->addLayout(colorRow);

  showIcoBox_ = Check(page, "showIcoBox", QStringLiteral("关闭窗口显示收银台悬浮图标"));
  v->addWidget(showIcoBox_);
}

// The SMS notices.
void TsettingForm::buildSmsGroup(QWidget* page, QVBoxLayout* v) {
  dxBox_ = Check(page, "dxBox", QStringLiteral("开启短信通知"));
  v->addWidget(dxBox_);
  dxPanel_ = Named(new QWidget(page), "dxPanel");
  mobileEdit_ = Named(new QLineEdit(dxPanel_), "mobileEdit");
  mobileEdit_->setMaxLength(11);
  // Only digits are accepted, up to 11 of them; an empty box is also valid.
  mobileEdit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), mobileEdit_));
  morethanEdit_ = Named(new QSpinBox(dxPanel_), "morethanEdit");
  // The amount in 元 above which an order is reported to the phone, from 0 to 10000.
  morethanEdit_->setRange(0, 10000);
  // Giving the layout to dxPanel_ means hiding the panel hides the whole row. The 20-pixel left
  // margin indents it under its box.
  auto* dxRow = new QHBoxLayout(dxPanel_);
  dxRow->setContentsMargins(20, 0, 0, 0);
  dxRow->addWidget(mobileEdit_);
  dxRow->addWidget(morethanEdit_);
  dxRow->addWidget(Named(new QLabel(QStringLiteral("元以上订单通知到手机"), dxPanel_), "morethanLbl"));
  dxRow->addStretch();
  v->addWidget(dxPanel_);

  payRemindBox_ = Check(page, "payRemindBox", QStringLiteral("开启会员预充值消费短信提醒"));
  v->addWidget(payRemindBox_);
}

void TsettingForm::buildBackgroundGroup(QWidget* page, QVBoxLayout* v) {
  beijingBox_ = Check(page, "beijingBox", QStringLiteral("启用全屏背景"));
  changeBgBtn_ = Named(new QPushButton(QStringLiteral("更换背景"), page), "changeBgBtn");
  // Flat, blue and underlined, the button reads as a link beside the box.
  changeBgBtn_->setFlat(true);
  changeBgBtn_->setAutoDefault(false);
  changeBgBtn_->setCursor(Qt::PointingHandCursor);
  changeBgBtn_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  auto* bgRow = new QHBoxLayout;
  bgRow->addWidget(beijingBox_);
  bgRow->addWidget(changeBgBtn_);
  bgRow->addStretch();
  v->addLayout(bgRow);
}

// How the sale reads codes, takes payment and rounds.
void TsettingForm::buildSaleOptionsGroup(QWidget* page, QVBoxLayout* v) {
  mohuBox_ = Check(page, "mohuBox", QStringLiteral("条码输入框允许模糊查询"));
  yinlianBox_ = Check(page, "yinlianBox", QStringLiteral("允许其他方式付款"));
  // The order on screen is not the order of the opt numbers. Each box is tied to its Rounding
  // value only in connectBasicPage and setRounding.
  opt2Box_ = Check(page, "opt2Box", QStringLiteral("0.xx抹零计算"));
  opt1Box_ = Check(page, "opt1Box", QStringLiteral("金额0.0x四舍五入"));
  opt3Box_ = Check(page, "opt3Box", QStringLiteral("0.x四舍五入"));
  bigtitleBox_ = Check(page, "bigtitleBox", QStringLiteral("小票标题加大打印"));
  for (QWidget* w : {static_cast<QWidget*>(mohuBox_), static_cast<QWidget*>(yinlianBox_),
                     static_cast<QWidget*>(opt2Box_), static_cast<QWidget*>(opt1Box_),
                     static_cast<QWidget*>(opt3Box_), static_cast<QWidget*>(bigtitleBox_)}) {
    v->addWidget(w);
  }
}

void TsettingForm::connectBasicPage() {
  // Panels that belong to a box are there only while it is checked.
  ui::ConnectGuarded(guxianBox_, &QCheckBox::toggled, this, [this](bool on) {
    comLbl_->setVisible(on);
    comBox_->setVisible(on);
  });
  ui::ConnectGuarded(dxBox_, &QCheckBox::toggled, this, [this](bool on) { dxPanel_->setVisible(on); });

  // Effects on the running till; "取消" does not take them back.
  ui::ConnectGuarded(colorBar_, &QSlider::valueChanged, this, [this](int hue) { Q_EMIT hueChanged(hue); });
  // clicked, unlike toggled, fires only on a user's click, so fill's setChecked sends no live
  // effect.
  ui::ConnectGuarded(maxformBox_, &QCheckBox::clicked, this,
                     [this](bool on) { Q_EMIT fullScreenWindowChanged(on); });
  // All three boxes send the background box's state. Example: clicking the icon box while the
  // background box is unchecked sends backgroundWanted(false).
  for (QCheckBox* b : {beijingBox_, showIcoBox_, yinlianBox_}) {
    ui::ConnectGuarded(b, &QCheckBox::clicked, this,
                       [this] { Q_EMIT backgroundWanted(beijingBox_->isChecked()); });
  }
  ui::ConnectGuarded(guxianBox_, &QCheckBox::clicked, this, [this](bool on) {
    // Only checking the box starts a test. Index 0 becomes port 1, which is COM1.
    if (on) Q_EMIT displayTestRequested(comBox_->currentIndex() + 1);
  });
  ui::ConnectGuarded(changeBgBtn_, &QPushButton::clicked, this, &TsettingForm::chooseBackground);

  for (auto [box, which] : {std::pair{opt1Box_, Rounding::S4r5}, std::pair{opt2Box_, Rounding::Round1},
                            std::pair{opt3Box_, Rounding::Quzheng}}) {
    // ToggleRounding works out the new mode from the current one, the box and its new state.
    // setRounding then sets all three boxes with their signals blocked.
    ui::ConnectGuarded(box, &QCheckBox::toggled, this,
                       [this, which](bool on) { setRounding(ToggleRounding(rounding_, which, on)); });
  }
}

QWidget* TsettingForm::buildKeysPage() {
  auto* page = Named(new QGroupBox(QStringLiteral("快捷键设置")), "keysPage");
  auto* grid = new QGridLayout(page);
  struct Row {
    const char* caption;
    const char* box;
    const char* code;
    ShortcutBox** edit;
    QLabel** label;
  };
  // Each row stores its new box and label through pointer-to-member-pointer, so the loop sets
  // dazheEdit_, dazheKLbl_ and the rest.
  const Row rows[] = {
      {"整单打折快捷键：", "dazheEdit", "dazheKLbl", &dazheEdit_, &dazheKLbl_},
      {"积分操作快捷键：", "jifenEdit", "jifenKLbl", &jifenEdit_, &jifenKLbl_},
      {"商品数量快捷键：", "shuliangEdit", "shuliangKLbl", &shuliangEdit_, &shuliangKLbl_},
  };
  int r = 0;
  for (const Row& row : rows) {
    auto* edit = Named(new ShortcutBox(page), row.box);
    auto* code = Named(new QLabel(page), row.code);
    *row.edit = edit;
    *row.label = code;
    // The captions are narrow UTF-8 literals, unlike the QStringLiteral captions elsewhere, so
    // they are converted with fromUtf8.
    grid->addWidget(new QLabel(QString::fromUtf8(row.caption), page), r, 0);
    grid->addWidget(edit, r, 1);
    grid->addWidget(code, r, 2);
    // The lambda captures the row's own label. A key without a code emits nothing, so the label
    // keeps its earlier code.
    ui::ConnectGuarded(edit, &ShortcutBox::keyCaptured, this,
                       [code](int vk) { code->setText(QString::number(vk)); });
    ++r;
  }
  onlyhotkeyBox_ = Check(page, "onlyhotkeyBox", QStringLiteral("只使用快捷键操作"));
  // The box spans the three columns. The stretch in the next row and in column 3 keeps the grid at
  // the top left.
  grid->addWidget(onlyhotkeyBox_, r, 0, 1, 3);
  grid->setRowStretch(r + 1, 1);
  grid->setColumnStretch(3, 1);
  return page;
}

QWidget* TsettingForm::buildPrintPage() {
  auto* page = Named(new QGroupBox(QStringLiteral("打印设置")), "printPage");
  auto* v = new QVBoxLayout(page);
  buildPrinterGroup(page, v);
  buildPicturesGroup(page, v);
  buildPrintOptionsGroup(page, v);
  v->addStretch();
  // These connections come after the groups because they use the pointers the groups set.
  ui::ConnectGuarded(logoImage_, &ClickablePicture::clicked, this, [this] { choosePicture(true); });
  ui::ConnectGuarded(qrImage_, &ClickablePicture::clicked, this, [this] { choosePicture(false); });
  ui::ConnectGuarded(clearLogoBtn_, &QPushButton::clicked, this, [this] { clearPicture(true); });
  ui::ConnectGuarded(clearQrBtn_, &QPushButton::clicked, this, [this] { clearPicture(false); });
  ui::ConnectGuarded(templateBtn_, &QPushButton::clicked, this,
                     [this] { Q_EMIT templateSettingsRequested(); });
  return page;
}

void TsettingForm::buildPrinterGroup(QWidget* page, QVBoxLayout* v) {
  printerBox_ = Named(new QComboBox(page), "printerBox");
  // Not editable: only listed names can be chosen, either installed printers or the till's lone
  // printer.
  printerBox_->setEditable(false);
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(Named(new QLabel(QStringLiteral("选择打印机："), page), "printerLbl"));
  printerRow->addWidget(printerBox_, 1);
  v->addLayout(printerRow);
  printerNote_ = Named(new QLabel(page), "printerNote");
  printerNote_->hide();
  v->addWidget(printerNote_);
  // activated fires only on a user's choice, not on setCurrentIndex, so printerPicked_ is set only
  // when the user picks a printer.
  connect(printerBox_, &QComboBox::activated, this, [this] { printerPicked_ = true; });
}

// The shop's logo and QR code pictures on the receipt.
void TsettingForm::buildPicturesGroup(QWidget* page, QVBoxLayout* v) {
  auto* pictures = new QGridLayout;
  logoImage_ = Named(new ClickablePicture(page), "logoImage");
  qrImage_ = Named(new ClickablePicture(page), "qrImage");
  clearLogoBtn_ = Named(new QPushButton(QStringLiteral("清除"), page), "clearLogoBtn");
  clearQrBtn_ = Named(new QPushButton(QStringLiteral("清除"), page), "clearQrBtn");
  clearLogoBtn_->setAutoDefault(false);
  clearQrBtn_->setAutoDefault(false);
  pictures->addWidget(Named(new QLabel(QStringLiteral("店铺标志图片："), page), "logoLbl"), 0, 0);
  pictures->addWidget(logoImage_, 0, 1);
  // The clear buttons sit at the bottom of their picture's row.
  pictures->addWidget(clearLogoBtn_, 0, 2, Qt::AlignBottom);
  pictures->addWidget(Named(new QLabel(QStringLiteral("二维码图片："), page), "qrLbl"), 1, 0);
  pictures->addWidget(qrImage_, 1, 1);
  pictures->addWidget(clearQrBtn_, 1, 2, Qt::AlignBottom);
  pictures->setColumnStretch(3, 1);
  v->addLayout(pictures);
}

void TsettingForm::buildPrintOptionsGroup(QWidget* page, QVBoxLayout* v) {
  dayinBox_ = Check(page, "dayinBox", QStringLiteral("暂时不使用打印机"));
  isprtwxqrBox_ = Check(page, "isprtwxqrBox", QStringLiteral("打印微信会员卡二维码"));
  // The button only emits templateSettingsRequested; the caller opens the template window.
  templateBtn_ = Named(new QPushButton(QStringLiteral("打印模板设置"), page), "templateBtn");
  templateBtn_->setAutoDefault(false);
  v->addWidget(dayinBox_);
  v->addWidget(isprtwxqrBox_);
  auto* tplRow = new QHBoxLayout;
  tplRow->addWidget(templateBtn_);
  tplRow->addStretch();
  v->addLayout(tplRow);
}

}  // namespace shop::till
