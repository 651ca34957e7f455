/*
 * Lets the shop set its cloud service password. A button shows or hides a small form with two
 * masked fields and 确定. 确定 checks the pair with online::CheckCloudPassword and then posts it for
 * the shop in the background. sending_ blocks repeat clicks until the reply comes.
 */
#include "backoffice/online/cloud_password.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/services/online/online_services.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TcloudPasswordBox::TcloudPasswordBox(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("cloudPasswordBox");
  auto* toggle = MakeButton("cxButton12", QStringLiteral("设置云服务密码"), this);
  setpswPanel = new QGroupBox(QStringLiteral("密码设置"), this);
  setpswPanel->setObjectName("setpswPanel");
  yunpswEdit1 = new QLineEdit(setpswPanel);
  yunpswEdit1->setObjectName("yunpswEdit1");
  yunpswEdit1->setEchoMode(QLineEdit::Password);
  yunpswEdit2 = new QLineEdit(setpswPanel);
  yunpswEdit2->setObjectName("yunpswEdit2");
  yunpswEdit2->setEchoMode(QLineEdit::Password);
  auto* ok = MakeButton("cxButton16", QStringLiteral("确定"), setpswPanel);
  auto* form = new QFormLayout(setpswPanel);
  form->addRow(QStringLiteral("输入密码："), yunpswEdit1);
  form->addRow(QStringLiteral("再次输入："), yunpswEdit2);
  form->addRow(QString(), ok);
  // The form starts hidden, and cxButton12Click toggles it.
  setpswPanel->hide();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(toggle, 0, Qt::AlignLeft);
  v->addWidget(setpswPanel);
  ui::ConnectGuarded(toggle, &QPushButton::clicked, this, [this] { cxButton12Click(); });
  ui::ConnectGuarded(ok, &QPushButton::clicked, this, [this] { cxButton16Click(); });
}

void TcloudPasswordBox::cxButton12Click() {
  // isVisibleTo(this) checks the panel's own shown state relative to this widget, so the toggle
  // still works while this widget itself is not on screen.
  setpswPanel->setVisible(!setpswPanel->isVisibleTo(this));
  if (setpswPanel->isVisibleTo(this)) yunpswEdit1->setFocus();
}

void TcloudPasswordBox::cxButton16Click() {
  // While a post is still waiting for its reply, further clicks do nothing.
  if (sending_) return;
  if (const std::optional<QString> refused =
          online::CheckCloudPassword(yunpswEdit1->text(), yunpswEdit2->text())) {
    ui::ShowWarningBox(*refused);
    return;
  }
  const BackOfficeState& s = dm_.state();
  if (!s.onlineWithShop()) {
    ui::ShowWarningBox(QStringLiteral("网络未连接，无法设置云服务密码"));
    return;
  }
  const std::string url = online::CloudPasswordUrl();
  const std::string body = online::CloudPasswordBody(s.ShopID, yunpswEdit1->text());
  sending_ = true;
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this](TaskResult<std::string> reply) {
        sending_ = false;
        // Success needs both a delivered reply and ReplySucceeded on its text. The panel then
        // hides, and its fields keep their text.
        if (reply.ok() && ReplySucceeded(*reply.value)) {
          ui::ShowInfoBox(QStringLiteral("密码修改成功！"));
          setpswPanel->hide();
          return;
        }
        // A network failure and a refusal from the service get the same warning.
        ui::ShowWarningBox(QStringLiteral("密码设置失败，请检查网络后重试"));
      });
}

}  // namespace shop::bo
