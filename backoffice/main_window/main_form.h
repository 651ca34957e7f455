#pragma once
// The back office's main window: the ribbon, the page stack whose tabs are
// hidden, the rights check, the timers (working-set trim, update check, usage
// report, push greeting), the SMS gateway probe and the close question.
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "backoffice/shared/page_host.h"

class QDialog;
class QLabel;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QToolButton;

namespace shop {
class PushClient;
struct PushMessage;
class SmsGateway;
}  // namespace shop
namespace shop::ui {
class RibbonBar;
}

namespace shop::bo {

class TDM;

struct MainFormOptions {
  // The SMS gateway of the start-up probe; the installed plug-in by default.
  std::function<std::unique_ptr<SmsGateway>()> smsGateway;
  // Starts a program detached with one argument; false when it did not start.
  std::function<bool(const QString& program, const QString& argument, const QString& folder)> startProgram;
  // Shows a dialog modally (tests record it instead).
  std::function<void(QDialog&)> runDialog;
  // The program's "major.minor"; the build's version when empty.
  QString versionText;
  // Whether the till runs on this PC (it then handles the pushes); a process
  // look-up by default.
  std::function<bool()> tillRunning;
  // After a pushed message's rows were written.
  std::function<void()> pushApplied;
};

// Where a Tzengzhifrm window opens: top 160, centred left of the middle of
// the main window by 10; compact makes it 200 narrower and 95 lower than the
// main window first. Given the screen's free area and the frame a window gets
// there, it then stays on that area, its frame included: moved up or left
// first, made smaller only where it cannot fit.
QRect ZengzhiGeometry(const QRect& mainFrame, const QSize& ownSize, bool compact, const QRect& screen = {},
                      const QMargins& frame = {});

class TmainForm : public QMainWindow, public PageHost {
  Q_OBJECT

 public:
  explicit TmainForm(TDM& dm, MainFormOptions options = {}, QWidget* parent = nullptr);
  ~TmainForm() override;

  TDM& dm() { return dm_; }
  ui::RibbonBar* ribbon() const { return dxRibbon1; }
  QStackedWidget* pages() const { return pages_; }
  QTextBrowser* webBrowser() const { return WebBrowser; }
  QToolButton* button(const QString& objectName) const;
  QString versionText() const { return VersionText; }
  QString downloadUrl() const { return downloadUrl_; }
  bool closeWithoutAsking() const { return closeWithoutAsking_; }
  bool updateCheckRunning() const { return updateCheckRunning_; }
  // The lines of 小票自定义.txt read at creation, for the settings page.
  QString receiptExtraText() const { return receiptExtraText_; }
  void setReceiptExtraText(const QString& text) override { receiptExtraText_ = text; }
  QImage& memberCardQr() override { return memberCardQr_; }

  // True for a user with all rights; otherwise "您没有权限！" and false.
  [[nodiscard]] bool CheckPermission() override;
  // The page of that name (made on first use) brought to the front.
  QWidget* showPage(const QString& name);
  QWidget* page(const QString& name) override;
  QString currentPageName() const override;
  // Creates the dialog, shows it modally, frees it.
  void openDialog(const QString& className, const QString& caption) override;
  // Shows a dialog modally the way every dialog of this window is shown
  // (tests record it instead).
  void runModal(QDialog& dialog) override;
  QWidget* dialogParent() override { return this; }
  // Tzengzhifrm with a caption and a page (0: its own size and caption).
  void openZengzhi(const QString& caption, int pageIndex);

  // Timers.
  void Timer1Timer();
  void Timer3Timer();
  void Timer4Timer();
  // Timer1, Timer3 or Timer4 (the push greeting is the push client's own).
  QTimer* timer(int n) const;
  PushClient* pushClient() const { return WSClient; }

  // "升级更新": the check, then the updater without asking, or "已经是最新版本"
  // when the server said so; offline or unanswered it says nothing was checked.
  void upgradeBtnClick();
  void aboutBtnClick();
  void smsBtnClick();
  // A gateway for a window that sends SMS (the test's fake when one is set).
  std::unique_ptr<SmsGateway> newSmsGateway() const override;

  // Opens a web address or file with the desktop's program; nothing is reported.
  static void OpenUrl(const QString& address);
  void openUrl(const QString& address) override { OpenUrl(address); }

 Q_SIGNALS:
  // The update check answered (tests wait for it).
  void updateCheckDone(bool newer);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void buildRibbon();
  void probeSmsGateway();
  void startPushChannel();
  void WSClientMessage(const PushMessage& message);
  void loadStartPage();
  void showLocalStartPage();
  // The version request in the background; then(newer) on the UI thread.
  // Offline it answers false at once, without a request.
  void QueryLatestVersion(std::function<void(bool)> then);
  void startUpdater();
  void runRibbonAction(const QString& objectName);

  TDM& dm_;
  MainFormOptions options_;
  ui::RibbonBar* dxRibbon1;
  QStackedWidget* pages_;
  QHash<QString, QWidget*> pageByName_;
  QTextBrowser* WebBrowser;
  QLabel* statusUser_;
  QLabel* statusNet_;
  QTimer* Timer1;
  QTimer* Timer3;
  QTimer* Timer4;
  PushClient* WSClient = nullptr;
  QString VersionText;
  QString downloadUrl_;
  QString receiptExtraText_;
  QImage memberCardQr_;
  bool closeWithoutAsking_ = false;
  bool updateCheckRunning_ = false;
  bool versionCheckAnswered_ = false;  // the last check got the server's answer
};

}  // namespace shop::bo
