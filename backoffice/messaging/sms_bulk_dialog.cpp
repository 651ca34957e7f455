/*
 * Runs the web-API SMS dialog. The account line and the remaining count come from an HTTP query,
 * the template list loads each time the custom-number tab becomes current, and the chosen
 * template's [] values feed a live preview. Sending checks the numbers, template, remaining count
 * and values, then runs bulk::SendAll on the task pool. It reports progress to a QProgressDialog
 * whose 取消 sets a shared cancel flag. Account and template replies carry a query counter, so only
 * the newest reply is applied. After every send, whether finished or failed, the account is
 * queried again so the count follows.
 */
#include "backoffice/messaging/sms_bulk_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/shared/online_check.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/db_errors.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/services/messaging/sms_messaging.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::bo {

namespace {
// These are the value rows' default labels, indexed by row. The constructor reads kOrdinals[i] for
// each i below bulk::kValueRows, so the table must have at least that many entries.
const char* const kOrdinals[] = {"第一个[]", "第二个[]", "第三个[]", "第四个[]", "第五个[]"};

// What a send task hands back: the numbers' outcome, or why it stopped.
struct SendOutcome {
  // Exactly one side is filled: result when SendAll returned, failure text when it threw.
  std::optional<bulk::BulkResult> result;
  QString failure;
};

}  // namespace

// A null e gives the fixed internal-error text; otherwise db::ErrorMessage supplies the reason.
QString SendInterruptedText(const std::exception* e) {
  // The user reads our words; the raw text goes to the log.
  const QString why =
      e ? QString::fromStdString(db::ErrorMessage(*e)) : QStringLiteral("操作失败，发生内部错误");
  return QStringLiteral("短信发送中断：") + why;
}

