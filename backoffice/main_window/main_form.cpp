/*
 * The back office's main window. The constructor lays the ribbon over a stack of pages, the first
 * being the start browser, then builds the ribbon and runs FormCreate. FormCreate reads the
 * optional receipt text, probes SMS, starts the push channel and usage report when online with a
 * shop, and starts the timers. A ribbon click looks its entry up again by object name, checks
 * rights where the entry asks, and runs it. Pages are made on first use through factories and kept
 * by name. Dialogs are made, shown modally and freed here. The update check fetches in the
 * background; a download address starts the updater and closes without the exit question.
 */
#include "backoffice/main_window/main_form.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "backoffice/main_window/about_dialog.h"
#include "backoffice/main_window/main_ribbon.h"
#include "backoffice/main_window/page_registry.h"
#include "backoffice/shared/page_base.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/startup/update_check.h"
#include "common/core/background.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/push_client.h"
#include "common/core/settings.h"
#include "common/core/text/textfile.h"
#include "common/services/messaging/sms_messaging.h"
#include "common/services/online/push_actions.h"
#include "common/services/settings/shop_settings.h"
#include "common/services/shop_analysis/usage_report.h"
#include "common/ui/guard.h"
#include "common/ui/head_picture.h"
#include "common/ui/prompter.h"
#include "common/ui/ribbon.h"
#include "platform/desktop.h"
#include "platform/memory_trim.h"
#include "platform/process.h"
#include "platform/sms_gateway.h"

