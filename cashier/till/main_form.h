#pragma once
// The till window: the sale list, the member and payment boxes, the totals,
// the toolbar and the status lines. The window itself is the shell: what
// happens when it is created (the shop-wide settings read once, the start-up
// backup started in the background, the display, the SMS account check, the background check that
// switches the till online and starts the push channel), when it is shown,
// hidden to the floating icon, locked and closed. The sale, member and
// payment panels and the key handling are units of their own (TillParts).
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "cashier/push/push_target.h"
#include "cashier/returns/refund_dialog.h"
#include "cashier/sale/entry_rules.h"
#include "cashier/sale/quantity_dialog.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/sale/sales_person.h"
#include "cashier/settle/settle_flow.h"
#include "cashier/settle/settle_host.h"
#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/terminal_settings.h"
#include "cashier/till/background_window.h"
#include "cashier/till/hold_and_recall.h"
#include "cashier/till/login_dialog.h"
#include "cashier/till/till_backup.h"
#include "cashier/till/till_copies.h"
#include "cashier/till/till_online.h"
#include "cashier/till/till_sms.h"
#include "cashier/till/till_terminal.h"
#include "cashier/till/till_tray.h"
#include "cashier/till/till_windows.h"
#include "common/core/text/money.h"
#include "platform/customer_display.h"
#include "platform/receipt_printer.h"
#include "platform/sms_gateway.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QAction;
class QDialog;
class QWidget;

namespace shop {
class PushClient;
struct PushMessage;
}  // namespace shop

namespace shop::till {

class TDM;
class TillBusy;
class TtopForm;
struct SmsGatewayLine;
class TillReceipts;
class DbPricingData;

// What the window is given besides the data module; tests replace the
// devices, the network check and the timer intervals.
struct TillWindowOptions {
  QString iniPath;                                // empty: beside the executable (TerminalIniPath)
  std::chrono::milliseconds clockInterval{6000};  // Timer1: the clock replaces "done" messages
  std::chrono::milliseconds startInterval{1000};  // Timer3: one-shot after creation
  std::chrono::milliseconds greetingDelay{3000};  // the push greeting after going online
  // The start-up reachability check, run on the task pool. Unset: IsNetworkOnline.
  std::function<bool()> onlineCheck;
  std::unique_ptr<platform::SmsGateway> smsGateway;    // unset: the installed plug-in
  std::unique_ptr<platform::CustomerDisplay> display;  // unset: the serial display
  std::shared_ptr<platform::ReceiptPrinter> printer;   // unset: the system's printers (CUPS)
  std::chrono::milliseconds receiptPictureWait{5000};  // a receipt waits this long for its QR picture
  // A printer call (always on the task pool) unanswered this long is said in the status line.
  std::chrono::milliseconds printWait{3000};
  // Tray icon and the global F9 key (the desktop's; tests leave them out).
  bool desktopIntegration = true;
  // Shows the login dialog over `parent` for the lock and the shift
  // hand-over; returns when it closed. Unset: TloginForm.
  std::function<void(TDM&, TloginForm::Mode, QWidget* parent)> loginDialog;
  // The sale's dialogs, each shown modally over `parent`; none is the answer
  // of a dialog closed without OK. Unset: the real dialogs.
  std::function<std::optional<QuantityCheck>(QWidget* parent, const QuantityInput&)> quantityDialog;
  std::function<std::optional<PriceEntry>(QWidget* parent)> priceDialog;
  std::function<std::optional<PayCheck>(QWidget* parent, const DiscountOpen&)> discountDialog;
  std::function<std::optional<SalesPerson>(QWidget* parent, db::Connection&)> salesDialog;
  // The member dialogs (the card dialog with its context, the count-card
  // dialog: true when the uses went onto the sale). Unset: the real dialogs.
  std::function<CardDialogOutcome(QWidget* parent, CardDialogContext ctx, const CardDialogInput&)> cardDialog;
  std::function<bool(QWidget* parent, const CountFormInput&, SaleEngine&, Sale&)> countDialog;
  // Asks whether a card box text is a WeChat card (on the task pool). Unset: QueryWxCardDetail.
  std::function<std::optional<WxCardDetail>(const std::string& code)> wxCardQuery;
  // The till's card issue with the number typed; the new number when saved.
  // Unset: TmemberaddForm.
  std::function<std::optional<QString>(QWidget* parent, db::Connection&, const QString& cardNo)>
      newCardDialog;
  // Prints a text file of the program folder (the member sheet). Unset: the
  // till's receipt printer, with the logo and the shop's QR picture.
  PrintFileHook printTextFile;
  // The settle's steps after the save, its dialogs and its draw (SettleFlowOptions).
  SettleFlowOptions settle;
  // Shows a modal window of the till (held orders, cash box, day figures,
  // day brief, goods query) and returns its result. Unset: exec().
  std::function<int(QDialog& dialog)> runDialog;
  // The return window; none: closed without "退货". Unset: TrefundForm.
  std::function<std::optional<RefundResult>(QWidget* parent, db::Connection&, const Sale&)> refundDialog;
  HttpOptions http;  // scan payments, order uploads and the push actions' requests
  // A key held back in a dialog to see whether a scanner is typing it is
  // typed after this when no key follows (common/ui/scanner_run.h).
  std::chrono::milliseconds keyEchoDelay{60};
  // The background copy of dat.db behind the start-up and after-sale
  // copies. Unset: db::CopyShopFile.
  TillShopCopy::CopyFunction shopCopy;
};

// The window's own state beside the sale; the member state is the Sale's.
struct TillShellState {
  int EntryStage = 1;  // 1 goods entry, 2 payment entry, 3 payment checked
  QString OrderNo = QStringLiteral("00000000000");
  int sales_id = -1;  // no salesperson
  QString sales_name;
  bool CardDialogActive = false;  // the member card dialog is up
};

// The window's style sheet with the accent colours turned by the skin's hue
// offset (0..255; 0 keeps the shop's blue).
QString TillSkinStyleSheet(int hue);

struct TillParts;

class TmainForm : public QMainWindow, public TillPushTarget, public SettleHost {
  Q_OBJECT