// Builds the account panel, the member tab and the custom-number tab. It then starts reading
// members and queries the account.
TFrmSms::TFrmSms(TDM& dm, std::function<void(const QString&)> openUrl, QWidget* parent)
    : QDialog(parent), dm_(dm), openUrl_(std::move(openUrl)) {
  setObjectName("TFrmSms");
  setWindowTitle(QStringLiteral("短信业务"));
  resize(900, 620);
  // No browser to start leaves the window as it is: nothing to undo.
  if (!openUrl_) openUrl_ = [](const QString& url) { (void)platform::OpenUrl(url); };

  accountLbl = new QLabel(this);
  accountLbl->setObjectName("accountLbl");
  accountLbl->setTextFormat(Qt::PlainText);
  auto* reg = new QGroupBox(QStringLiteral("注册"), this);
  auto* regText =
      new QLabel(QStringLiteral("短信功能首先需要给账号充值，只要账户有余额就可以发短信了。"), reg);
  regText->setWordWrap(true);
  auto* pay = MakeButton("payBtn", QStringLiteral("账号充值"), reg);
  auto* rl = new QVBoxLayout(reg);
  rl->addWidget(regText);
  rl->addWidget(pay, 0, Qt::AlignRight);
  auto* refresh = MakeButton("refreshBtn", QStringLiteral("刷新信息"), this);
  auto* gateway = MakeButton("gatewayBtn", QStringLiteral("短信网关登录"), this);
  gateway->setToolTip(QStringLiteral("使用短信网关账号发送短信"));
  // The button stays hidden until setOpenGateway gives it something to open.
  gateway->hide();
  gatewayBtn_ = gateway;
  auto* top = new QHBoxLayout;
  top->addWidget(accountLbl, 1);
  top->addWidget(reg, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(refresh);
  side->addWidget(gateway);
  side->addStretch();
  top->addLayout(side);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  members_ = new MemberPickPanel(MemberPickList::Last::Remark, QStringLiteral("发送短信"), this);
  PageControl1->addTab(members_, QStringLiteral("会员群发"));

  customPage_ = new QWidget(this);
  numbersMemo = new QPlainTextEdit(customPage_);
  numbersMemo->setObjectName("numbersMemo");
  numCountLbl = new QLabel(sms::NumberCountText(0), customPage_);
  numCountLbl->setObjectName("numCountLbl");
  auto* numbersBox = new QGroupBox(QStringLiteral("要发送的手机号码"), customPage_);
  auto* nb = new QVBoxLayout(numbersBox);
  nb->addWidget(numbersMemo, 1);
  nb->addWidget(new QLabel(QStringLiteral("提示:一个手机号一行。"), numbersBox));
  nb->addWidget(numCountLbl);
  templateList = new QListWidget(customPage_);
  templateList->setObjectName("templateList");
  auto* templatesBox = new QGroupBox(QStringLiteral("短信模板"), customPage_);
  auto* tb = new QVBoxLayout(templatesBox);
  tb->addWidget(templateList, 1);
  auto* tHint =
      new QLabel(QStringLiteral("提示:必须选择一个模板.选择后在右边内容预览里可见详情"), templatesBox);
  tHint->setWordWrap(true);
  tb->addWidget(tHint);
  auto* valuesBox = new QGroupBox(QStringLiteral("替换所选模板中[]的值："), customPage_);
  auto* vg = new QGridLayout(valuesBox);
  // Each value edit rebuilds the preview on every change; templateChosen blocks these signals
  // while it clears the rows.
  for (int i = 0; i < bulk::kValueRows; ++i) {
    valueLbl[i] = new QLabel(QString::fromUtf8(kOrdinals[i]), valuesBox);
    valueLbl[i]->setObjectName(QStringLiteral("valueLbl%1").arg(i + 1));
    valueLbl[i]->setTextFormat(Qt::PlainText);
    valueEdt[i] = new QLineEdit(valuesBox);
    valueEdt[i]->setObjectName(QStringLiteral("valueEdt%1").arg(i + 1));
    vg->addWidget(valueLbl[i], i, 0);
    vg->addWidget(valueEdt[i], i, 1);
    connect(valueEdt[i], &QLineEdit::textChanged, this, [this] { rebuildPreview(); });
  }
  previewMemo = new QPlainTextEdit(customPage_);
  previewMemo->setObjectName("previewMemo");
  previewMemo->setReadOnly(true);
  vg->addWidget(new QLabel(QStringLiteral("短信预览："), valuesBox), bulk::kValueRows, 0, 1, 2);
  vg->addWidget(previewMemo, bulk::kValueRows + 1, 0, 1, 2);
  auto* checkNum = MakeButton("checkNumBtn", QStringLiteral("检查手机号"), customPage_);
  auto* send = MakeButton("sendBtn", QStringLiteral("发送短信"), customPage_);
  auto* cg = new QGridLayout(customPage_);
  cg->addWidget(numbersBox, 0, 0);
  cg->addWidget(templatesBox, 0, 1);
  cg->addWidget(valuesBox, 0, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(checkNum);
  buttons->addWidget(send);
  cg->addLayout(buttons, 1, 0, 1, 3);
  PageControl1->addTab(customPage_, QStringLiteral("自定义号码"));

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(PageControl1, 1);

  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { refreshBtnClick(); });
  ui::ConnectGuarded(gateway, &QPushButton::clicked, this, [this] {
    if (openGateway_) openGateway_();
  });
  ui::ConnectGuarded(pay, &QPushButton::clicked, this, [this] {
    // The page opened is the web base setting followed by "/id=" and the shop id.
    openUrl_(QString::fromStdString(Setting(BuildSetting::WebBase)) + QStringLiteral("/id=") +
             dm_.state().ShopID);
  });
  ui::ConnectGuarded(members_->sendButton(), &QPushButton::clicked, this, [this] { memSendBtnClick(); });
  ui::ConnectGuarded(checkNum, &QPushButton::clicked, this, [this] { checkNumBtnClick(); });
  ui::ConnectGuarded(send, &QPushButton::clicked, this, [this] { sendBtnClick(); });
  connect(templateList, &QListWidget::itemClicked, this, [this] { ui::Guarded([&] { templateChosen(); }); });
  // The count label follows every edit, counting the lines that sms::NumberLines returns.
  connect(numbersMemo, &QPlainTextEdit::textChanged, this, [this] {
    numCountLbl->setText(
        sms::NumberCountText(static_cast<int>(sms::NumberLines(numbersMemo->toPlainText()).size())));
  });
  // Templates reload every time the custom tab becomes current, which clears the list and any
  // selection made before.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == customPage_) ui::Guarded([&] { loadTemplates(); });
  });

  // The account line shows a placeholder until queryAccount's reply replaces it; the member list
  // is read on the job connection.
  ui::Guarded([&] {
    PageControl1->setCurrentIndex(0);
    accountLbl->setText(bulk::AccountPlaceholder(dm_.state().ShopID, dm_.state().ShopName));
    members_->readMembers(dm_.jobConnection(), &sms::SmsMembers);
    queryAccount();
  });
}

bool TFrmSms::membersReading() const { return members_->reading(); }

// Button visibility follows whether a function was given; an empty function hides the button
// again.
void TFrmSms::setOpenGateway(std::function<void()> open) {
  openGateway_ = std::move(open);
  gatewayBtn_->setVisible(static_cast<bool>(openGateway_));
}

