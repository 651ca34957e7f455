#pragma once
// 短信业务 (TFrmSms): templated SMS through the web API, one request per
// number, sent on the task pool behind a progress dialog with "取消".
#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "common/services/messaging/sms_bulk.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QTabWidget;

namespace shop {
class TaskProgress;
}

namespace shop::bo {

struct PageContext;
class MemberPickPanel;
class TDM;

class TFrmSms : public QDialog {
  Q_OBJECT

 public:
  TFrmSms(TDM& dm, std::function<void(const QString&)> openUrl = {}, QWidget* parent = nullptr);
  // "短信网关登录": the gateway's window, where a shop types its gateway
  // account; the button shows only when this is set.
  void setOpenGateway(std::function<void()> open);

  int smsRemain() const { return SmsRemain; }
  // The member list is being read on the pool (its tab says it waits).
  bool membersReading() const;
  bool sending() const { return sending_; }
  // The progress dialog of the running send (null between sends).
  QProgressDialog* progressDialog() const { return progress_; }

  void refreshBtnClick();   // 刷新信息
  void memSendBtnClick();   // 发送短信 of the member tab
  void checkNumBtnClick();  // 检查手机号
  void sendBtnClick();      // 发送短信
  void templateChosen();    // a click in the template list

 private:
  void queryAccount();
  void loadTemplates();
  void rebuildPreview();
  void sendFinished(const bulk::BulkResult& r);

  TDM& dm_;
  std::function<void(const QString&)> openUrl_;
  std::function<void()> openGateway_;
  QWidget* gatewayBtn_ = nullptr;
  int SmsRemain = 0;
  std::vector<bulk::SmsTemplate> TMyList;
  QLabel* accountLbl;
  QTabWidget* PageControl1;
  MemberPickPanel* members_;
  QWidget* customPage_;
  QPlainTextEdit* numbersMemo;
  QLabel* numCountLbl;
  QListWidget* templateList;
  QLabel* valueLbl[bulk::kValueRows];
  QLineEdit* valueEdt[bulk::kValueRows];
  QPlainTextEdit* previewMemo;
  QProgressDialog* progress_ = nullptr;
  std::shared_ptr<TaskProgress> control_;
  bool sending_ = false;
  int accountQuery_ = 0;
  int templateQuery_ = 0;
};

// "短信发送中断：" and why, in the system's words (none: an unknown failure).
QString SendInterruptedText(const std::exception* e);

QDialog* CreateSmsForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