namespace shop::bo {

namespace {

constexpr const char* kWhatsNewPath = "/whatsnew_mem.php";
constexpr const char* kTitle = "Korvani会员管理系统";

// The maker's pages are UTF-8 or, older ones, GBK.
QString DecodeWebPage(const std::string& bytes) {
  // A first strict UTF-8 pass. hasError() after the call tells whether any byte sequence was
  // invalid; only then are the whole raw bytes converted from GBK, never a mix of the two.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromStdString(GbkToUtf8(bytes));
}

}  // namespace

QRect ZengzhiGeometry(const QRect& mainFrame, const QSize& ownSize, bool compact, const QRect& screen,
                      const QMargins& frame) {
  QSize size = ownSize;
  if (compact) size = QSize(mainFrame.width() - 200, mainFrame.height() - 95);
  // Worked example: a main window at (0,0), 1200×680, compact, gives a size of 1000×585 and left =
  // 600 − 500 − 10 = 90, so the rect is (90,160) with its bottom at 744.
  const int left = mainFrame.width() / 2 - size.width() / 2 - 10;
  QRect r(QPoint(mainFrame.x() + left, mainFrame.y() + 160), size);
  // The default empty screen means no clamping: the raw placement is returned as computed.
  if (screen.isEmpty()) return r;
  // On a maximised main window of a small screen the top of 160 alone would
  // put the window's bottom under the task bar.
  const QRect room = screen.marginsRemoved(frame);
  // Shrinking comes first. Once the size fits the room, the right and bottom moves can no longer
  // push the left or top off it. In the example, a 1280×720 area with no frame leaves 1000×585,
  // and the bottom 744 > 719 moves the top to 135.
  r.setSize(r.size().boundedTo(room.size()));
  if (r.right() > room.right()) r.moveRight(room.right());
  if (r.bottom() > room.bottom()) r.moveBottom(room.bottom());
  // Left and top are only corrected when the main window itself lies partly off the area's
  // top-left.
  if (r.left() < room.left()) r.moveLeft(room.left());
  if (r.top() < room.top()) r.moveTop(room.top());
  return r;
}

TmainForm::TmainForm(TDM& dm, MainFormOptions options, QWidget* parent)
    : QMainWindow(parent), dm_(dm), options_(std::move(options)) {
  setObjectName("TmainForm");
  resize(1200, 680);

  dxRibbon1 = new ui::RibbonBar(this);
  dxRibbon1->setObjectName("dxRibbon1");
  pages_ = new QStackedWidget(this);
  pages_->setObjectName("pages");
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(dxRibbon1);
  v->addWidget(pages_, 1);
  setCentralWidget(central);

  // The start page with its browser.
  auto* start = new QWidget(pages_);
  start->setObjectName("browersheet");
  auto* sv = new QVBoxLayout(start);
  sv->setContentsMargins(0, 0, 0, 0);
  WebBrowser = new QTextBrowser(start);
  WebBrowser->setObjectName("WebBrowser");
  WebBrowser->setOpenExternalLinks(true);
  // The start page is the maker's page, not a document: no context menu,
  // no frame, no scroll bars.
  WebBrowser->setContextMenuPolicy(Qt::NoContextMenu);
  WebBrowser->setFrameShape(QFrame::NoFrame);
  WebBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sv->addWidget(WebBrowser);
  pages_->addWidget(start);
  // Registered under its object name so FormCreate can show it by name, and page() returns it
  // without a factory.
  pageByName_.insert(start->objectName(), start);

  statusUser_ = new QLabel(this);
  statusNet_ = new QLabel(this);
  statusBar()->addWidget(statusUser_);
  statusBar()->addPermanentWidget(statusNet_);

  auto makeTimer = [this](const char* name, int ms, bool single) {
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setInterval(ms);
    t->setSingleShot(single);
    return t;
  };
  // Timer1 repeats every 2 s. Timer3 and Timer4 fire once, 3 s after FormCreate starts them.
  // Timer4 is started only when online with a shop.
  Timer1 = makeTimer("Timer1", 2000, false);
  Timer3 = makeTimer("Timer3", 3000, true);
  Timer4 = makeTimer("Timer4", 3000, true);
  ui::ConnectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  ui::ConnectGuarded(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
  ui::ConnectGuarded(Timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });

  buildRibbon();
  // Runs last: it selects a ribbon tab and starts the timers, so both must already exist.
  FormCreate();
}

TmainForm::~TmainForm() {
  // FormDestroy
  if (WSClient && WSClient->isActive()) WSClient->stop();
  memberCardQr_ = QImage();
}

void TmainForm::buildRibbon() {
  auto* menu = new QMenu(this);
  QAction* quit = menu->addAction(QStringLiteral("退出"));
  quit->setObjectName("dxBarButton1");
  connect(quit, &QAction::triggered, this, &QWidget::close);
  dxRibbon1->setApplicationMenu(QStringLiteral("系统"), menu);

  ui::RibbonTab* tab = nullptr;
  ui::RibbonGroup* group = nullptr;
  for (const RibbonEntry& e : RibbonEntries()) {
    // Entries are grouped by adjacency. A tab name or group caption that differs from the previous
    // entry's starts a new tab or group, so a tab repeated later in the table would appear twice.
    if (!tab || tab->name() != e.tab) {
      tab = dxRibbon1->addTab(e.tab, e.tabObject);
      group = nullptr;
    }
    if (!group || group->caption() != e.group) group = tab->addGroup(e.group);
    QToolButton* b =
        group->addButton(e.caption, e.object, RibbonTileIcon(e.glyph, RibbonTabColor(e.tabObject)));
    const QString object = e.object;
    // Only the object name is captured. The entry is looked up again at click time, so its rights
    // flag and action come from the table, not from this loop.
    ui::ConnectGuarded(b, &QToolButton::clicked, this, [this, object] { runRibbonAction(object); });
  }
}

void TmainForm::runRibbonAction(const QString& objectName) {
  for (const RibbonEntry& e : RibbonEntries()) {
    if (e.object != objectName) continue;
    // The first entry with that object name wins. Entries marked with rights show the no-rights
    // box through CheckPermission and stop; an unknown name does nothing.
    if (e.rights && !CheckPermission()) return;
    e.run(*this);
    return;
  }
}

QToolButton* TmainForm::button(const QString& objectName) const { return dxRibbon1->findButton(objectName); }

void TmainForm::FormCreate() {
  BackOfficeState& s = dm_.state();
  closeWithoutAsking_ = false;
  // An empty versionText in the options falls back to the build's version; the title and the
  // update request both use VersionText.
  VersionText = options_.versionText.isEmpty() ? ProgramVersionText() : options_.versionText;

  std::string extra;
  const QString extraPath = s.AppPath + QStringLiteral("小票自定义.txt");
  // The file is optional: when it is missing or unreadable, receiptExtraText_ stays empty and no
  // message is shown.
  if (QFileInfo::exists(extraPath) && ReadTextFile(extraPath.toStdString(), &extra))
    receiptExtraText_ = QString::fromStdString(extra);

  pages_->setCurrentWidget(pageByName_.value(QStringLiteral("browersheet")));
  dxRibbon1->setCurrentTab(QStringLiteral("会员管理"));

  probeSmsGateway();

  if (s.onlineWithShop()) {
    startPushChannel();
    Timer4->start();
  }

  memberCardQr_ = QImage();
  setWindowTitle(QString::fromUtf8(kTitle) + VersionText + QStringLiteral("  [ 店铺ID：") + s.ShopID +
                 QStringLiteral(" ]"));
  statusUser_->setText(QStringLiteral("当前用户：%1（%2）")
                           .arg(s.CurrentUser, s.IsFullAdmin ? QStringLiteral("全部后台权限")
                                                             : QStringLiteral("部分后台权限")));
  statusNet_->setText(s.IsOnline ? QStringLiteral("网络：在线") : QStringLiteral("网络：离线"));

  Timer1->start();
  Timer3->start();
  loadStartPage();
}

void TmainForm::probeSmsGateway() {
  BackOfficeState& s = dm_.state();
  // Saved new-SMS settings that already mark the gateway ready end the probe. Otherwise an account
  // with a user name is needed, then a gateway from the test hook or the plug-in. Only a usable
  // probe sets the flag.
  s.SmsGatewayReady = ReadNewSmsSet(dm_.conn());
  if (s.SmsGatewayReady) return;
  const SmsAccount account = ReadSmsAccount(dm_.conn());
  if (account.user.isEmpty()) return;
  std::unique_ptr<platform::SmsGateway> gateway =
      options_.smsGateway ? options_.smsGateway() : platform::LoadSmsGateway();
  if (!gateway) return;
  const platform::SmsProbeResult r = platform::ProbeSmsGateway(*gateway, account.user, account.pass, false);
  if (!r.usable) return;
  s.SmsGatewayReady = true;
  // The probe may return new settings; they are written back to the database through Guarded.
  if (r.newsms) ui::Guarded([&] { SaveNewSms(dm_.conn(), *r.newsms); });
}

void TmainForm::startPushChannel() {
  const BackOfficeState& s = dm_.state();
  WSClient = new PushClient(this);
  WSClient->setObjectName("WSClient");
  connect(WSClient, &PushClient::messageReceived, this,
          [this](const PushMessage& m) { ui::Guarded([&] { WSClientMessage(m); }); });
  PushClient::Config config;
  config.host = Setting(BuildSetting::PushHost);
  // toInt() gives 0 for a port setting that is not a number.
  config.port = QString::fromStdString(Setting(BuildSetting::PushPort)).toInt();
  config.shopId = s.ShopID.toStdString();
  // The client greets the server itself, 3 s after the start.
  WSClient->start(config);
}

void TmainForm::WSClientMessage(const PushMessage& message) {
  PushHandling h;
  // While the till runs, the till handles the pushes.
  h.tillRunning = options_.tillRunning ? options_.tillRunning : [] { return IsProcessRunning("Tallowin"); };
  h.applied = options_.pushApplied;
  h.headPicture = [](const std::string& url) {
    const ui::HeadPicture pic = ui::DownloadHeadPicture(url);
    // A failed download is only logged and yields an empty optional; the push is still handled
    // without the picture.
    if (!pic.ok()) qCInfo(lcPush) << "head picture not taken:" << pic.error;
    return pic.ok() ? pic.bmp : std::optional<QByteArray>();
  };
  // HandlePush gets a function rather than a connection, so each use reads dm_'s connection of
  // that moment.
  HandlePush([this]() -> db::Connection& { return dm_.conn(); }, dm_.state(), this, message, h);
}

void TmainForm::loadStartPage() {
  if (!dm_.state().IsOnline) {
    showLocalStartPage();
    return;
  }
  // The local page always shows first. The fetched page replaces it only if the browser still
  // exists (QPointer), the request succeeded and the body is not empty; any failure leaves the
  // local page.
  showLocalStartPage();  // until the maker's page arrives
  const std::string url = Setting(BuildSetting::WebBase) + kWhatsNewPath;
  QPointer<QTextBrowser> browser(WebBrowser);
  RunTask(
      this, [url] { return HttpGetBytes(url); },
      [browser](TaskResult<std::string> bytes) {
        if (browser && bytes.ok() && !bytes.value->empty()) browser->setHtml(DecodeWebPage(*bytes.value));
      });
}

void TmainForm::showLocalStartPage() {
  const QString local = dm_.state().AppPath + QStringLiteral("help/first.htm");
  // A help/first.htm in the program folder takes precedence over the copy built into the
  // resources.
  if (QFileInfo::exists(local))
    WebBrowser->setSource(QUrl::fromLocalFile(local));
  else
    WebBrowser->setSource(QUrl(QStringLiteral("qrc:/backoffice/first.htm")));
}

bool TmainForm::CheckPermission() {
  if (dm_.state().IsFullAdmin) return true;
  ui::ShowInfoBox(QStringLiteral("您没有权限！"));
  return false;
}

QWidget* TmainForm::page(const QString& name) {
  if (QWidget* w = pageByName_.value(name)) return w;
  // Names outside PageNames() are refused before any factory is tried.
  if (!PageNames().contains(name)) return nullptr;
  QWidget* w = nullptr;
  if (PageFactory f = FindPageFactory(name)) {
    PageContext ctx{dm_, *this};
    w = f(ctx, pages_);
    // The name is set on the widget so currentPageName() reports the same name the page was asked
    // for.
    if (w) w->setObjectName(name);
  }
  // A failed creation is logged and not cached, so the next request tries the factory again.
  if (!w) {
    qCWarning(lcBackoffice) << "no page made for" << name;
    return nullptr;
  }
  pages_->addWidget(w);
  pageByName_.insert(name, w);
  return w;
}

QWidget* TmainForm::showPage(const QString& name) {
  QWidget* w = page(name);
  if (!w) return nullptr;
  pages_->setCurrentWidget(w);
  ActivatePage(w);
  return w;
}

QString TmainForm::currentPageName() const {
  QWidget* w = pages_->currentWidget();
  return w ? w->objectName() : QString();
}

void TmainForm::openDialog(const QString& className, const QString& caption) {
  QDialog* d = nullptr;
  if (DialogFactory f = FindDialogFactory(className)) {
    PageContext ctx{dm_, *this};
    d = f(ctx, this);
  }
  if (!d) {
    qCWarning(lcBackoffice) << "no dialog made for" << className << caption;
    return;
  }
  // The unique_ptr frees the dialog once the modal run returns, whether through the test hook or
  // exec().
  std::unique_ptr<QDialog> owned(d);
  if (options_.runDialog)
    options_.runDialog(*d);
  else
    d->exec();
}

void TmainForm::runModal(QDialog& dialog) {
  if (options_.runDialog)
    options_.runDialog(dialog);
  else
    dialog.exec();
}

void TmainForm::openZengzhi(const QString& caption, int pageIndex) {
  QDialog* d = nullptr;
  if (DialogFactory f = FindDialogFactory(QStringLiteral("Tzengzhifrm"))) {
    PageContext ctx{dm_, *this};
    d = f(ctx, this);
  }
  if (!d) {
    qCWarning(lcBackoffice) << "no dialog made for Tzengzhifrm" << caption;
    return;
  }
  std::unique_ptr<QDialog> owned(d);
  // pageIndex 0 keeps the dialog's own caption and size; any positive index makes it compact and
  // captioned. The index reaches the dialog as the "startPage" property.
  const bool compact = pageIndex > 0;
  if (compact) d->setWindowTitle(caption);
  d->setProperty("startPage", pageIndex);
  // The main window's own frame stands for the one the dialog will get.
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  // Margins between frame and client geometry: for example, an outer rect from x 0 and an inner
  // one from x 8 give a left margin of 8.
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  const QScreen* s = screen();
  // Using at least the minimum size hint keeps a dialog not yet laid out from being placed at a
  // size smaller than its contents need.
  const QSize own = d->size().expandedTo(d->minimumSizeHint());
  // With no screen the empty rect turns off clamping in ZengzhiGeometry.
  d->setGeometry(ZengzhiGeometry(inner, own, compact, s ? s->availableGeometry() : QRect(), frame));
  if (options_.runDialog)
    options_.runDialog(*d);
  else
    d->exec();
}

void TmainForm::aboutBtnClick() {
  TaboutForm about(VersionText, dm_.state().ShopID, this);
  if (options_.runDialog)
    options_.runDialog(about);
  else
    about.exec();
}

void TmainForm::smsBtnClick() {
  const BackOfficeState& s = dm_.state();
  if (sms::ChooseSmsWindow(s.SmsGatewayReady, s.onlineWithShop()) == sms::SmsWindow::Gateway)
    openDialog(QStringLiteral("TmsgForm"), QStringLiteral("短信群发"));
  else
    openDialog(QStringLiteral("TFrmSms"), QStringLiteral("短信业务"));
}

std::unique_ptr<platform::SmsGateway> TmainForm::newSmsGateway() const {
  return options_.smsGateway ? options_.smsGateway() : platform::LoadSmsGateway();
}

// Only 1, 3 and 4 name a timer; any other number gives nullptr.
QTimer* TmainForm::timer(int n) const {
  switch (n) {
    case 1:
      return Timer1;
    case 3:
      return Timer3;
    case 4:
      return Timer4;
    default:
      return nullptr;
  }
}

void TmainForm::Timer1Timer() { platform::TrimWorkingSet(); }

void TmainForm::Timer3Timer() {
  Timer3->stop();
  // At start-up the user is asked before updating. Offline, QueryLatestVersion answers false at
  // once, so nothing is shown.
  QueryLatestVersion([this](bool newer) {
    if (newer && ui::AskYesNo(QStringLiteral("发现官方最新版本,是否马上更新？"))) startUpdater();
  });
}

void TmainForm::Timer4Timer() {
  Timer4->stop();
  const BackOfficeState& s = dm_.state();
  if (!s.onlineWithShop()) return;
  const UsageReportInputs in{s.ShopID, s.ShopName, VersionText, s.AppPath};
  // The report reads through a connection of its own and never touches the
  // window; any failure ends it silently.
  std::shared_ptr<db::Connection> conn;
  // The connection is opened here, and the task's copy of the shared_ptr keeps it alive until
  // ReportUsage returns. A failure to open is logged and the report is skipped.
  try {
    conn = dm_.openTaskConnection();
  } catch (const std::exception& e) {
    qCWarning(lcBackoffice) << "usage report: no connection:" << e.what();
    return;
  }
  RunDetachedTask([conn, in] { ReportUsage(*conn, in); });
}

void TmainForm::upgradeBtnClick() {
  // While a check is pending a second click does nothing. updateCheckRunning_ is set only for a
  // real request, not for the offline answer.
  if (updateCheckRunning_) return;
  if (!dm_.state().IsOnline) {
    ui::ShowInfoBox(QStringLiteral("网络未连接，未能检查新版本"));
    return;
  }
  QueryLatestVersion([this](bool newer) {
    if (newer)
      startUpdater();
    else if (!versionCheckAnswered_)
      ui::ShowWarningBox(QStringLiteral("无法连接升级服务器，未能检查新版本，请稍后再试"));
    else
      ui::ShowInfoBox(QStringLiteral("已经是最新版本"));
  });
}

void TmainForm::QueryLatestVersion(std::function<void(bool)> then) {
  // Reset first, so an offline answer or a failed request leaves it false for the caller's
  // message.
  versionCheckAnswered_ = false;
  if (!dm_.state().IsOnline) {
    then(false);
    // Offline, then and the signal run synchronously, before this method returns.
    Q_EMIT updateCheckDone(false);
    return;
  }
  updateCheckRunning_ = true;
  const std::string url = ApiUrl(kVersionPath);
  const std::string body = VersionRequestBody(VersionText);
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, then = std::move(then)](TaskResult<std::string> reply) {
        // Cleared before then runs, so then may itself start another check.
        updateCheckRunning_ = false;
        versionCheckAnswered_ = reply.ok() && VersionReplyAnswered(*reply.value);
        const std::optional<QString> download =
            reply.ok() ? DownloadUrlFromReply(*reply.value) : std::nullopt;
        // Stored before then runs, because startUpdater passes downloadUrl_ to the updater.
        if (download) downloadUrl_ = *download;
        ui::Guarded([&] { then(download.has_value()); });
        Q_EMIT updateCheckDone(download.has_value());
      });
}

