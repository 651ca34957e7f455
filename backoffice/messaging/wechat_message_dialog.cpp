/*
 * Sends one titled WeChat message to chosen members through the web API and shows the account's
 * state beside it. The constructor builds a member-pick tab and a send tab, then queries the
 * account and reads the members bound to WeChat. 发送微信 on the member tab turns the checked members
 * into recipients_ and moves to the send tab. 发送微信 on the send tab then posts the title, the
 * content and recipients_ in the background. recipients_ carries the choice between the two steps,
 * while query_ and sending_ keep replies and repeated clicks in order.
 */
#include "backoffice/messaging/wechat_message_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::bo {

namespace {
// The web site's base address from the build settings. Both the shown link and the 账号充值 address
// start with it.
QString SiteBase() { return QString::fromStdString(Setting(BuildSetting::WebBase)); }
}  // namespace

TFrmWebChat::TFrmWebChat(TDM& dm, std::function<void(const QString&)> openUrl, QWidget* parent)
    : QDialog(parent), dm_(dm), openUrl_(std::move(openUrl)) {
  setObjectName("TFrmWebChat");
  setWindowTitle(QStringLiteral("微信群发"));
  resize(860, 600);
  // No browser to start leaves the window as it is: nothing to undo.
  if (!openUrl_) openUrl_ = [](const QString& url) { (void)platform::OpenUrl(url); };

  accountLbl = new QLabel(this);
  accountLbl->setObjectName("accountLbl");
  accountLbl->setTextFormat(Qt::PlainText);
  auto* reg = new QGroupBox(QStringLiteral("注册"), this);
  auto* regText = new QLabel(
      QStringLiteral("微信群发功能首先需要给账号充值，只要账户有余额就可以发短信了。更多内容请访问："), reg);
  regText->setWordWrap(true);
  // The address is HTML-escaped before it goes into the link's markup. A click goes through
  // openUrl_, which is either the opener that was passed in or the desktop's browser.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(SiteBase().toHtmlEscaped()), reg);
  link->setObjectName("smsSiteLink");
  connect(link, &QLabel::linkActivated, this, [this](const QString& url) { openUrl_(url); });
  auto* pay = MakeButton("payBtn", QStringLiteral("账号充值"), reg);
  auto* rg = new QGridLayout(reg);
  rg->addWidget(regText, 0, 0, 1, 2);
  rg->addWidget(link, 1, 0);
  rg->addWidget(pay, 1, 1);
  auto* refresh = MakeButton("refreshBtn", QStringLiteral("刷新信息"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(accountLbl, 1);
  top->addWidget(reg, 1);
  top->addWidget(refresh, 0, Qt::AlignTop);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  members_ = new MemberPickPanel(MemberPickList::Last::Nickname, QStringLiteral("发送微信"), this);
  PageControl1->addTab(members_, QStringLiteral("会员选择"));

  sendPage_ = new QWidget(this);
  titleEdt = new QLineEdit(sendPage_);
  titleEdt->setObjectName("titleEdt");
  membersMemo = new QPlainTextEdit(sendPage_);
  membersMemo->setObjectName("membersMemo");
  // Read-only, because what is sent is recipients_. The memo only shows their card ids, one per
  // line.
  membersMemo->setReadOnly(true);
  memCountLbl = new QLabel(sms::MemberCountText(0), sendPage_);
  memCountLbl->setObjectName("memCountLbl");
  contentMemo = new QPlainTextEdit(sendPage_);
  contentMemo->setObjectName("contentMemo");
  auto* send = MakeButton("sendBtn", QStringLiteral("发送微信"), sendPage_);
  auto* sg = new QGridLayout(sendPage_);
  sg->addWidget(new QLabel(QStringLiteral("群发微信标题："), sendPage_), 0, 0);
  sg->addWidget(titleEdt, 0, 1, 1, 2);
  auto* membersBox = new QGroupBox(QStringLiteral("要群发的微信会员"), sendPage_);
  auto* mb = new QVBoxLayout(membersBox);
  mb->addWidget(membersMemo, 1);
  mb->addWidget(new QLabel(QStringLiteral("提示:一个会员一行。"), membersBox));
  mb->addWidget(memCountLbl);
  auto* contentBox = new QGroupBox(QStringLiteral("微信内容"), sendPage_);
  auto* cb = new QVBoxLayout(contentBox);
  cb->addWidget(contentMemo, 1);
  cb->addWidget(new QLabel(QStringLiteral("提示:微信内容不要出现非法字符。"), contentBox));
  sg->addWidget(membersBox, 1, 0, 1, 2);
  sg->addWidget(contentBox, 1, 2);
  sg->addWidget(send, 2, 2, Qt::AlignRight);
  PageControl1->addTab(sendPage_, QStringLiteral("微信群发"));

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(PageControl1, 1);

  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { refreshBtnClick(); });
  ui::ConnectGuarded(pay, &QPushButton::clicked, this, [this] { payBtnClick(); });
  ui::ConnectGuarded(members_->sendButton(), &QPushButton::clicked, this, [this] { memSendBtnClick(); });
  ui::ConnectGuarded(send, &QPushButton::clicked, this, [this] { sendBtnClick(); });
  // The count follows the memo's text, using the number of lines sms::NumberLines finds. For
  // example, three card ids give MemberCountText(3).
  connect(membersMemo, &QPlainTextEdit::textChanged, this, [this] {
    memCountLbl->setText(
        sms::MemberCountText(static_cast<int>(sms::NumberLines(membersMemo->toPlainText()).size())));
  });

  // The placeholder shows at once. The account query and the member read finish later on their own
  // callbacks.
  ui::Guarded([&] {
    PageControl1->setCurrentIndex(0);
    accountLbl->setText(wechat::AccountPlaceholder(dm_.state().ShopID, dm_.state().ShopName));
    queryAccount();
    members_->readMembers(dm_.jobConnection(), &sms::WeChatMembers, [this](bool ok) {
      // Only a read that succeeded with no rows turns the count label into the red notice. A
      // failed read leaves the label as it was.
      if (ok && members_->list().rowCount() == 0) {
        members_->countLabel()->setStyleSheet(QStringLiteral("color: red;"));
        members_->countLabel()->setText(QStringLiteral("对不起,未找到有绑定微信的会员!"));
      }
    });
  });
}

bool TFrmWebChat::membersReading() const { return members_->reading(); }

void TFrmWebChat::queryAccount() {
  const BackOfficeState& s = dm_.state();
  // When offline or without a shop, nothing is asked and the placeholder stays.
  if (!s.onlineWithShop()) return;
  // Each query takes a new number. A reply whose number is no longer query_ is dropped, so after
  // repeated 刷新信息 a slow older reply never overwrites a newer one.
  const int query = ++query_;
  const std::string url = ApiUrl(wechat::kRemainPath), body = wechat::RemainBody(s.ShopID);
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, query](TaskResult<std::string> reply) {
        if (query != query_ || !reply.ok()) return;
        // A reply that AccountText cannot turn into text leaves the label unchanged.
        if (auto text = wechat::AccountText(dm_.state().ShopID, dm_.state().ShopName, *reply.value))
          accountLbl->setText(*text);
      });
}