 public:
  explicit TmainForm(TDM& dm, TillWindowOptions options = {}, QWidget* parent = nullptr);
  ~TmainForm() override;

  TDM& dm() { return dm_; }
  // The shop-wide settings read at creation, with this till's INI options in
  // settings().sale. Read-only for everyone but readIni.
  const ShopSettings& settings() const { return settings_; }
  const TerminalSettings& terminal() const { return terminal_->settings(); }
  QString iniPath() const { return terminal_->iniPath(); }
  const TillShellState& shell() const { return shell_; }
  // The sale on the till; the window's parts change it through the engine.
  const Sale& sale() const { return sale_; }

  // The receipt template (every line followed by CR LF) and the extra text of
  // 小票自定义.txt, read at creation.
  const QString& templateText() const { return terminal_->templateText(); }
  const QString& fujiastr() const { return terminal_->fujiastr(); }

  bool SmsGatewayReady() const { return sms_->ready(); }
  bool SmsGatewayLoggedIn() const { return sms_->loggedIn(); }
  // The start-up check of the SMS account has answered (it runs on the task pool).
  bool SmsProbeFinished() const { return sms_->probed(); }
  bool smsButtonOn() const { return sms_->buttonOn(); }
  platform::SmsGateway& smsGateway() { return sms_->gateway(); }
  std::shared_ptr<SmsGatewayLine> smsLine() const { return sms_->line(); }
  platform::CustomerDisplay& customerDisplay() { return *display_; }
  // The network check, the online button and the push channel (till_online.h).
  PushClient& pushClient() { return online_->pushClient(); }
  // Pushed messages for this shop go here (the actions are the sale's).
  void setPushHandler(std::function<void(const PushMessage&)> handler) {
    online_->setPushHandler(std::move(handler));
  }

  // The floating icon; made once, after the window (the program does it).
  TtopForm* createTopForm() { return tray_->createTopForm(); }
  TtopForm* topForm() const { return tray_->topForm(); }
  TBgForm* bgForm() const { return terminal_->bgForm(); }

