/*
 * Runs the shop health check. One background task reads the figures part by part on the jobs' kept
 * connection, and each finished part is queued back to the window. There a list of steps shows the
 * figures one at a time, with pauses between them, while the progress bar climbs. run_ numbers
 * each run; anything that arrives carrying an older number is dropped, which is how stopping,
 * restarting and the last step shut out a task that is still sending. The 查看 buttons load a
 * low-sales or a low-spending query into one of two page models read on the pool, and switch the
 * shared grid to that model.
 */
#include "backoffice/shop_analysis/health_check_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/shop_analysis/analysis_columns.h"
#include "backoffice/shop_analysis/vip_services_window.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/services/shop_analysis/health_check.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace an = analysis;

namespace {

// Helpers for label text; the money ones always give two decimals.
QString Num(int64_t n) { return QString::number(n); }
// Money always with two decimals, as the averages beside it.
QString Amount(Money m) { return QString::fromStdString(m.text2()); }
// "#0.00"
QString Fixed2(double v) { return QString::fromStdString(Money::FromDouble(v).text2()); }

}  // namespace

TzengzhiHealthPage::TzengzhiHealthPage(TDM& dm, const ZengzhiOptions& options, QWidget* window,
                                       QWidget* parent)
    : QWidget(parent), dm_(dm), options_(options), window_(window) {
  // Single-shot: advance starts it only for whatever is left of a step's pause, then it fires
  // advance again.
  stepTimer_ = new QTimer(this);
  stepTimer_->setObjectName("stepTimer");
  stepTimer_->setSingleShot(true);
  ui::ConnectGuarded(stepTimer_, &QTimer::timeout, this, [this] { advance(); });

  startBtn = MakeButton("startBtn", QStringLiteral("开始体检"), this);
  startBtn->setMinimumWidth(120);
  stopBtn = MakeButton("stopBtn", QStringLiteral("停止体检"), this);
  // Stop is enabled only while a run is going; optimise is enabled only by the last figures step,
  // and only when it qualifies.
  stopBtn->setEnabled(false);
  optimizeBtn = MakeButton("optimizeBtn", QStringLiteral("一键优化"), this);
  optimizeBtn->setEnabled(false);
  checkProgress = new QProgressBar(this);
  checkProgress->setObjectName("checkProgress");
  checkProgress->setRange(0, 100);
  checkProgress->setValue(0);

  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  // These texts stand until a step replaces them; a count that stays at zero never replaces its
  // label.
  dayLbl = label("dayLbl", "已营业0天");
  fromDateLbl = label("fromDateLbl", "营业日期从2015-01-01开始");
  goodsLbl = label("goodsLbl", "商品数量0种。");
  goods10Lbl = label("goods10Lbl", "其中，0种销量低于10");
  goods100Lbl = label("goods100Lbl", "0种销量低于100");
  serviceLbl = label("serviceLbl", "服务项目0项。");
  service10Lbl = label("service10Lbl", "其中，0种销量低于10");
  service100Lbl = label("service100Lbl", "0种销量低于100");
  memberLbl = label("memberLbl", "会员总数0。");
  member100Lbl = label("member100Lbl", "其中，0位消费金额低于100");
  member1000Lbl = label("member1000Lbl", "0位消费金额低于1000");
  newMemberLbl = label("newMemberLbl", "本月新增会员0位，累计消费0.00。");
  totalLbl = label("totalLbl", "累计销售额0.00。");
  monthAvgLbl = label("monthAvgLbl", "月均销售额0.00。");
  profitAvgLbl = label("profitAvgLbl", "月均利润额0.00。");
  profitRateLbl = label("profitRateLbl", "整体利润率0.00%。");
  dbLbl = label("dbLbl", "数据库0M。");
  dbFileLbl = label("dbFileLbl", "数据库文件大小0M。");
  backupLbl = label("backupLbl", "备份文件夹大小0M。");

  itemsModel_ = new ui::PageModel<an::LowCol>(an::LowSoldColumns(), this);
  // Both models take their connection from the data module, so they follow a disconnect or a
  // reconnect of the shop file.
  itemsModel_->setConnectionSource(dm_.connectionSource());
  membersModel_ = new ui::PageModel<an::LowCol>(an::LowSpendingColumns(), this);
  membersModel_->setConnectionSource(dm_.connectionSource());
  // Both lists total or filter a whole table before their first row: read
  // on the pool, so that 查看 never holds the window on a big shop.
  for (ui::SqlRowModel* m :
       {static_cast<ui::SqlRowModel*>(itemsModel_), static_cast<ui::SqlRowModel*>(membersModel_)}) {
    // Each background read opens the shop file at dbPath on its own; a failed read is shown as a
    // warning.
    m->setReadInBackground([path = dm_.dbPath()] { return db::OpenShopDatabase(path); }, 0);
    connect(m, &ui::SqlRowModel::readFailed, this,
            [](const QString& message) { ui::ShowWarningBox(message); });
  }
  checkGrid = MakeGrid("checkGrid", itemsModel_, this);
  // The grid starts on the low-sales model and its columns; showItems and showMembers switch it
  // later.
  ui::ShowColumns(*checkGrid, an::LowSoldColumns());

  // Each figure with its "查看" button where a list stands behind it.
  auto panel = [this](const char* name, const char* title,
                      std::vector<std::pair<QLabel*, std::function<void()>>> rows) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setObjectName(QLatin1String(name));
    auto* g = new QGridLayout(box);
    int r = 0;
    for (auto& [lbl, view] : rows) {
      g->addWidget(lbl, r, 0);
      if (view) {
        // The button is named after its label: goods10Lbl gives goods10ViewBtn.
        auto* b = MakeButton(lbl->objectName().replace(QStringLiteral("Lbl"), QStringLiteral("ViewBtn")),
                             QStringLiteral("查看"), box);
        b->setMaximumWidth(60);
        ui::ConnectGuarded(b, &QPushButton::clicked, this, [fn = view] { fn(); });
        g->addWidget(b, r, 1);
      }
      ++r;
    }
    g->setColumnStretch(0, 1);
    // The panels are kept so the last step can update their geometry once their texts have
    // changed.
    panels_.push_back(box);
    return box;
  };
  auto* figures = new QGridLayout;
  figures->addWidget(panel("dayPanel", "营业", {{dayLbl, {}}, {fromDateLbl, {}}}), 0, 0);
  figures->addWidget(panel("goodsPanel", "商品",
                           {{goodsLbl, {}},
                            {goods10Lbl, [this] { showItems(1, 10); }},
                            {goods100Lbl, [this] { showItems(1, 100); }}}),
                     0, 1);
  figures->addWidget(panel("servicePanel", "服务项目",
                           {{serviceLbl, {}},
                            {service10Lbl, [this] { showItems(2, 10); }},
                            {service100Lbl, [this] { showItems(2, 100); }}}),
                     0, 2);
  figures->addWidget(panel("memberPanel", "会员",
                           {{memberLbl, {}},
                            {member100Lbl, [this] { showMembers(100); }},
                            {member1000Lbl, [this] { showMembers(1000); }},
                            {newMemberLbl, {}}}),
                     1, 0);
  // Its four figures take every order, card fees and recharges included.
  figures->addWidget(panel("salePanel", "销售（含办卡、充值）",
                           {{totalLbl, {}}, {monthAvgLbl, {}}, {profitAvgLbl, {}}, {profitRateLbl, {}}}),
                     1, 1);
  figures->addWidget(panel("dbPanel", "数据", {{dbLbl, {}}, {dbFileLbl, {}}, {backupLbl, {}}}), 1, 2);

  auto* top = new QHBoxLayout;
  top->addWidget(startBtn);
  top->addWidget(stopBtn);
  top->addWidget(checkProgress, 1);
  top->addWidget(optimizeBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(figures);
  v->addWidget(checkGrid, 1);

  ui::ConnectGuarded(startBtn, &QPushButton::clicked, this, [this] { startBtnClick(); });
  ui::ConnectGuarded(stopBtn, &QPushButton::clicked, this, [this] { stopBtnClick(); });
  ui::ConnectGuarded(optimizeBtn, &QPushButton::clicked, this, [this] { optimizeBtnClick(); });
}

