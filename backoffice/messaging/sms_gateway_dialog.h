#pragma once
// 短信群发 (TmsgForm): the shop's SMS gateway account, log in and out, the
// messages left, the password, checks of numbers and text, the send and the
// send log dxinfo.txt. The gateway is passed in; the window logs out
// whenever it closes, so each opening logs in again with the stored account.
//
// Every gateway call goes over the network: it runs on the task pool, one at
// a time, while the window goes on and its status bar names what is awaited
// (the gateway's buttons wait meanwhile). A call still out when the window
// closes keeps its gateway; the closing logout follows it. The member list
// is read on the pool as the window opens, the member tab saying so.
#include <QDialog>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sms_gateway.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace shop::bo {

struct PageContext;
class MemberPickPanel;
class TDM;

struct MsgFormOptions {
  // Opens a page of the maker's SMS site; the desktop's browser by default.
  std::function<void(const QString& url)> openUrl;
  // Runs the password dialog; exec() by default.
  std::function<void(QDialog&)> runDialog;
};

class TmsgForm : public QDialog {
  Q_OBJECT

 public:
  TmsgForm(TDM& dm, std::unique_ptr<platform::SmsGateway> gateway, MsgFormOptions options = {},
           QWidget* parent = nullptr);
  ~TmsgForm() override;

  bool loggedIn() const { return loggedIn_; }
  // A gateway call is out (or waits for the one that is).
  bool gatewayBusy() const { return calling_ || !pending_.empty(); }
  // The member list is still being read (on the pool, from the opening).
  bool membersReading() const;

  void loginBtnClick();         // 登录
  void logoutBtnClick();        // 注销
  void balanceBtnClick();       // 余额查询
  void pswBtnClick();           // 修改密码
  void memSendBtnClick();       // 发送短信 of the member tab
  void checkNumBtnClick();      // 检查手机号
  void checkContentBtnClick();  // 检查短信内容
  void sendBtnClick();          // 发送短信
  void refreshLogBtnClick();    // 刷新
  void clearLogBtnClick();      // 清除

 protected:
  void done(int r) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Line;
  // Runs call on the pool (with the gateway's lock) behind the wait text,
  // then done with its answer on the window's thread, while the window
  // exists. Calls run in the order made.
  // `failed` stands for the answer when the call could not be made.
  template <typename Result>
  void callGateway(const QString& waitText, std::function<Result(Line&)> call, Result failed,
                   std::function<void(const Result&)> done);
  void startNextCall();
  void callEnded();
  void FormCreate();
  void readMembers();
  // The window closes: the gateway logs out on the pool after any call still out.
  void logoutOnClose();
  void queryCredit();
  // The content check; then (also after a check that found fault) `then`.
  void checkContent(std::function<void()> then);
  void send(const QString& numbers, const QString& message);
  void showLoggedOut();
  std::filesystem::path logPath() const;

  TDM& dm_;
  std::shared_ptr<Line> line_;
  MsgFormOptions options_;
  bool loggedIn_ = false;
  bool calling_ = false;
  std::deque<std::function<void()>> pending_;
  std::vector<QWidget*> gatewayButtons_;
  QLabel* waitLbl;

  QLineEdit* UserNameEdt;
  QLineEdit* PwdMsk;
  QTabWidget* PageControl1;
  MemberPickPanel* members_;
  QPlainTextEdit* numbersMemo;
  QLabel* numCountLbl;
  QPlainTextEdit* contentMemo;
  QLabel* contentHintLbl;
  QLabel* charsLeftLbl;
  QWidget* resultPanel;
  QWidget* customPage_;
  QPlainTextEdit* sentMemo;
  QPlainTextEdit* refusedMemo;
  QPlainTextEdit* logMemo;
  QLabel* statusLogin;
  QLabel* statusAccount;
  QLabel* statusRemain;
  QLabel* statusResult;
};

QDialog* CreateMsgForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
