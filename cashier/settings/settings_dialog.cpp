/*
 * Builds the settings dialog and carries it from open to OK. The constructor creates the side
 * buttons and the three pages, reads the INI file into opened_, fills the controls from it and may
 * ask the print line for the printer list, which printersRead fills in later. OK goes through
 * current(), which lays the controls' values over opened_, then save(), which writes a fresh copy
 * of the file. The pictures and the background skip that path: each is written to the file and
 * signalled as soon as it is chosen. The printer list depends on three flags, printersKnown_,
 * iniNamesPrinter_ and printerPicked_, which the constructor, printersRead, fill and save share.
 */
#include "cashier/settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/receipt/print_line.h"
#include "cashier/settings/setting_widgets.h"
#include "common/core/text/till_ini.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/customer_display.h"

namespace shop::till {
namespace {

// The file filter used both by the background picker and by the logo and QR code pickers.
const QString kPictureFilter = QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.ico)");

std::filesystem::path ToPath(const QString& s) { return std::filesystem::path(s.toStdString()); }

}  // namespace

TsettingForm::TsettingForm(Input input, QWidget* parent) : QDialog(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("TsettingForm"));
  setWindowTitle(QStringLiteral("设置"));
  setModal(true);

  auto* side = new QVBoxLayout;
  basicBtn_ = new QPushButton(QStringLiteral("基本设置"), this);
  basicBtn_->setObjectName(QStringLiteral("basicBtn"));
  keysBtn_ = new QPushButton(QStringLiteral("快捷键"), this);
  keysBtn_->setObjectName(QStringLiteral("keysBtn"));
  printBtn_ = new QPushButton(QStringLiteral("打印设置"), this);
  printBtn_->setObjectName(QStringLiteral("printBtn"));
  // Each side button is checkable so that showPage can mark the page that is up.
  for (QPushButton* b : {basicBtn_, keysBtn_, printBtn_}) {
    b->setCheckable(true);
    b->setAutoDefault(false);
    side->addWidget(b);
  }
  side->addStretch();

  // The pages have no tabs of their own: the buttons beside them switch.
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pages"));
  // The order of adding gives the page indexes 0, 1 and 2 that the button lambdas pass to
  // showPage. Building the pages also creates every control that fill() uses further down.
  pages_->addWidget(buildBasicPage());
  pages_->addWidget(buildKeysPage());
  pages_->addWidget(buildPrintPage());

  auto* okBtn = new QPushButton(QStringLiteral("确定"), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  auto* cancelBtn = new QPushButton(QStringLiteral("取消"), this);
  cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
  // Enter belongs to the shortcut boxes; it must not press OK by surprise.
  okBtn->setAutoDefault(false);
  cancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okBtn);
  buttons->addWidget(cancelBtn);

  auto* body = new QHBoxLayout;
  body->addLayout(side);
  body->addWidget(pages_, 1);
  auto* root = new QVBoxLayout(this);
  root->addLayout(body);
  root->addLayout(buttons);

  ui::ConnectGuarded(basicBtn_, &QPushButton::clicked, this, [this] { showPage(0); });
  ui::ConnectGuarded(keysBtn_, &QPushButton::clicked, this, [this] { showPage(1); });
  ui::ConnectGuarded(printBtn_, &QPushButton::clicked, this, [this] { showPage(2); });
  ui::ConnectGuarded(okBtn, &QPushButton::clicked, this, &TsettingForm::save);
  ui::ConnectGuarded(cancelBtn, &QPushButton::clicked, this, &TsettingForm::reject);

  // The printer list: installed printers only, nothing typed. Until the
  // print line has answered, the till's printer stands alone in it, so OK
  // keeps what the till has.
  printersKnown_ = input_.printers.has_value();
  // printersKnown_ has to be set before fill(): fill adds the till's printer as a lone item only
  // while the installed list is unknown.
  if (printersKnown_) printerBox_->addItems(*input_.printers);

  // Read as the till reads it: what the dialog shows is what the till does.
  const IniFile ini = LoadTillIni(ToPath(input_.iniPath));
  // Records whether the file names a printer at all. printersRead and save use this to decide
  // whether the default queue stands in.
  iniNamesPrinter_ = IniNamesPrinter(ini);
  // An unset defaultPrinter is passed as an empty name.
  opened_ = LoadTerminalSettings(ini, input_.defaultPrinter.value_or(QString()));
  fill(opened_);
  showPage(0);

  // Both callbacks run with this dialog as their context. The first fills the list. The second
  // only changes the note, which stays visible.
  if (input_.printLine) {
    printerNote_->setText(kPrintersReading);
    printerNote_->show();
    input_.printLine->readPrinters(
        this, [this](const PrinterList& l) { printersRead(l); },
        [this] { printerNote_->setText(kPrintersNotReadYet); });
  }
}