TzengzhiHealthPage::~TzengzhiHealthPage() {
  // The reading stops at its next look; what it would still send is dropped.
  if (cancel_) cancel_->store(true);
}

void TzengzhiHealthPage::buildSteps() {
  using an::HealthFigures;
  // part(X) is the HealthPart value plus one, the same count partDone sends as parts, so a step
  // that needs part(X) waits until that part has been reported.
  constexpr auto part = [](an::HealthPart p) { return static_cast<int>(p) + 1; };
  // The options may carry no optimise hook; in that case 一键优化 stays disabled.
  const bool canOptimise = static_cast<bool>(options_.optimise);
  auto below = [](QLabel* first, QLabel* second, int64_t n10, int64_t n100, const char* unit,
                  const char* what, const char* limit1, const char* limit2) {
    // Only a count above zero changes its label, e.g. 3 goods below 10 gives "其中，3种销量低于10：".
    if (n10 > 0) first->setText(QStringLiteral("其中，%1%2%3低于%4：").arg(n10).arg(unit, what, limit1));
    if (n100 > 0) second->setText(QStringLiteral("%1%2%3低于%4：").arg(n100).arg(unit, what, limit2));
  };
  // Each step is {pause in ms before it shows, parts it needs, what it shows}. The pause counts
  // from the moment the step before it was shown.
  steps_ = {
      {0, part(an::HealthPart::Days),
       [this](const HealthFigures& h) {
         if (h.businessDays > 0) {
           dayLbl->setText(QStringLiteral("已营业%1天").arg(h.businessDays));
           fromDateLbl->setText(QStringLiteral("营业日期从%1开始").arg(h.firstDay));
         }
         checkProgress->setValue(10);
       }},
      {0, part(an::HealthPart::Items),
       [this](const HealthFigures& h) { goodsLbl->setText(QStringLiteral("商品数量%1种。").arg(h.goods)); }},
      {400, part(an::HealthPart::Items),
       [this, below](const HealthFigures& h) {
         checkProgress->setValue(25);
         below(goods10Lbl, goods100Lbl, h.goodsBelow10, h.goodsBelow100, "种", "销量", "10", "100");
       }},
      {300, part(an::HealthPart::Items),
       [this](const HealthFigures& h) {
         checkProgress->setValue(45);
         serviceLbl->setText(QStringLiteral("服务项目%1项。").arg(h.services));
       }},
      {200, part(an::HealthPart::MemberCount),
       [this, below](const HealthFigures& h) {
         checkProgress->setValue(55);
         below(service10Lbl, service100Lbl, h.servicesBelow10, h.servicesBelow100, "种", "销量", "10", "100");
         memberLbl->setText(QStringLiteral("会员总数%1。").arg(h.members));
       }},
      {300, part(an::HealthPart::Spending),
       [this, below](const HealthFigures& h) {
         checkProgress->setValue(65);
         below(member100Lbl, member1000Lbl, h.membersBelow100, h.membersBelow1000, "位", "消费金额", "100",
               "1000");
       }},
      {200, part(an::HealthPart::Spending),
       [this](const HealthFigures& h) {
         checkProgress->setValue(75);
         newMemberLbl->setText(QStringLiteral("本月新增会员%1位,累计消费%2。")
                                   .arg(Num(h.newMembers), Amount(h.newMemberSpending)));
       }},
      {150, part(an::HealthPart::Files),
       [this, canOptimise](const HealthFigures& h) {
         checkProgress->setValue(85);
         totalLbl->setText(QStringLiteral("累计销售额%1。").arg(Amount(h.total)));
         // Profit is total minus cost; it feeds both the monthly average and the rate.
         const Money profit = h.total - h.cost;
         // Without any months the averages keep their old text. With them, e.g. a total of 1200
         // over 12 months shows 100.00.
         if (h.months > 0) {
           monthAvgLbl->setText(QStringLiteral("月均销售额%1。").arg(Fixed2(h.total.toDouble() / h.months)));
           profitAvgLbl->setText(QStringLiteral("月均利润额%1。").arg(Fixed2(profit.toDouble() / h.months)));
         }
         // The rate is worked out only when the total is above zero, e.g. total 1000 and cost 800
         // give 200 / 1000 × 100 = 20.00%.
         if (h.total > Money())
           profitRateLbl->setText(
               QStringLiteral("整体利润率%1%。").arg(Fixed2(profit.toDouble() / h.total.toDouble() * 100)));
         if (h.dbMegabytes) {
           const QString mb = an::MegabyteText(*h.dbMegabytes);
           dbLbl->setText(QStringLiteral("数据库%1。").arg(mb));
           dbFileLbl->setText(QStringLiteral("数据库文件大小%1。").arg(mb));
         }
         if (h.backupMegabytes) {
           backupLbl->setText(QStringLiteral("备份文件夹大小%1。").arg(an::MegabyteText(*h.backupMegabytes)));
           // Optimise needs all three: a hook, a known backup size and the figures' own
           // permission.
           if (canOptimise && h.optimiseEnabled) optimizeBtn->setEnabled(true);
         }
       }},
      {100, part(an::HealthPart::Files),
       [this](const HealthFigures&) {
         checkProgress->setValue(100);
         // The panels are laid out anew so they fit their new texts.
         for (QGroupBox* p : panels_) p->updateGeometry();
         // The last step ends the run through stopped, which bumps run_ so that anything the task
         // still sends is dropped.
         stopped();
       }},
  };
}

