#include "cashier/till/till_terminal.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>

#include "cashier/receipt/receipt_text.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/sale/sales_person.h"
#include "cashier/settings/receipt_template_dialog.h"
#include "cashier/settings/settings_dialog.h"
#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_parts.h"
#include "common/core/logging.h"
#include "common/core/text/inifile.h"
#include "common/core/text/textfile.h"
#include "common/core/text/till_ini.h"
#include "common/ui/guard.h"
#include "platform/customer_display.h"

namespace shop::till {

namespace {

QSize ScreenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(1024, 768);
}

// A text file of the program folder, every line followed by CR LF; empty
// when the file is missing.
QString LinesWithCrLf(const QString& path) {
  std::string text;
  if (!ReadTextFile(path.toStdString(), &text)) return {};
  QString out;
  for (const std::string& line : SplitLines(text))
    out += QString::fromStdString(line) + QStringLiteral("\r\n");
  return out;
}

// The shop's receipt template; the built-in one while 打印模板.txt is missing.
QString ReceiptTemplateOf(const QString& appPath) {
  const QString file = appPath + QString::fromUtf8(kReceiptTemplateFileName);
  return QFileInfo::exists(file) ? LinesWithCrLf(file) : BuiltInReceiptTemplate();
}

}  // namespace

TillTerminal::TillTerminal(QMainWindow& window, TDM& dm, ShopSettings& settings, QString iniPath)
    : window_(window), dm_(dm), shop_(settings), iniPath_(std::move(iniPath)) {}

TillTerminal::~TillTerminal() {
  if (bgForm_) delete bgForm_.data();
}

void TillTerminal::attach(TillParts& parts, TillReceipts& receipts, platform::CustomerDisplay& display) {
  parts_ = &parts;
  receipts_ = &receipts;
  display_ = &display;
}

void TillTerminal::readIni() {
  // With the keys of an older back office's cash.ini that the till's file lacks.
  const IniFile ini = LoadTillIni(iniPath_.toStdString());
  // The printer the till was given decides the default, so a test (or a
  // till with no CUPS queue) never picks up a queue of the machine. It is
  // read on the print line; until it has answered, a job asks for it itself.
  const std::optional<PrinterList>& known = receipts_->line().knownPrinters();
  terminal_ = LoadTerminalSettings(ini, known ? known->defaultName : QString());
  printerFromDefault_ = !IniNamesPrinter(ini);
  ApplyTerminalSettings(shop_.sale, terminal_);
  parts_->memberPanel->setPointsKeyHint(terminal_.jifen);
  parts_->paymentPanel->setDiscountKeyHint(terminal_.dazhe);
  parts_->paymentPanel->setOtherMeansEnabled(terminal_.yinlian);
  applyPlacement();
  parts_->memberPanel->setEnabled(true);
  // Without salespeople the box only stands in the way.
  parts_->salePanel->setSalesBoxEnabled(AnySalesPerson(dm_.conn()));
  setSkinHue(terminal_.color);
  TillState& st = dm_.state();
  st.PrinterName = terminal_.printer;
  st.LogoFile = terminal_.logo;
  st.QrCodeFile = terminal_.QRcode;
}

void TillTerminal::readPrinters() {
  receipts_->line().readPrinters(this, [this](const PrinterList& l) {
    if (!printerFromDefault_) return;
    terminal_.printer = l.defaultName;
    dm_.state().PrinterName = l.defaultName;
  });
}

void TillTerminal::applyPlacement() {
  const WindowPlacement p = ReadWindowPlacement(IniFile(iniPath_.toStdString()), ScreenSize());
  // The stored place is that of the window's inside, as writePlacement keeps it.
  window_.setGeometry(p.left, p.top, p.width, p.height);
  if (p.maximized) {
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
  } else if (window_.isMaximized()) {
    window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
  }
}

void TillTerminal::writePlacement() {
  IniFile ini(iniPath_.toStdString());
  const QRect normal = window_.isMaximized() ? window_.normalGeometry() : window_.geometry();
  WriteWindowPlacement(ini, PlacementOf(window_.isMaximized(), normal));
  // Only the window's place is lost: it opens where it was before.
  if (!ini.Save()) qCWarning(lcTill) << "cannot save the window placement to" << iniPath_;
}