// Example: if the user picked from a list with no current item, the result is empty. If nothing
// was picked and currentPrinter is "P1", the result is "P1". Otherwise it is the file's printer,
// or the default printer that printersRead put in its place.
QString TsettingForm::shownPrinter() const {
  if (printerPicked_) return printerBox_->currentIndex() < 0 ? QString() : printerBox_->currentText();
  if (input_.currentPrinter && !input_.currentPrinter->isEmpty()) return *input_.currentPrinter;
  return opened_.printer;
}

void TsettingForm::printersRead(const PrinterList& list) {
  // The picked name is read before the box is cleared below, because after the clear only the box
  // holds it.
  const QString picked = printerPicked_ ? shownPrinter() : QString();
  // The default stands for a printer the file does not name.
  if (!iniNamesPrinter_) opened_.printer = list.defaultName;
  // When nothing was picked, shownPrinter is called after opened_.printer was updated. Example:
  // the file names no printer, currentPrinter is unset and the list's default is "P2", so "P2" is
  // selected.
  const QString now = printerPicked_ ? picked : shownPrinter();
  {
    // The blocker keeps the clear and refill from emitting the box's change signals.
    const QSignalBlocker block(printerBox_);
    printerBox_->clear();
    printerBox_->addItems(list.names);
    printersKnown_ = true;
    // MatchFixedString compares without regard to case. A name that is not installed gives -1, so
    // nothing is selected.
    printerBox_->setCurrentIndex(now.isEmpty() ? -1 : printerBox_->findText(now, Qt::MatchFixedString));
  }
  printerNote_->hide();
}

// Exactly one side button stays checked for the indexes 0 to 2.
void TsettingForm::showPage(int index) {
  pages_->setCurrentIndex(index);
  basicBtn_->setChecked(index == 0);
  keysBtn_->setChecked(index == 1);
  printBtn_->setChecked(index == 2);
}

void TsettingForm::fill(const TerminalSettings& s) {
  guxianBox_->setChecked(s.guxian);
  comBox_->setCurrentIndex(s.com);
  comLbl_->setVisible(s.guxian);
  comBox_->setVisible(s.guxian);
  maxformBox_->setChecked(s.maxform);
  {
    // Filling is not a move of the slider: the till's hue stays as it is.
    const QSignalBlocker block(colorBar_);
    colorBar_->setValue(s.color);
  }
  showIcoBox_->setChecked(s.showIco);
  dxBox_->setChecked(s.dx);
  dxPanel_->setVisible(s.dx);
  mobileEdit_->setText(s.mobile);
  morethanEdit_->setValue(s.morethan);
  payRemindBox_->setChecked(s.payRemind);
  beijingBox_->setChecked(s.beijing);
  mohuBox_->setChecked(s.mohu);
  yinlianBox_->setChecked(s.yinlian);
  setRounding(s.rounding);
  bigtitleBox_->setChecked(s.bigtitle);

  dazheEdit_->setText(s.dazhe);
  // The key codes are kept as decimal text in the labels. current() reads them back through
  // KeyCodeOrNoKey.
  dazheKLbl_->setText(QString::number(s.dazheK));
  jifenEdit_->setText(s.jifen);
  jifenKLbl_->setText(QString::number(s.jifenK));
  shuliangEdit_->setText(s.shuliang);
  shuliangKLbl_->setText(QString::number(s.shuliangK));
  onlyhotkeyBox_->setChecked(s.onlyhotkey);

  // The list shows the till's printer, or nothing when it is not installed.
  const QString shown = input_.currentPrinter ? *input_.currentPrinter : s.printer;
  if (!printersKnown_ && !shown.isEmpty() && printerBox_->findText(shown, Qt::MatchFixedString) < 0)
    printerBox_->addItem(shown);
  // If the list is known and the till's printer is not in it, no item is selected, and current()
  // then writes an empty printer.
  printerBox_->setCurrentIndex(shown.isEmpty() ? -1 : printerBox_->findText(shown, Qt::MatchFixedString));
  // These paths are changed only by choosePicture, clearPicture and chooseBackground, and
  // current() copies them back unchanged.
  logo_ = s.logo;
  qrcode_ = s.QRcode;
  pic_ = s.pic;
  showPictureOrNote(logoImage_, logo_);
  showPictureOrNote(qrImage_, qrcode_);
  dayinBox_->setChecked(s.dayin);
  isprtwxqrBox_->setChecked(s.isprtwxqr);
}

