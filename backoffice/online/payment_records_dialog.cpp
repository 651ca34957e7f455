/*
 * One dialog serves both payment modes: a grid of paid orders with totals in its footer, and a
 * label with the shop's balance from the web API. The mode picks the window's names, the payment
 * column and whether an admin link is shown. Rows come from a PageModel that may read in the
 * background, and showRecords decides where the totals are summed depending on whether that read
 * is still going. query_ and totals_ number the background requests so that only the latest reply
 * is used.
 */
#include "backoffice/online/payment_records_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/online/payment_record_columns.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::bo {

TFrmPayRecords::TFrmPayRecords(TDM& dm, PayMode mode, std::function<void(const QString&)> openUrl,
                               QWidget* parent)
    : QDialog(parent), dm_(dm), mode_(mode), openUrl_(std::move(openUrl)) {
  const PayModeInfo& m = ModeInfo(mode);
  setObjectName(QLatin1String(m.className));
  setWindowTitle(QString::fromUtf8(m.caption));
  resize(900, 600);
  // No browser to start leaves the window as it is: nothing to undo.
  if (!openUrl_) openUrl_ = [](const QString& url) { (void)platform::OpenUrl(url); };

  accountLbl = new QLabel(this);
  accountLbl->setObjectName("accountLbl");
  accountLbl->setTextFormat(Qt::PlainText);  // the service's values as they come, never as markup
  auto* refresh = MakeButton("refreshBtn", QStringLiteral("刷新信息"), this);
  auto* withdraw = MakeButton("withdrawBtn", QStringLiteral("申请提现"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(accountLbl, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(refresh);
  buttons->addWidget(withdraw);
  // Only modes whose info asks for it get the admin link. 申请提现 opens the same address.
  if (m.adminLink) {
    const QString admin = QString::fromStdString(Setting(BuildSetting::WebBase)) + QLatin1String(kAdminPath);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(admin.toHtmlEscaped()), this);
    link->setObjectName("adminLink");
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) { openUrl_(url); });
    buttons->addWidget(link);
  }
  buttons->addStretch();
  top->addLayout(buttons);

  model_ = new ui::PageModel<PayRecordCol>(PayRecordColumns(mode), this);
  // The model reads through the data module's connection source. Its background reader opens a
  // connection of its own from the database path.
  model_->setConnectionSource(dm.connectionSource());
  model_->setSource(PayRecordsQuery(mode));
  // Years of paid orders: the first screen at once, the rest from the pool.
  model_->setReadInBackground([path = dm.dbPath()] { return db::OpenShopDatabase(path); });
  // A read that fails is shown as a warning carrying the model's message.
  connect(model_, &ui::SqlRowModel::readFailed, this,
          [](const QString& message) { ui::ShowWarningBox(message); });
  auto* group = new QGroupBox(QString::fromUtf8(m.group), this);
  grid_ = MakeGrid(QString::fromLatin1(m.grid), model_, PayRecordColumns(mode), group);
  grid_->setRowNumbersVisible(true);
  // Only the order id, card and cashier columns can be sorted.
  grid_->setSortableColumns({static_cast<int>(PayRecordCol::OrderId), static_cast<int>(PayRecordCol::CardId),
                             static_cast<int>(PayRecordCol::Seller)});
  grid_->setSelectionColours(ui::DataGrid::skyBlue(), Qt::black);
  (new QVBoxLayout(group))->addWidget(grid_);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(group, 1);

  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { refreshBtnClick(); });
  ui::ConnectGuarded(withdraw, &QPushButton::clicked, this, [this] { withdrawBtnClick(); });

  // The placeholder shows at once and the balance arrives later. Reading the rows and totals
  // starts now.
  ui::Guarded([&] {
    accountLbl->setText(PayAccountPlaceholder(mode_, dm_.state().ShopID, dm_.state().ShopName));
    queryAccount();
    showRecords();
  });
}

void TFrmPayRecords::showRecords() {
  model_->refresh();
  // Every call takes a new number, even when the totals are summed at once below. That way an
  // older background sum that is still running is dropped when it returns.
  const int query = ++totals_;
  if (!model_->isReading()) {
    // The list was short enough to read at once; so are its totals.
    showTotals(PayRecordTotals(dm_.conn(), mode_));
    return;
  }
  // A long list: its totals are summed on the pool beside the rows.
  grid_->setFooterText(static_cast<int>(PayRecordCol::TotalMoney), QString());
  grid_->setFooterText(static_cast<int>(PayRecordCol::Payment), QString());
  RunTask(
      this,
      [path = dm_.dbPath(), mode = mode_] {
        // The task opens its own connection from the path rather than using the main one.
        const auto conn = db::OpenShopDatabase(path);
        return PayRecordTotals(*conn, mode);
      },
      [this, query](TaskResult<PayTotals> t) {
        if (query != totals_) return;
        if (t.ok()) showTotals(*t.value);  // a failure is in the log; the footer stays empty
      });
}

void TFrmPayRecords::showTotals(const PayTotals& t) {
  grid_->setFooterText(static_cast<int>(PayRecordCol::TotalMoney), YuanText(t.totalMoney));
  grid_->setFooterText(static_cast<int>(PayRecordCol::Payment), YuanText(t.paid));
}

void TFrmPayRecords::queryAccount() {
  const BackOfficeState& s = dm_.state();
  // When offline or without a shop, nothing is asked and the placeholder stays.
  if (!s.onlineWithShop()) return;
  const int query = ++query_;
  const std::string url = ApiUrl(kBalanceQueryPath);
  const std::string body = BalanceQueryBody(s.ShopID);
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, query](TaskResult<std::string> reply) {
        // Stale and failed replies are dropped. PayAccountText can also reject a reply, and then
        // the label is left unchanged.
        if (query != query_ || !reply.ok()) return;
        const BackOfficeState& st = dm_.state();
        if (const std::optional<QString> text = PayAccountText(mode_, st.ShopID, st.ShopName, *reply.value))
          accountLbl->setText(*text);
      });
}

void TFrmPayRecords::refreshBtnClick() { queryAccount(); }

void TFrmPayRecords::withdrawBtnClick() {
  // 申请提现 only opens the admin page in the browser; nothing is sent from here.
  openUrl_(QString::fromStdString(Setting(BuildSetting::WebBase)) + QLatin1String(kAdminPath));
}

// Both factories pass an empty opener, so the dialog falls back to the desktop's browser.
QDialog* CreateWebChatPayForm(PageContext& ctx, QWidget* parent) {
  return new TFrmPayRecords(ctx.dm, PayMode::WeChat, {}, parent);
}
QDialog* CreateAliPayForm(PageContext& ctx, QWidget* parent) {
  return new TFrmPayRecords(ctx.dm, PayMode::Alipay, {}, parent);
}

}  // namespace shop::bo
