/*
 * The till's main window. The constructor builds its collaborators in dependency order: terminal,
 * pricing, engine, receipts, settle flow, then the parts that share them. Any dialog or device
 * hook the options leave unset is filled with the real one. FormCreate then loads the shop and
 * till settings and resets the sale state. Timer3 fires once after start to open help on a first
 * run and resend orders, and Timer1 tidies the status line. Window events are routed to the input
 * rule, the copies and the tray; lock and shift hand-over both go through the login hook.
 */
#include "cashier/till/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include "cashier/receipt/till_receipts.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/discount_dialog.h"
#include "cashier/sale/salesperson_dialog.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "cashier/settle/pay_wait_dialog.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/key_help_dialog.h"
#include "cashier/till/lock_screen.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_backup.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_icons.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "cashier/till/till_sms.h"
#include "cashier/till/till_tray.h"
#include "common/core/clock.h"
#include "common/services/settings/shop_settings.h"
#include "common/ui/guard.h"
#include "platform/customer_display.h"

namespace shop::till {

namespace {

// With no primary screen, a 1024×768 area is assumed.
QSize ScreenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(1024, 768);
}

void ShowLoginDialog(TDM& dm, TloginForm::Mode mode, QWidget* parent) {
  TloginForm form(dm, mode, parent);
  form.exec();
}

}  // namespace