// An empty or missing file leaves the box blank. A file that exists but cannot be read as a
// picture shows a note instead.
void TsettingForm::showPictureOrNote(ClickablePicture* box, const QString& file) {
  box->setText(QString());
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    box->clearPicture();
    return;
  }
  // A file that is there but no picture must not keep the dialog from opening.
  if (!box->showFile(file)) box->setText(QStringLiteral("图片无法显示"));
}

// rounding_ is the only state here; the boxes just mirror it. Blocking their signals keeps the
// toggled handlers from calling setRounding again for each box that this loop sets.
void TsettingForm::setRounding(Rounding r) {
  rounding_ = r;
  for (auto [box, which] : {std::pair{opt1Box_, Rounding::S4r5}, std::pair{opt2Box_, Rounding::Round1},
                            std::pair{opt3Box_, Rounding::Quzheng}}) {
    const QSignalBlocker block(box);
    box->setChecked(r == which);
  }
}

// A negative combo index is written as 0, which is COM1. A list with no current item is written as
// an empty printer.
TerminalSettings TsettingForm::current() const {
  TerminalSettings s = opened_;  // keys the dialog does not show stay as read
  s.dazhe = dazheEdit_->text().trimmed();
  s.dazheK = KeyCodeOrNoKey(dazheKLbl_->text());
  s.jifen = jifenEdit_->text().trimmed();
  s.jifenK = KeyCodeOrNoKey(jifenKLbl_->text());
  s.shuliang = shuliangEdit_->text().trimmed();
  s.shuliangK = KeyCodeOrNoKey(shuliangKLbl_->text());
  s.dayin = dayinBox_->isChecked();
  s.beijing = beijingBox_->isChecked();
  s.maxform = maxformBox_->isChecked();
  s.guxian = guxianBox_->isChecked();
  s.com = comBox_->currentIndex() < 0 ? 0 : comBox_->currentIndex();
  s.color = colorBar_->value();
  s.bigtitle = bigtitleBox_->isChecked();
  s.onlyhotkey = onlyhotkeyBox_->isChecked();
  s.mohu = mohuBox_->isChecked();
  s.yinlian = yinlianBox_->isChecked();
  s.showIco = showIcoBox_->isChecked();
  s.dx = dxBox_->isChecked();
  s.morethan = morethanEdit_->value();
  s.mobile = mobileEdit_->text();
  s.payRemind = payRemindBox_->isChecked();
  s.rounding = rounding_;
  s.printer = printerBox_->currentIndex() < 0 ? QString() : printerBox_->currentText();
  s.isprtwxqr = isprtwxqrBox_->isChecked();
  s.logo = logo_;
  s.QRcode = qrcode_;
  s.pic = pic_;
  return s;
}