void TmainForm::startUpdater() {
  const QString folder = dm_.state().AppPath;
  const QString program = folder + QLatin1String(kUpdaterName);
  // The updater gets the download address as its argument and the program folder as its working
  // folder.
  const bool started = options_.startProgram ? options_.startProgram(program, downloadUrl_, folder)
                                             : platform::StartDetached(program, downloadUrl_, folder);
  if (!started) {
    // Closing now would leave the shop with neither the old program nor a new one.
    ui::ShowErrorBox(
        QStringLiteral("无法启动升级程序 %1，请确认它在程序目录中。").arg(QLatin1String(kUpdaterName)));
    return;
  }
  // Set so closeEvent accepts without the exit question.
  closeWithoutAsking_ = true;
  close();
}

void TmainForm::OpenUrl(const QString& address) {
  (void)platform::OpenUrl(address);  // it says why when nothing opened
}

void TmainForm::closeEvent(QCloseEvent* e) {
  if (closeWithoutAsking_) {
    e->accept();
    return;
  }
  if (!ui::AskYesNo(QStringLiteral("是否退出会员管理系统？"))) {
    e->ignore();
    return;
  }
  try {
    // Database disconnection happens only after the user confirms; a refusal leaves the connection
    // open and the window shown.
    dm_.disconnect();
  } catch (...) {
    // The program ends either way; the log keeps why the file did not close cleanly.
    qCWarning(lcBackoffice) << "closing the database failed:" << CurrentExceptionText();
  }
  // Hidden first, so the window disappears even if accepting the close takes time.
  hide();
  e->accept();
}

}  // namespace shop::bo