void TzengzhiHealthPage::startBtnClick() {
  if (running()) return;
  buildSteps();
  next_ = 0;
  partsRead_ = 0;
  dueMs_ = 0;
  // Every piece of per-run state is reset before the task starts, so a new run never shows steps
  // or figures from an earlier one.
  figures_ = {};
  const int run = ++run_;
  // The earlier run's task, if any, is told to stop; its messages are also dropped because run_
  // has moved on.
  if (cancel_) cancel_->store(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  startBtn->setEnabled(false);
  stopBtn->setEnabled(true);
  checkProgress->setValue(0);
  // With dueMs_ at 0, the first step shows as soon as the part it needs arrives.
  sinceShown_.start();
  // Inputs copied; the task borrows the jobs' kept connection.
  const std::shared_ptr<db::KeptConnection> kept = dm_.jobConnection();
  const QString appPath = dm_.state().AppPath;
  const QDate today = dm_.clock().nowLocal().date();
  const QPointer<TzengzhiHealthPage> self(this);
  RunTask(
      this,
      [kept, appPath, today, self, run, cancel = cancel_]() -> QString {
        an::HealthRun hr;
        hr.cancelled = [cancel] { return cancel->load(); };
        hr.partDone = [self, run](an::HealthPart part, const an::HealthFigures& h) {
          // Each finished part is posted to the application's thread with a copy of the figures;
          // it is delivered only if the page still exists.
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [self, run, parts = static_cast<int>(part) + 1, h] {
                if (self) ui::Guarded([&] { self->partRead(run, parts, h); });
              },
              Qt::QueuedConnection);
        };
        try {
          db::KeptConnection::Lease conn = kept->take();
          an::HealthFigures h;
          try {
            // Cancelled: the parts done so far have reached the page through partDone.
            (void)an::ReadHealthFigures(*conn, appPath, today, h, hr);
          } catch (...) {
            // After an exception the lease is discarded rather than handed back, and the error
            // goes on to the outer handler.
            conn.discard();
            throw;
          }
          // An empty text means success; the last step has already ended the run.
          return {};
        } catch (const std::exception& e) {
          // Database errors are logged and turned into the text shown to the user.
          db::LogDbError("health check:", e);
          return QString::fromStdString(db::ErrorMessage(e));
        }
      },
      [this, run](TaskResult<QString> r) {
        // A task that failed outside the handler above gets a generic reason.
        const QString why = r.ok() ? *r.value : QStringLiteral("体检未能完成");
        if (!why.isEmpty()) readFailed(run, why);
      });
}