TmainForm::TmainForm(TDM& dm, TillWindowOptions options, QWidget* parent)
    : QMainWindow(parent), dm_(dm), opts_(std::move(options)) {
  setObjectName("TmainForm");
  setWindowIcon(TillAppIcon());
  // Without an explicit ini path, the path comes from AppPath and this executable's file name.
  terminal_ = std::make_unique<TillTerminal>(
      *this, dm_, settings_,
      opts_.iniPath.isEmpty() ? TerminalIniPath(dm_.state().AppPath,
                                                QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                              : opts_.iniPath);
  // Any hook left unset gets the real dialog, so the rest of the window can call each one without
  // a null check.
  if (!opts_.loginDialog) opts_.loginDialog = ShowLoginDialog;
  if (!opts_.quantityDialog) opts_.quantityDialog = RunQuantityDialog;
  if (!opts_.discountDialog) opts_.discountDialog = RunDiscountDialog;
  if (!opts_.salesDialog) opts_.salesDialog = RunSalesDialog;
  if (!opts_.settle.payModeDialog) opts_.settle.payModeDialog = RunPayModeDialog;
  if (!opts_.settle.payWait) opts_.settle.payWait = RunPayWait;
  pricingData_ = std::make_unique<DbPricingData>(dm_.conn());
  // The engine reads the settings in place: readIni updates them under it.
  engine_ = std::make_unique<SaleEngine>(*pricingData_, settings_.sale);
  sms_ = std::make_unique<TillSms>(dm_.conn(), std::move(opts_.smsGateway));
  std::shared_ptr<platform::ReceiptPrinter> printer =
      opts_.printer ? std::move(opts_.printer) : std::make_shared<platform::CupsReceiptPrinter>();
  receipts_ = std::make_unique<TillReceipts>(
      std::move(printer), dm_.state().AppPath,
      [this](const QString& line) {
        // The printer's answer may come after the settle said it was done: kept beside that.
        const QString done = QStringLiteral("处理完毕，等待下一位顾客");
        // When the status already shows the finished text, the printer's line is appended after a
        // semicolon instead of replacing it.
        setStatus1(status1->text().startsWith(done) ? done + QStringLiteral("；") + line : line);
      },
      opts_.receiptPictureWait, opts_.printWait, this);
  // A wait on the printer stays on show until it has answered.
  receipts_->setWaitNote([this](const QString& line) { setStatus1(line); });
  if (!opts_.printTextFile)
    opts_.printTextFile = [this](const QString& path) { receipts().printFile(path, true); };
  display_ = opts_.display ? std::move(opts_.display) : std::make_unique<platform::CustomerDisplay>();
  // The busy check reads shell_.CardDialogActive at each call, so it follows the flag live.
  busy_ = std::make_unique<TillBusy>([this] { return shell_.CardDialogActive; });
  // The settle flow is built before the parts because parts_->settle is pointed at it just after
  // they are created.
  settle_ = std::make_unique<SettleFlow>(*this, dm_, settings_, terminal(), sale_, opts_.http, opts_.settle);

  parts_ = std::make_unique<TillParts>(*this, dm_, opts_, settings_, terminal(), shell_, sale_, *engine_,
                                       *display_);
  parts_->settle = settle_.get();
  recall_ = std::make_unique<TillRecall>(*parts_, *busy_);
  windows_ = std::make_unique<TillWindows>(*parts_, *busy_);
  // Runs before the tray, the copies and parts_->salesStatus take trayMenu, copyStatus and
  // status3.
  buildWindow();
  tray_ = std::make_unique<TillTray>(*this, iniPath(), trayMenu);
  terminal_->attach(*parts_, *receipts_, *display_);
  copies_ = std::make_unique<TillCopies>(*parts_, copyStatus);
  parts_->salesStatus = status3;
  parts_->connectParts();
  connectShell();
  TillOnline::Options online{.check = opts_.onlineCheck,
                             .greetingDelay = opts_.greetingDelay,
                             // The start timer found the till offline: the answer came late, resend now.
                             .wentOnline = [this] {
                               // While Timer3 is still pending, its own ResendOrders will run, so
                               // the resend happens here only once Timer3 has fired.
                               if (!Timer3.isActive()) settle_->ResendOrders();
                             }};
  online_ = std::make_unique<TillOnline>(dm_, opts_.http, *this, ifonlinestatus, std::move(online));

  Timer1.setObjectName("Timer1");
  Timer1.setInterval(opts_.clockInterval);
  ui::ConnectGuarded(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer3.setObjectName("Timer3");
  Timer3.setSingleShot(true);
  Timer3.setInterval(opts_.startInterval);
  ui::ConnectGuarded(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });

  // Runs last because it uses online_, copies_, tray_, terminal_ and parts_, all built above.
  FormCreate();
}

// copies_ is reset first, then online_, then the parts, then tray_, then sms_.
TmainForm::~TmainForm() {
  // FormDestroy. A copy under way stops first and takes its part-written
  // file with it. The parts go next: nothing may report to the sale while
  // the components are taken down.
  copies_.reset();
  online_.reset();
  parts_.reset();
  tray_.reset();
  sms_.reset();
}

void TmainForm::connectShell() {
  ui::ConnectGuarded(helpBtn, &QToolButton::clicked, this, [this] { HelpBtnClick(); });
  ui::ConnectGuarded(shiftBtn, &QToolButton::clicked, this, [this] { ShiftHandover(); });
  ui::ConnectGuarded(settingBtn, &QToolButton::clicked, this, [this] { SettingBtnClick(); });
  ui::ConnectGuarded(dxBtn, &QToolButton::clicked, this, [this] { SmsBtnClick(); });
  ui::ConnectGuarded(ifonlinestatus, &QToolButton::clicked, this, [this] { SmsBtnClick(); });
  ui::ConnectGuarded(findChild<QAction*>("F11"), &QAction::triggered, this, [this] { HelpBtnClick(); });
  ui::ConnectGuarded(zhuxiao, &QAction::triggered, this, [this] { ShiftHandover(); });
  ui::ConnectGuarded(lockAction, &QAction::triggered, this, [this] { LockScreen(); });
  ui::ConnectGuarded(N5, &QAction::triggered, this, [this] { ShowTillFromTray(); });
  ui::ConnectGuarded(N6, &QAction::triggered, this, [this] { ExitFromTray(); });
  ui::ConnectGuarded(findChild<QAction*>("F21"), &QAction::triggered, this,
                     [this] { BirthdayReminderKey(); });
  ui::ConnectGuarded(findChild<QAction*>("F31"), &QAction::triggered, this, [this] { GoodsQueryKey(); });
  ui::ConnectGuarded(findChild<QAction*>("F41"), &QAction::triggered, this,
                     [this] { DayStatistics(kViewPasswordMenuCaption); });
  ui::ConnectGuarded(queryBtn, &QToolButton::clicked, this, [this] { GoodsQueryKey(); });
  ui::ConnectGuarded(tongjiBtn, &QToolButton::clicked, this,
                     [this] { DayStatistics(kViewPasswordKeyCaption); });
  ui::ConnectGuarded(refundBtn, &QToolButton::clicked, this, [this] { refundBtnClick(); });
  ui::ConnectGuarded(cashboxBtn, &QToolButton::clicked, this, [this] { cashboxBtnClick(); });
}

void TmainForm::FormCreate() {
  TillState& st = dm_.state();
  // The shop-wide part first, so that readIni puts this till's options into it.
  settings_ = LoadShopSettings(dm_.conn());
  readIni();
  shell_.CardDialogActive = false;

  QDir().mkpath(st.AppPath + QStringLiteral("qrcode"));

  ShareWithTillState(st, settings_);
  online_->startCheck();
  terminal_->readPrinters();

  setWindowTitle(TillWindowTitle(settings_, st.ShopID));
  shopTitleLbl->setText(windowTitle());
  status1->setText(QStringLiteral("提示：请使用键盘操作"));
  RepairAddRate(dm_.conn());

  setSaleColumnCaptions();
  terminal_->loadReceiptTexts();

  // The copy itself starts once the window is up (showEvent).
  copies_->setStartupCopyDue(BackupDueAtStart(settings_.backupEvery, CurrentClock().nowLocal().date()));

  Timer3.start();
  Timer1.start();
  status2->setText(QStringLiteral("收银员：") + st.CurrentUser);

  // F9 taken by another program simply does nothing.
  if (opts_.desktopIntegration) tray_->registerHotKey();

  parts_->paymentPanel->setCurrencySymbol(st.CurrencySymbol);
  // The sale starts in entry stage 1, with no salesperson (-1), the card cleared and the order
  // number set to this placeholder.
  shell_.EntryStage = 1;
  shell_.OrderNo = QStringLiteral("00000000000");
  shell_.sales_id = -1;
  ClearMember(sale_);

  if (terminal().beijing) showBackground(true);
  if (terminal().maxform) setGeometry(QRect(QPoint(0, 0), ScreenSize()));

  // The customer display is opened on the configured com value plus one, at
  // platform::kDisplayBaud.
  if (terminal().guxian) display_->Open(terminal().com + 1, platform::kDisplayBaud);
  // The icon and tooltip change only when the probe calls back.
  sms_->probe(settings_.newsms, [this] {
    dxBtn->setIcon(SmsIcon(true));
    dxBtn->setToolTip(QStringLiteral("短信服务已启用"));
  });

  if (opts_.desktopIntegration) tray_->showTrayIcon(windowTitle());
}

void TmainForm::Timer1Timer() {
  const QString text = status1->text();
  // Only a status line containing "完毕" or "成功" is replaced by the date and time. Other messages
  // stay until something else replaces them.
  if (text.contains(QStringLiteral("完毕")) || text.contains(QStringLiteral("成功"))) {
    status1->setText(CurrentClock().nowLocal().toString(QStringLiteral("MM月dd日 hh:mm")));
  }
}

void TmainForm::Timer3Timer() {
  // Timer3 is single-shot, and this stop also makes isActive() false, which is what the wentOnline
  // callback checks before resending.
  Timer3.stop();
  // Until a first receipt is written (no output.txt), the start opens with the keys' help.
  if (!QFile::exists(dm_.state().AppPath + QStringLiteral("output.txt"))) HelpBtnClick();
  settle_->ResendOrders();
}

void TmainForm::WindowActivated() {
  // Activation while the window is hidden leaves the focus alone.
  if (isVisible()) parts_->input->After(TillEvent::Activated);
}

void TmainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  copies_->windowShown(e->spontaneous());
}

