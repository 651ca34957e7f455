#pragma once
// 微信群发 (TFrmWebChat): one message with a title to members bound to
// WeChat, through the web API; the account's counts beside it.
#include <QDialog>
#include <QStringList>
#include <functional>

#include "common/services/messaging/sms_messaging.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace shop::bo {

struct PageContext;
class MemberPickPanel;
class TDM;

class TFrmWebChat : public QDialog {
  Q_OBJECT

 public:
  TFrmWebChat(TDM& dm, std::function<void(const QString&)> openUrl = {}, QWidget* parent = nullptr);

  void refreshBtnClick();  // 刷新信息
  void memSendBtnClick();  // 发送微信 of the member tab
  void sendBtnClick();     // 发送微信
  void payBtnClick();      // 账号充值
  bool sending() const { return sending_; }
  // The member list is being read on the pool (its tab says it waits).
  bool membersReading() const;

 private:
  void queryAccount();

  TDM& dm_;
  std::function<void(const QString&)> openUrl_;
  QLabel* accountLbl;
  QTabWidget* PageControl1;
  MemberPickPanel* members_;
  QLineEdit* titleEdt;
  QPlainTextEdit* membersMemo;
  QLabel* memCountLbl;
  QPlainTextEdit* contentMemo;
  QWidget* sendPage_;
  wechat::Recipients recipients_;
  bool sending_ = false;
  int query_ = 0;
};

QDialog* CreateWebChatForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
