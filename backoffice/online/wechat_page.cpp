/*
 * Shows the shop's notice QR code and the WeChat accounts bound to the shop, both fetched over
 * HTTP on the task pool, and lets the user refresh the list or unbind the selected account.
 * pageShown() resets the view and, when the shop is online, starts both requests. Each completion
 * callback compares its captured stamp with show_ or bindings_ and applies its reply only if no
 * newer request has started. Unbinding posts the selected row's openid, stored under kOpenidRole,
 * and on success removes the row that carries it.
 */
#include "backoffice/online/wechat_page.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include "backoffice/shared/online_check.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/services/online/online_services.h"
#include "common/ui/guard.h"
#include "common/ui/head_picture.h"
#include "common/ui/prompter.h"
#include "common/ui/qr_image.h"

namespace shop::bo {

namespace {
// Role holding each row's openid on column 0; the unbind button reads it and the success handler
// matches rows by it.
constexpr int kOpenidRole = Qt::UserRole + 7;
const char* const kWaitingQr = "正在下载店铺二维码,请稍后......";
const char* const kWaitingList = "正在下载绑定微信数据,请稍后......";
}  // namespace

TwxSettingsPage::TwxSettingsPage(TDM& dm, QWidget* parent) : PageBase(parent), dm_(dm) {
  setObjectName("wxSettingsPage");
  Label31 = new QLabel(this);
  Label31->setObjectName("Label31");
  psBarcode1 = new QLabel(this);
  psBarcode1->setObjectName("psBarcode1");
  // The QR pixmap is scaled to this fixed size when the reply arrives.
  psBarcode1->setFixedSize(180, 180);
  psBarcode1->setAlignment(Qt::AlignCenter);
  Label33 = new QLabel(this);
  Label33->setObjectName("Label33");
  memListView = new QTreeWidget(this);
  memListView->setObjectName("memListView");
  memListView->setRootIsDecorated(false);
  memListView->setIconSize(QSize(32, 32));
  memListView->setHeaderLabels(
      {QStringLiteral("头像"), QStringLiteral("昵称"), QStringLiteral("性别"), QStringLiteral("地址")});
  memListView->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d8dee8; }"));
  auto* refresh = MakeButton("cxButton17", QStringLiteral("刷新"), this);
  auto* unbind = MakeButton("cxButton13", QStringLiteral("解除绑定"), this);
  auto* g = new QGridLayout(this);
  g->addWidget(Label33, 0, 1, 1, 2);
  g->addWidget(psBarcode1, 1, 0, Qt::AlignTop);
  g->addWidget(Label31, 2, 0, Qt::AlignTop);
  g->addWidget(memListView, 1, 1, 2, 2);
  g->addWidget(refresh, 3, 1, Qt::AlignRight);
  g->addWidget(unbind, 3, 2);
  g->setColumnStretch(1, 1);
  g->setRowStretch(2, 1);
  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { cxButton17Click(); });
  ui::ConnectGuarded(unbind, &QPushButton::clicked, this, [this] { cxButton13Click(); });
}

void TwxSettingsPage::pageShown() {
  // Bumping the stamp makes any QR reply still pending from an earlier show drop itself.
  ++show_;
  // Cleared so noticeQrText() is empty until this show's reply arrives.
  noticeQr_.clear();
  psBarcode1->clear();
  if (const std::optional<QString> why = OnlineRefusal(dm_.state())) {
    // Offline the page has nothing to show; it says why instead of standing empty.
    Label31->clear();
    Label33->setText(*why);
    memListView->clear();
    return;
  }
  Label31->setText(QString::fromUtf8(kWaitingQr));
  Label33->setText(QString::fromUtf8(kWaitingList));
  memListView->clear();
  requestNoticeQrCode();
  requestWeChatBindings();
}