void TzengzhiHealthPage::stopBtnClick() {
  if (!running()) return;
  // The task is told to stop, and stopped bumps run_, so nothing it sends afterwards is shown.
  if (cancel_) cancel_->store(true);
  stopped();
}

void TzengzhiHealthPage::stopped() {
  ++run_;  // whatever the stopped run still sends is dropped
  // Setting next_ past the last step makes advance do nothing until a new start.
  next_ = steps_.size();
  stepTimer_->stop();
  startBtn->setEnabled(true);
  stopBtn->setEnabled(false);
}

void TzengzhiHealthPage::partRead(int run, int parts, const an::HealthFigures& h) {
  // A part from a stopped or replaced run is dropped.
  if (run != run_) return;
  // The part count and the figures are replaced by each report; the figures of a later part
  // include those of the earlier ones.
  partsRead_ = parts;
  figures_ = h;
  advance();
}

void TzengzhiHealthPage::readFailed(int run, const QString& why) {
  if (run != run_) return;
  stopped();
  ShowErrorBox(QStringLiteral("店铺体检未能完成：") + why);
}

void TzengzhiHealthPage::advance() {
  // A step shows once its part is read and the pause after the step before
  // it is over; the pause runs while the part is being read.
  while (next_ < steps_.size()) {
    const Step& step = steps_[next_];
    if (partsRead_ < step.needs) return;
    // For example, a step with a 400 ms pause whose part arrives 150 ms after the previous step
    // waits 250 ms more on the timer.
    const qint64 left = dueMs_ - sinceShown_.elapsed();
    if (left > 0) {
      stepTimer_->start(static_cast<int>(left));
      return;
    }
    ++next_;
    step.show(figures_);
    sinceShown_.restart();
    // The next step's pause goes through options_.pause; a step with no pause, or the end of the
    // list, gets none.
    dueMs_ = next_ < steps_.size() && steps_[next_].pauseMs > 0 ? options_.pause(steps_[next_].pauseMs) : 0;
  }
}

void TzengzhiHealthPage::optimizeBtnClick() {
  // Without a hook the button does nothing; the hook gets the analysis window as its parent.
  if (options_.optimise) options_.optimise(*window_);
}

void TzengzhiHealthPage::showItems(int gType, double below) {
  // gType 1 lists goods and 2 lists services, with `below` as the sales limit (10 or 100).
  itemsModel_->setSource(an::LowSoldQuery(gType, below));
  itemsModel_->refresh();
  // The grid's model and its column table are switched together, so captions always match the list
  // shown.
  checkGrid->setModel(itemsModel_);
  ui::ShowColumns(*checkGrid, an::LowSoldColumns());
}

void TzengzhiHealthPage::showMembers(double below) {
  membersModel_->setSource(an::LowSpendingQuery(below));
  membersModel_->refresh();
  checkGrid->setModel(membersModel_);
  ui::ShowColumns(*checkGrid, an::LowSpendingColumns());
}

QWidget* CreateHealthPage(ZengzhiContext& ctx, QWidget* parent) {
  return new TzengzhiHealthPage(ctx.dm, ctx.options, &ctx.window, parent);
}

}  // namespace shop::bo