// Without an online shop nothing happens, and the previous text and SmsRemain stay. Each call
// bumps accountQuery_, and a reply is applied only when no later query has started, so a slow old
// reply cannot overwrite a newer one.
void TFrmSms::queryAccount() {
  const BackOfficeState& s = dm_.state();
  if (!s.onlineWithShop()) return;
  const int query = ++accountQuery_;
  const std::string url = ApiUrl(bulk::kRemainPath);
  const std::string body = RequestBody(NewRequest(s.ShopID.toStdString()));
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, query](TaskResult<std::string> reply) {
        // A failed request, or a reply ParseAccount cannot read, leaves the line and SmsRemain as
        // they were.
        if (query != accountQuery_ || !reply.ok()) return;
        if (auto a = bulk::ParseAccount(dm_.state().ShopID, dm_.state().ShopName, *reply.value)) {
          accountLbl->setText(a->text);
          SmsRemain = a->remain;
        }
      });
}

void TFrmSms::refreshBtnClick() { queryAccount(); }

// The list is cleared before the online check, so it is left empty when offline. The same counter
// rule as in queryAccount drops stale replies.
void TFrmSms::loadTemplates() {
  TMyList.clear();
  templateList->clear();
  const BackOfficeState& s = dm_.state();
  if (!s.onlineWithShop()) return;
  const int query = ++templateQuery_;
  const std::string url = ApiUrl(bulk::kListsPath);
  RunTask(
      this, [url] { return bulk::ParseTemplates(HttpPost(url, std::string())); },
      [this, query](TaskResult<std::vector<bulk::SmsTemplate>> r) {
        if (query != templateQuery_ || !r.ok()) return;
        // List rows are added in TMyList's order, so currentRow indexes TMyList directly.
        TMyList = std::move(*r.value);
        for (const bulk::SmsTemplate& t : TMyList) {
          auto* item = new QListWidgetItem(t.value, templateList);
          item->setToolTip(t.value);
        }
      });
}

// The preview shows the raw template first. The value rows are emptied with their signals blocked,
// so rebuildPreview does not run on half-cleared rows. The names come from the comma-separated
// varParam: "name,date" shows two rows labelled "name：" and "date：" and hides the rest, while an
// empty varParam hides every row.
void TFrmSms::templateChosen() {
  previewMemo->clear();
  for (QLineEdit* e : valueEdt) {
    const QSignalBlocker quiet(e);
    e->clear();
  }
  const int row = templateList->currentRow();
  if (row < 0 || row >= static_cast<int>(TMyList.size())) return;
  const bulk::SmsTemplate& t = TMyList[static_cast<size_t>(row)];
  previewMemo->setPlainText(t.value);
  const QStringList names = t.varParam.isEmpty() ? QStringList() : t.varParam.split(QLatin1Char(','));
  // More names than rows: the rows stay as the previous choice set them.
  if (names.size() > bulk::kValueRows) return;
  for (int i = 0; i < bulk::kValueRows; ++i) {
    const bool shown = i < names.size();
    valueLbl[i]->setVisible(shown);
    valueEdt[i]->setVisible(shown);
    if (shown) valueLbl[i]->setText(names[i] + QStringLiteral("："));
  }
}

void TFrmSms::rebuildPreview() {
  // An empty preview means no template was chosen, so typing in a value row changes nothing.
  if (previewMemo->toPlainText().isEmpty()) return;
  const int row = templateList->currentRow();
  if (row < 0 || row >= static_cast<int>(TMyList.size())) return;
  const bulk::SmsTemplate& t = TMyList[static_cast<size_t>(row)];
  QStringList values;
  for (QLineEdit* e : valueEdt) values << e->text();
  // The preview is rebuilt from the template's raw text each time, so earlier substitutions do not
  // accumulate.
  previewMemo->setPlainText(bulk::PreviewText(t.value, t.varParam.split(QLatin1Char(',')), values));
}

// Replaces the numbers box with the checked members' phones and switches tabs. The switch fires
// currentChanged, which reloads the templates.
void TFrmSms::memSendBtnClick() {
  numbersMemo->setPlainText(members_->list().checkedTels());
  PageControl1->setCurrentWidget(customPage_);
}

void TFrmSms::checkNumBtnClick() { CheckNumbersInBox(numbersMemo); }