void TmainForm::setStatus1(const QString& text) { status1->setText(text); }
void TmainForm::setStatus2(const QString& text) { status2->setText(text); }
QString TmainForm::status1Text() const { return status1->text(); }
QString TmainForm::status2Text() const { return status2->text(); }

void TmainForm::ExitFromTray() {
  canexit_ = true;
  close();
}

void TmainForm::closeEvent(QCloseEvent* e) {
  // FormClose.
  if (terminal().guxian) display_->ClearAndRelease();
  terminal_->writePlacement();
  // The window closes for good only after ExitFromTray or when the tray icon is off. Every other
  // close is ignored and the till hides to its floating icon.
  if (canexit_ || !terminal().showIco) {
    // The program ends: a copy under way stops between its chunks.
    copies_->cancel();
    e->accept();
    Q_EMIT closedForGood();
    return;
  }
  e->ignore();
  HideToFloatingIcon();
}

void TmainForm::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    WindowActivated();
  } else if (e->type() == QEvent::WindowStateChange && isMinimized()) {
    tray_->minimised();
  }
}

void TmainForm::HelpBtnClick() {
  ThelpForm form(terminal(), parts_->salePanel->salesBoxEnabled(), this);
  form.exec();
  // Text scanned while the help was up is handed to the input rule after the dialog has closed.
  parts_->input->ScanAfterWindow(form.scanned());
}

void TmainForm::LockScreen() {
  {
    // The till's own window (transient for it), so the desktop hands the
    // focus back to the till when it goes.
    TlockForm lock(dm_, opts_.loginDialog, this);
    // The lock covers the window's geometry(), its client area without the frame.
    lock.cover(geometry());
    lock.exec();
  }
  // The status line is refreshed after any unlock, because the unlocking user may differ from the
  // one locked out.
  status2->setText(QStringLiteral("收银员：") + dm_.state().CurrentUser);
  // The lock's window is gone now; the desktop may have left the focus on
  // it, or on none: the till asks for it, and the input rule places it.
  raise();
  activateWindow();
}

void TmainForm::ShiftHandover() {
  // The status line is refreshed whatever the hand-over's outcome; if no one logs in, CurrentUser
  // keeps its earlier value.
  opts_.loginDialog(dm_, TloginForm::Mode::ShiftHandover, this);
  status2->setText(QStringLiteral("收银员：") + dm_.state().CurrentUser);
}

void TmainForm::SmsBtnClick() { sms_->openWindow(this, dm_.state().AppPath); }

}  // namespace shop::till