void TsettingForm::save() {
  const TerminalSettings s = current();
  // When the shortcut names conflict nothing is written and the dialog stays open.
  if (const QString conflict = ShortcutConflictMessage(s); !conflict.isEmpty()) {
    ShowInfoBox(conflict);
    return;
  }
  // Read the file again: the pictures chosen meanwhile are in it already.
  IniFile ini(ToPath(input_.iniPath));
  // SaveTerminalSettings is given a fresh read of the file. The picture keys it writes come from
  // logo_, qrcode_ and pic_, which match what the pickers already wrote.
  SaveTerminalSettings(ini, s);
  // The list never came and the file names no printer: it still names none,
  // so the till goes on with the default queue.
  if (!printersKnown_ && !iniNamesPrinter_) ini.EraseKey(kCashSection, "printer");
  // If the save fails the dialog stays open and result_ keeps its earlier value.
  if (!ini.Save()) {
    ShowErrorBox(QStringLiteral("设置无法保存，请检查程序文件夹是否可以写入：") + input_.iniPath);
    return;
  }
  result_ = s;
  accept();
}

// The picture is written to the file at once, and "取消" does not take it back. pic_ and the signal
// change only after the write succeeds. A cancelled or empty choice does nothing.
void TsettingForm::chooseBackground() {
  const auto file = ui::OpenFileName(QStringLiteral("更换背景"), input_.appPath, kPictureFilter);
  if (!file || file->isEmpty()) return;
  if (!WriteBackgroundPicture(input_.iniPath, *file)) {
    ShowErrorBox(QStringLiteral("设置无法保存，请检查程序文件夹是否可以写入：") + input_.iniPath);
    return;
  }
  pic_ = *file;
  Q_EMIT backgroundPictureChanged(*file);
}

void TsettingForm::choosePicture(bool logo) {
  const auto file = ui::OpenFileName(logo ? QStringLiteral("店铺标志图片") : QStringLiteral("二维码图片"),
                                     input_.appPath, kPictureFilter);
  if (!file || file->isEmpty()) return;
  ClickablePicture* box = logo ? logoImage_ : qrImage_;
  QPixmap probe;
  // The file is loaded once as a test, so a file that is not a picture is never written to the INI
  // file.
  if (!probe.load(*file)) {
    ShowErrorBox(QStringLiteral("图片无法打开：") + *file);
    return;
  }
  if (!(logo ? WriteLogoFile : WriteQrCodeFile)(input_.iniPath, *file)) {
    ShowErrorBox(QStringLiteral("设置无法保存，请检查程序文件夹是否可以写入：") + input_.iniPath);
    return;
  }
  // This clears any "图片无法显示" note that showPictureOrNote may have left.
  box->setText(QString());
  box->showFile(*file);
  (logo ? logo_ : qrcode_) = *file;
  if (logo) {
    Q_EMIT logoFileChanged(*file);
  } else {
    Q_EMIT qrCodeFileChanged(*file);
  }
}

void TsettingForm::clearPicture(bool logo) {
  // Writing an empty name clears the key. The box, the member and the signal change only after the
  // write succeeds.
  if (!(logo ? WriteLogoFile : WriteQrCodeFile)(input_.iniPath, QString())) {
    ShowErrorBox(QStringLiteral("设置无法保存，请检查程序文件夹是否可以写入：") + input_.iniPath);
    return;
  }
  ClickablePicture* box = logo ? logoImage_ : qrImage_;
  box->setText(QString());
  box->clearPicture();
  (logo ? logo_ : qrcode_).clear();
  if (logo) {
    Q_EMIT logoFileChanged(QString());
  } else {
    Q_EMIT qrCodeFileChanged(QString());
  }
}

// Example: a 1366 x 768 screen, not full screen, gives x = 283, y = 84, 800 x 600. A screen
// narrower than 800 gives a negative x.
QRect TillWindowRect(bool fullScreen, QSize screen) {
  if (fullScreen) return QRect(QPoint(0, 0), screen);
  const QSize size(800, 600);
  return QRect(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size);
}

void StartDisplayTest(platform::CustomerDisplay& display, int port, QObject* context, int delayMs) {
  // The context must not outlive the display.
  display.Open(port, platform::kDisplayBaud);
  // The display is captured by reference. Tying the timer to context drops the call if context is
  // destroyed first.
  QTimer::singleShot(delayMs, context, [&display] { display.ShowTestText(); });
}

}  // namespace shop::till