void TillTerminal::loadReceiptTexts() {
  const QString app = dm_.state().AppPath;
  templateText_ = ReceiptTemplateOf(app);
  fujiastr_ = LinesWithCrLf(app + QStringLiteral("小票自定义.txt"));
}

void TillTerminal::setSkinHue(int hue) {
  hue_ = qBound(0, hue, 255);
  // On the window's own parts only: dialogs opened over the till keep the
  // common look even where their buttons share a name with the till's.
  const QString sheet = TillSkinStyleSheet(hue_);
  window_.centralWidget()->setStyleSheet(sheet);
  window_.statusBar()->setStyleSheet(sheet);
}

void TillTerminal::showBackground(bool shown) {
  if (shown) {
    if (bgForm_) return;
    bgForm_ = new TBgForm(BackgroundPicture(terminal_, dm_.state().AppPath));
    bgForm_->setGeometry(QRect(QPoint(0, 0), ScreenSize()));
    bgForm_->show();
    bgForm_->setEnabled(false);
    bgForm_->lower();
    if (window_.isVisible()) window_.raise();
  } else if (bgForm_) {
    bgForm_->close();
  }
}

void TillTerminal::OpenTemplateWindow(QWidget* parent) {
  const TillState& st = dm_.state();
  TmubanForm form({st.AppPath, st.CurrentUser, st.PrintTitle, st.WelcomeText}, parent);
  // Saving reloads the template at once; the extra text stays as read at start.
  ui::ConnectGuarded(&form, &TmubanForm::templateSaved, this,
                     [this] { templateText_ = ReceiptTemplateOf(dm_.state().AppPath); });
  form.exec();
}

void TillTerminal::SettingBtnClick() {
  TillState& st = dm_.state();
  TsettingForm::Input in;
  in.iniPath = iniPath_;
  in.appPath = st.AppPath;
  in.currentPrinter = st.PrinterName;
  // The list and the default the till knows so far; the dialog reads them
  // again on the print line, so that it shows what the till does.
  if (const std::optional<PrinterList>& known = receipts_->line().knownPrinters()) {
    in.printers = known->names;
    in.defaultPrinter = known->defaultName;
  }
  in.printLine = &receipts_->line();
  TsettingForm form(in, &window_);
  // The till runs on what the dialog shows from the moment it is up.
  const TerminalSettings& o = form.openedSettings();
  terminal_.dazheK = o.dazheK;
  terminal_.jifenK = o.jifenK;
  terminal_.shuliangK = o.shuliangK;
  terminal_.dayin = o.dayin;
  terminal_.guxian = o.guxian;
  terminal_.onlyhotkey = o.onlyhotkey;
  terminal_.beijing = o.beijing;
  terminal_.mohu = o.mohu;
  ApplyTerminalSettings(shop_.sale, terminal_);

  ui::ConnectGuarded(&form, &TsettingForm::hueChanged, this, [this](int hue) { setSkinHue(hue); });
  ui::ConnectGuarded(&form, &TsettingForm::fullScreenWindowChanged, this,
                     [this](bool full) { window_.setGeometry(TillWindowRect(full, ScreenSize())); });
  ui::ConnectGuarded(&form, &TsettingForm::backgroundWanted, this, [this, &form](bool shown) {
    showBackground(shown);
    form.raise();
  });
  ui::ConnectGuarded(&form, &TsettingForm::backgroundPictureChanged, this, [this](const QString& file) {
    if (bgForm_) bgForm_->painttile(file);
  });
  ui::ConnectGuarded(&form, &TsettingForm::displayTestRequested, this,
                     [this](int port) { StartDisplayTest(*display_, port, this); });
  ui::ConnectGuarded(&form, &TsettingForm::logoFileChanged, this,
                     [this](const QString& file) { dm_.state().LogoFile = file; });
  ui::ConnectGuarded(&form, &TsettingForm::qrCodeFileChanged, this,
                     [this](const QString& file) { dm_.state().QrCodeFile = file; });
  ui::ConnectGuarded(&form, &TsettingForm::templateSettingsRequested, this,
                     [this, &form] { OpenTemplateWindow(&form); });
  if (form.exec() == QDialog::Accepted) readIni();
}

}  // namespace shop::till