void TwxSettingsPage::requestNoticeQrCode() {
  // The QR request uses show_, while the binding list keeps its own counter, so a refresh does not
  // cancel the QR reply.
  const int stamp = show_;
  const std::string url = ApiUrl(online::kNoticeQrPath), body = online::ShopBody(dm_.state().ShopID);
  RunTask(
      this, [url, body] { return online::NoticeQrUrl(HttpPost(url, body)); },
      [this, stamp](TaskResult<std::optional<QString>> r) {
        // A stale stamp, a failed task or an empty result leaves the code text and picture as they
        // are.
        if (stamp != show_ || !r.ok() || !*r.value) return;  // the label keeps its waiting text
        noticeQr_ = **r.value;
        // FastTransformation scales without smoothing, so the code's square modules keep hard
        // edges.
        psBarcode1->setPixmap(QPixmap::fromImage(ui::RenderQrCode(noticeQr_, 4))
                                  .scaled(psBarcode1->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
        Label31->setText(QStringLiteral("打开微信“扫一扫”,\n关注后即可接收微信通知"));
      });
}

void TwxSettingsPage::requestWeChatBindings() {
  // Each request, whether from a show or a refresh, takes a new stamp; a reply whose stamp is not
  // the latest returns at 215 without touching the page.
  const int stamp = ++bindings_;
  const QString shopId = dm_.state().ShopID;
  RunTask(
      this,
      [shopId] {
        // The head-picture download runs inside the task; a failed download gives nullopt, and
        // that row gets no icon.
        return online::FetchBindings(shopId, [](const std::string& url) {
          const ui::HeadPicture pic = ui::DownloadHeadPicture(url);
          return pic.ok() ? pic.bmp : std::optional<QByteArray>();
        });
      },
      [this, stamp](TaskResult<std::optional<std::vector<online::Binding>>> r) {
        if (stamp != bindings_) return;
        if (!r.ok() || !*r.value) {
          Label33->setText(QStringLiteral("未能下载绑定微信数据，请稍后点“刷新”重试"));
          return;
        }
        const std::vector<online::Binding>& list = **r.value;
        if (list.empty()) {
          Label33->setText(QStringLiteral("该商店还未绑定微信!"));
          return;
        }
        Label33->setText(QStringLiteral("已绑定微信列表："));
        // The list is rebuilt from scratch from the reply.
        memListView->clear();
        for (const online::Binding& b : list) {
          auto* item = new QTreeWidgetItem(memListView, {QString(), b.nickname, b.sex, b.address});
          item->setData(0, kOpenidRole, b.openid);
          if (b.headBmp) {
            QPixmap head;
            // The icon is set only when the bytes decode as BMP; otherwise column 0 stays blank.
            if (head.loadFromData(*b.headBmp, "BMP")) item->setIcon(0, QIcon(head));
          }
        }
      });
}

void TwxSettingsPage::cxButton17Click() {
  if (!RequireOnlineShop(dm_.state())) return;
  Label33->setText(QString::fromUtf8(kWaitingList));
  memListView->clear();
  requestWeChatBindings();
}

void TwxSettingsPage::cxButton13Click() {
  QTreeWidgetItem* item = memListView->currentItem();
  if (!RequireOnlineShop(dm_.state())) return;
  if (!item) {
    ui::ShowInfoBox(QStringLiteral("请先在列表中选择要解除绑定的微信"));
    return;
  }
  const std::string url = ApiUrl(online::kUnbindPath);
  const std::string body = online::UnbindBody(dm_.state().ShopID, item->data(0, kOpenidRole).toString());
  // The callback finds the row again by openid instead of keeping item, because a refresh may
  // clear the list and delete that item before the reply arrives.
  const QString openid = item->data(0, kOpenidRole).toString();
  RunTask(
      this, [url, body] { return online::UnbindSucceeded(HttpPost(url, body)); },
      [this, openid](TaskResult<bool> ok) {
        if (!ok.ok() || !*ok.value) {
          ui::ShowWarningBox(QStringLiteral("解除失败!"));
          return;
        }
        ui::ShowInfoBox(QStringLiteral("解除成功!"));
        // Only the first row with that openid is removed; if a rebuilt list no longer has it,
        // nothing changes.
        for (int i = 0; i < memListView->topLevelItemCount(); ++i)
          if (memListView->topLevelItem(i)->data(0, kOpenidRole).toString() == openid) {
            // takeTopLevelItem detaches the row and delete frees it.
            delete memListView->takeTopLevelItem(i);
            break;
          }
      });
}

}  // namespace shop::bo