// The checks run in order: a send already running, no online shop, no numbers, no template chosen,
// more numbers than SmsRemain, then values that ParmOf rejects. SmsRemain starts at 0, so until
// the account reply arrives any non-empty list is refused: for example, 1 number with 0 remaining.
void TFrmSms::sendBtnClick() {
  if (sending_) return;
  const BackOfficeState& s = dm_.state();
  const QStringList numbers = bulk::SendNumbers(numbersMemo->toPlainText());
  if (!RequireOnlineShop(s)) return;
  if (numbers.isEmpty()) {
    ui::ShowWarningBox(QStringLiteral("请输入手机号"));
    numbersMemo->setFocus();
    return;
  }
  const int row = templateList->currentRow();
  if (row < 0 || row >= static_cast<int>(TMyList.size())) {
    ui::ShowWarningBox(QStringLiteral("请先选择短信模板"));
    return;
  }
  if (numbers.size() > SmsRemain) {
    ui::ShowWarningBox(QStringLiteral("短信剩余条数不够!请检查!"));
    return;
  }
  QStringList values;
  for (QLineEdit* e : valueEdt) values << e->text();
  const std::optional<std::string> parm = bulk::ParmOf(values);
  if (!parm) {
    ui::ShowWarningBox(QStringLiteral("替换的值中不能含有“|&|”"));
    return;
  }
  // sending_ blocks a second send until the reply side clears it.
  sending_ = true;
  progress_ = new QProgressDialog(QStringLiteral("正在发送短信..."), QStringLiteral("取消"), 0,
                                  static_cast<int>(numbers.size()), this);
  progress_->setObjectName("sendProgress");
  progress_->setWindowTitle(QStringLiteral("短信业务"));
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(0);
  // With auto-close and auto-reset off, the dialog stays at its last value until the reply deletes
  // it.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setValue(0);
  // The QPointer turns null once the dialog is gone, so a late progress step is dropped instead of
  // touching it.
  QPointer<QProgressDialog> dialog(progress_);
  control_ = std::make_shared<TaskProgress>(this, [dialog](int done, int) {
    if (dialog) dialog->setValue(done);
  });
  // The shared control is captured, not the member, so 取消 still reaches the task after control_ is
  // reset.
  connect(progress_, &QProgressDialog::canceled, this, [control = control_] { control->cancel(); });
  const std::string url = ApiUrl(bulk::kSendPath);
  // Shop and template ids are copied now, so changes to the list or the state during the send do
  // not affect it.
  const QString shopId = s.ShopID, templateId = TMyList[static_cast<size_t>(row)].id;
  RunTask(
      this,
      [url, numbers, shopId, templateId, parm = *parm, control = control_]() -> SendOutcome {
        // An exception from SendAll becomes failure text here instead of failing the whole task.
        try {
          return {bulk::SendAll(
                      numbers, shopId, templateId, parm,
                      [&url](const std::string& body) { return HttpPost(url, body); },
                      [&control] { return control->cancelled(); },
                      [&control](int d, int t) { control->step(d, t); }),
                  {}};
        } catch (const std::exception& e) {
          return {std::nullopt, SendInterruptedText(&e)};
        }
      },
      [this](TaskResult<SendOutcome> r) {
        // State is reset before any message box shows, so a new send can start right after.
        sending_ = false;
        control_.reset();
        if (progress_) {
          progress_->deleteLater();
          progress_ = nullptr;
        }
        // There are two failure shapes: the task itself failed, which gives the generic text, or
        // SendAll threw, which gives its own text. Both re-query the account, since part of the
        // list may have gone out.
        if (!r.ok() || !r.value->result) {
          ui::ShowErrorBox(r.ok() ? r.value->failure : SendInterruptedText(nullptr));
          queryAccount();
          return;
        }
        sendFinished(*r.value->result);
      });
}

// The same report shows as information only when no number was refused, unanswered or unsent;
// otherwise it shows as a warning.
void TFrmSms::sendFinished(const bulk::BulkResult& r) {
  const QString report = bulk::BulkReport(r);
  if (r.refused.isEmpty() && r.unanswered.isEmpty() && r.unsent.isEmpty())
    ui::ShowInfoBox(report);
  else
    ui::ShowWarningBox(report);
  queryAccount();
}

// The gateway opener captures ctx.main by reference, so the main window must outlive the form.
// openUrl is left empty, so the constructor's platform fallback is used.
QDialog* CreateSmsForm(PageContext& ctx, QWidget* parent) {
  auto* form = new TFrmSms(ctx.dm, {}, parent);
  form->setOpenGateway(
      [&main = ctx.main] { main.openDialog(QStringLiteral("TmsgForm"), QStringLiteral("短信群发")); });
  return form;
}

}  // namespace shop::bo
