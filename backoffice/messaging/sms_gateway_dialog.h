#pragma once
// 短信群发 (TmsgForm): the shop's SMS gateway account, log in and out, the
// messages left, the password, checks of numbers and text, the send and the
// send log dxinfo.txt. The gateway is passed in; the window logs out
// whenever it closes, so each opening logs in again with the stored account.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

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

  void loginBtnClick();      // 登录
  void logoutBtnClick();     // 注销
  void balanceBtnClick();    // 余额查询
  void pswBtnClick();        // 修改密码
  void memSendBtnClick();    // 发送短信 of the member tab
  void checkNumBtnClick();   // 检查手机号
  void checkContentBtnClick();  // 检查短信内容
  void sendBtnClick();       // 发送短信
  void refreshLogBtnClick(); // 刷新
  void clearLogBtnClick();   // 清除

 protected:
  void done(int r) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void logout();
  void queryCredit();
  void showLoggedOut();
  std::filesystem::path logPath() const;

  TDM& dm_;
  std::unique_ptr<platform::SmsGateway> gateway_;
  MsgFormOptions options_;
  bool loggedIn_ = false;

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