  // ---- shell handlers ----
  void readIni() { terminal_->readIni(); }
  void Timer1Timer();
  void Timer3Timer();
  // The window became the active one.
  void WindowActivated();
  // The start-up check found the network.
  void WentOnline() { online_->WentOnline(); }
  void WSClientMessage(const PushMessage& message) { online_->WSClientMessage(message); }
  // F9 anywhere on the desktop, and the way to and from the tray (till_tray.h).
  void HotKeyPressed() { tray_->HotKeyPressed(); }
  void ShowTillFromTray() { tray_->ShowTillFromTray(); }
  void HideToFloatingIcon() { tray_->HideToFloatingIcon(); }
  void HideToTray() { tray_->HideToTray(); }
  void LockScreen();
  void ShiftHandover();
  void HelpBtnClick();
  // The settings dialog and its template window (till_terminal.h).
  void SettingBtnClick() { terminal_->SettingBtnClick(); }
  void OpenTemplateWindow(QWidget* parent) { terminal_->OpenTemplateWindow(parent); }
  void SmsBtnClick();
  // Tray menu "退出": this close ends the program.
  void ExitFromTray();
  bool canexit() const { return canexit_; }

  // The copies of dat.db (till_copies.h): the start-up copy, the after-sale
  // refresh, the cloud copy on each showing.
  void BackupDatabaseDaily() { copies_->BackupDatabaseDaily(); }
  void RefreshLatestBackup() { copies_->RefreshLatestBackup(); }
  bool shopCopyRunning() const { return copies_ && copies_->shopCopyRunning(); }
  void FormShow() { copies_->FormShow(); }
  bool cloudUploadRunning() const { return copies_->cloudUploadRunning(); }

  // ---- windows and actions over the sale ----
  // The windows over the sale (till_windows.h).
  void DayStatistics(const QString& passwordCaption) { windows_->DayStatistics(passwordCaption); }
  void BirthdayReminderKey() { windows_->BirthdayReminderKey(); }
  void GoodsQueryKey() { windows_->GoodsQueryKey(); }
  // The drawer pulse as a raw job to the receipt printer; empty reason: the key.
  void OpenCashDrawer(const QString& reason = {});
  // Held sales, returns and a card put on again (hold_and_recall.h).
  void HeldOrdersKey() { recall_->HeldOrdersKey(); }
  void HoldOrder() { recall_->HoldOrder(); }
  bool qudan(const QString& no) { return recall_->qudan(no); }
  void ApplyCardAgain(const QString& cardId) { recall_->ApplyCardAgain(cardId); }
  void refundBtnClick() { recall_->refundBtnClick(); }
  void cashboxBtnClick() { windows_->cashboxBtnClick(); }
  void printBtnClick();  // settle and print
  // Settle without printing this one sale; the terminal's setting is never touched.
  void jiesuanBtnClick();
  void printPreBtnClick();  // "打印上一单"
  // The receipts of saved sales, the reprint and the till's other printouts.
  TillReceipts& receipts();

  // Empties the till after a sale; the change stays on show.
  void ClearSale() override;
  // A change from outside (a push) runs now, or once no settle, scan wait or
  // modal dialog is under way.
  void RunWhenIdle(std::function<void()> change) override;
  bool busy() const override;
  void setStatus2(const QString& text);

  void setStatus1(const QString& text) override;
  QString status1Text() const override;
  QString status2Text() const;
  // The skin's hue offset (0..255).
  void setSkinHue(int hue) { terminal_->setSkinHue(hue); }
  int skinHue() const { return terminal_->skinHue(); }
  void showBackground(bool shown) { terminal_->showBackground(shown); }

 Q_SIGNALS:
  // The window closed for good: the program ends.
  void closedForGood();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // What a pushed message may change (push_target.cpp).
  CardBox pushedCardBox() const override;
  void showPushedCard(const QString& cardId) override;
  void startPushedGoods() override;
  std::optional<ScanOutcome> addPushedGoods(int64_t goodsId, int64_t quantity) override;
  void showPushedGoods(const std::string& quantityText) override;