void TFrmWebChat::refreshBtnClick() { queryAccount(); }

// For example, ShopID S01 opens the site base followed by /id=S01.
void TFrmWebChat::payBtnClick() { openUrl_(SiteBase() + QStringLiteral("/id=") + dm_.state().ShopID); }

void TFrmWebChat::memSendBtnClick() {
  // ChooseRecipients splits the checked members: cardIds are the ones to send to, and
  // withoutOpenid counts the rest, as the warnings in sendBtnClick show.
  recipients_ = wechat::ChooseRecipients(members_->list().checkedMembers());
  membersMemo->setPlainText(recipients_.cardIds.join(QLatin1Char('\n')));
  PageControl1->setCurrentWidget(sendPage_);
}

void TFrmWebChat::sendBtnClick() {
  // While a send is still waiting for its reply, a second send is blocked.
  if (sending_) return;
  if (titleEdt->text().trimmed().isEmpty()) {
    ui::ShowWarningBox(QStringLiteral("微信标题不能为空!"));
    titleEdt->setFocus();
    return;
  }
  // With no recipients, the warning says either that the checked members all lack a WeChat binding
  // or that no one was chosen.
  if (recipients_.cardIds.isEmpty()) {
    ui::ShowWarningBox(
        recipients_.withoutOpenid > 0
            ? QStringLiteral("所选的%1位会员都没有绑定微信，无法发送").arg(recipients_.withoutOpenid)
            : QStringLiteral("请先选择会员"));
    return;
  }
  const BackOfficeState& s = dm_.state();
  // When offline, this returns before sending_ is set, so a later click can try again.
  if (!s.onlineWithShop()) return;
  const std::string url = ApiUrl(wechat::kBatchSendPath);
  const std::string body =
      wechat::BatchSendBody(s.ShopID, titleEdt->text(), contentMemo->toPlainText(), recipients_);
  // The skipped count is captured now, so choosing other members before the reply comes does not
  // change the note.
  const int skipped = recipients_.withoutOpenid;
  sending_ = true;
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, skipped](TaskResult<std::string> reply) {
        sending_ = false;
        // A failed request and an empty reply are treated alike, as an unknown result.
        const std::string text = reply.ok() ? *reply.value : std::string();
        const QString note =
            skipped > 0 ? QStringLiteral("\n另有%1位会员没有绑定微信，未发送。").arg(skipped) : QString();
        // Any reply text containing "true" anywhere counts as success, and any other text is a
        // failure. Only the unknown and success messages carry the note about skipped members.
        if (text.empty())
          // It may have gone out: never sent a second time on a guess.
          ui::ShowWarningBox(QStringLiteral("未收到服务器回复，群发结果未知，请稍后查看，不要重复发送。") +
                             note);
        else if (ReplyContains(text, "true"))
          ui::ShowInfoBox(QStringLiteral("微信群发成功!") + note);
        else
          ui::ShowErrorBox(QStringLiteral("微信群发失败!"));
      });
}

// Passing an empty opener makes the constructor fall back to the desktop's browser.
QDialog* CreateWebChatForm(PageContext& ctx, QWidget* parent) { return new TFrmWebChat(ctx.dm, {}, parent); }

}  // namespace shop::bo