  // What the settle reaches of the window (settle_host.cpp).
  PayBoxes payBoxes() const override;
  PayBoxCheck checkPayment() override;
  void setOther(Money amount) override;
  void setMode(const std::string& mode) override;
  void showCharge(const ScanCharge& charge) override;
  void showCardBalance() override;
  void focusCash() override;
  void setSettleEnabled(bool enabled) override;
  PayModeAnswer askPayMode() override;
  std::optional<QString> askCode(const QString& caption, const QString& prompt) override;
  bool askYesNo(const QString& text) override;
  void showBox(Box kind, const QString& text) override;
  std::optional<PostOutcome> waitForReply(const QString& text, std::function<PostOutcome()> work,
                                          std::function<void(PostOutcome)> late) override;
  bool waitForCharge(const PayWaitOptions& wait) override;
  SettleSeller seller() const override;
  void showOrderNo(const QString& orderNo) override;
  void inputAfter(SettleEvent event) override;
  void whileBusy(const std::function<void()>& settle) override;
  db::BusyRetry saveRetry() override;
  SettleContext stepsContext(const Sale& settled, const BuiltOrder& order, const SavedOrder& saved,
                             bool online, bool print, const QDateTime& now) override;
  bool openDrawerAfterSale(const QString& orderNo) override;
  void saleSettled(bool refreshBackup) override;

  void buildWindow();
  QWidget* buildHeader();
  QWidget* buildToolbar();
  void buildStatusBar();
  void buildMenus();
  void connectShell();
  void FormCreate();
  void setSaleColumnCaptions();

  TDM& dm_;
  TillWindowOptions opts_;
  ShopSettings settings_;
  // This till's INI settings on the window, its receipt texts, the settings dialog.
  std::unique_ptr<TillTerminal> terminal_;
  TillShellState shell_;
  Sale sale_;
  bool canexit_ = false;

  // The SMS gateway, its line and the account's check.
  std::unique_ptr<TillSms> sms_;
  std::unique_ptr<TillReceipts> receipts_;
  std::unique_ptr<platform::CustomerDisplay> display_;
  // The tray icon, the floating icon and F9.
  std::unique_ptr<TillTray> tray_;

  QTimer Timer1;
  QTimer Timer3;

  std::unique_ptr<DbPricingData> pricingData_;
  std::unique_ptr<SaleEngine> engine_;
  // The sale, member and payment panels and the key handling.
  std::unique_ptr<TillParts> parts_;
  std::unique_ptr<TillBusy> busy_;
  std::unique_ptr<TillRecall> recall_;
  std::unique_ptr<TillWindows> windows_;
  // The network check and the push channel with its actions.
  std::unique_ptr<TillOnline> online_;
  // The settle and the resend of unsent orders.
  std::unique_ptr<SettleFlow> settle_;
  std::unique_ptr<TillCopies> copies_;

  // The window's own components; the panels hold theirs.
  QWidget* headerPanel = nullptr;
  QLabel* shopTitleLbl = nullptr;
  QToolButton* menuBtn = nullptr;
  QToolButton* helpBtn = nullptr;
  QToolButton* queryBtn = nullptr;
  QToolButton* tongjiBtn = nullptr;
  QToolButton* refundBtn = nullptr;
  QToolButton* cashboxBtn = nullptr;
  QToolButton* shiftBtn = nullptr;
  QToolButton* settingBtn = nullptr;
  QToolButton* dxBtn = nullptr;
  QToolButton* ifonlinestatus = nullptr;
  QLabel* status1 = nullptr;
  QLabel* status2 = nullptr;
  QLabel* status3 = nullptr;
  QLabel* copyStatus = nullptr;  // shown while a copy of dat.db runs
  QMenu* trayMenu = nullptr;
  QAction* N5 = nullptr;  // 显示收银窗口
  QAction* N6 = nullptr;  // 退出
  QMenu* PopupMenu2 = nullptr;
  QAction* lockAction = nullptr;
  QAction* zhuxiao = nullptr;
};

}  // namespace shop::till
