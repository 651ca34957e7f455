/*
 * Builds and runs the day brief dialog. Its three pages sit in a tab widget whose tab bar is
 * hidden: the overview of takings and counts, the low-stock list and the birthday lists. The links
 * and the back buttons switch between these pages. The constructor fixes today and tomorrow once,
 * creates the member and low-stock row models, builds the pages, and then calls FormCreate to fill
 * the overview and load the greeting text from the program directory. Both birthday grids show one
 * member model through BirthdayRowsProxy, so opening either tab reloads that model with that day's
 * members. The greeting memo is written back to its file when it loses focus or the dialog closes,
 * and "发送" sends to the rows then loaded, on the task pool.
 */
#include "cashier/brief/day_brief_dialog.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "cashier/notices/sms_send.h"
#include "common/core/background.h"
#include "common/core/clock.h"
#include "common/core/logging.h"
#include "common/core/text/textfile.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::till {
namespace {

QString MoneyLabel(Money m) { return QStringLiteral("￥") + QString::fromStdString(m.text2()); }

// Auto-default is off, so a button that has the focus does not become the dialog's default for
// Enter.
QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setMinimumSize(80, 28);
  return b;
}

QLabel* Text(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// The "#" target is never followed; the pages react only to the label's linkActivated signal.
QLabel* Link(const char* name, QWidget* parent) {
  auto* l = Text(name, parent);
  l->setText(QStringLiteral("<a href=\"#\">详情点击</a>"));
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// Used for the low-stock grid and for both birthday grids; because the last section stretches,
// each grid's final column takes the leftover width.
ui::DataGrid* BirthdayGrid(const char* name, QWidget* parent) {
  auto* g = new ui::DataGrid(parent);
  g->setObjectName(name);
  g->setReadOnly(true);
  g->setFooterVisible(false);
  g->setSelectionColours(g->palette().color(QPalette::Button), Qt::black);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

}  // namespace

// The proxy keeps the SqlRowModel pointer as well as using it as the source, so it can read fields
// by name for a row. The tomorrow day is copied once, at construction.
BirthdayRowsProxy::BirthdayRowsProxy(ui::SqlRowModel* rows, BirthdayDay tomorrow, QObject* parent)
    : QIdentityProxyModel(parent), rows_(rows), tomorrow_(std::move(tomorrow)) {
  setSourceModel(rows);
}

// A NULL lunar field is treated as 0, which means not lunar; only -1 marks a lunar birthday.
bool BirthdayRowsProxy::isTomorrow(int row) const {
  const QVariant lunar = rows_->fieldValue(row, QStringLiteral("lunar"));
  return HasBirthdayOn(tomorrow_, rows_->fieldText(row, QStringLiteral("birthday")),
                       lunar.isValid() ? lunar.toInt() : 0);
}

// Only the background role of a tomorrow row is replaced, and HasBirthdayOn runs again on every
// such call. All other roles come from the source unchanged.
QVariant BirthdayRowsProxy::data(const QModelIndex& index, int role) const {
  if (role == Qt::BackgroundRole && index.isValid() && isTomorrow(index.row()))
    return kTomorrowBirthdayColour;
  return QIdentityProxyModel::data(index, role);
}

TbirthRemindForm::TbirthRemindForm(db::Connection& conn, Input input, QWidget* parent)
    : QDialog(parent), conn_(conn), in_(std::move(input)) {
  setObjectName("TbirthRemindForm");
  setWindowTitle(QStringLiteral("日简报"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(900, 500);
  if (parent) move(parent->geometry().center() - rect().center());

  // Both days are read from the clock once, here; a dialog left open past midnight keeps the day
  // it was opened on.
  const QDate day = CurrentClock().nowLocal().date();
  today_ = BirthdayDayOf(day);
  tomorrow_ = BirthdayDayOf(day.addDays(1));

  // memQuery backs both birthday grids through memRows_; showing a tab changes only its source.
  memQuery = new ui::SqlRowModel(&conn_, this);
  memQuery->setColumns(BirthdayMemberColumns());
  memRows_ = new BirthdayRowsProxy(memQuery, tomorrow_, this);
  lowQuery = new ui::SqlRowModel(&conn_, this);
  lowQuery->setColumns(LowStockColumns());

  sPageControl1 = new QTabWidget(this);
  sPageControl1->setObjectName("sPageControl1");
  // With the tab bar hidden, pages change only through Label6, Label7 and the back buttons.
  sPageControl1->tabBar()->hide();
  sPageControl1->setDocumentMode(true);
  // The page order is overview, low stock, birthdays. All three must exist before FormCreate,
  // because it writes their labels and selects their tabs.
  sPageControl1->addTab(buildOverview(), QString());
  sPageControl1->addTab(buildLowStock(), QString());
  sPageControl1->addTab(buildBirthdays(), QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(sPageControl1);

  FormCreate();
}

TbirthRemindForm::~TbirthRemindForm() = default;

QWidget* TbirthRemindForm::buildOverview() {
  sTabSheet3 = new QWidget;
  sTabSheet3->setObjectName("sTabSheet3");
  Label1 = Text("Label1", sTabSheet3);
  Label2 = Text("Label2", sTabSheet3);
  Label3 = Text("Label3", sTabSheet3);
  Label4 = Text("Label4", sTabSheet3);
  Label5 = Text("Label5", sTabSheet3);
  Label6 = Link("Label6", sTabSheet3);
  Label7 = Link("Label7", sTabSheet3);
  QFont big = font();
  big.setPointSize(big.pointSize() + 4);
  for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7}) l->setFont(big);
  sButton4 = Button("sButton4", QStringLiteral("确定"), sTabSheet3);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(18);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(Label4, 3, 0);
  grid->addWidget(Label6, 3, 1);
  grid->addWidget(Label5, 4, 0);
  grid->addWidget(Label7, 4, 1);
  grid->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(sButton4);
  buttons->addStretch(1);
  auto* v = new QVBoxLayout(sTabSheet3);
  v->setContentsMargins(60, 40, 60, 20);
  v->addLayout(grid);
  v->addStretch(1);
  v->addLayout(buttons);

  ui::ConnectGuarded(sButton4, &QPushButton::clicked, this, [this] { OkbtnClick(); });
  ui::ConnectGuarded(Label6, &QLabel::linkActivated, this, [this] { Label6Click(); });
  ui::ConnectGuarded(Label7, &QLabel::linkActivated, this, [this] { Label7Click(); });
  return sTabSheet3;
}

QWidget* TbirthRemindForm::buildLowStock() {
  sTabSheet4 = new QWidget;
  sTabSheet4->setObjectName("sTabSheet4");
  DBGridEh2 = BirthdayGrid("DBGridEh2", sTabSheet4);
  DBGridEh2->setModel(lowQuery);
  // Columns 0 to 5 get fixed widths, and the last column, the stock, stretches to fill the rest.
  for (const auto& [column, width] : {std::pair{0, 120}, {1, 90}, {2, 160}, {3, 150}, {4, 90}, {5, 100}})
    DBGridEh2->setColumnWidth(column, width);
  backBtn = Button("backBtn", QStringLiteral("返回"), sTabSheet4);
  auto* v = new QVBoxLayout(sTabSheet4);
  v->addWidget(DBGridEh2, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(backBtn);
  v->addLayout(h);
  ui::ConnectGuarded(backBtn, &QPushButton::clicked, this, [this] { backBtnClick(); });
  return sTabSheet4;
}

QWidget* TbirthRemindForm::buildBirthdays() {
  sTabSheet5 = new QWidget;
  sTabSheet5->setObjectName("sTabSheet5");
  sPageControl2 = new QTabWidget(sTabSheet5);
  sPageControl2->setObjectName("sPageControl2");

  sTabSheet1 = new QWidget;
  sTabSheet1->setObjectName("sTabSheet1");
  memberGrid = BirthdayGrid("memberGrid", sTabSheet1);
  memberGrid->setModel(memRows_);
  memberGrid->setFlagColumn(kBmLunar);
  auto* smsLabel = new QLabel(QStringLiteral("生日短信："), sTabSheet1);
  sMemo1 = new QPlainTextEdit(sTabSheet1);
  sMemo1->setObjectName("sMemo1");
  sMemo1->setFixedHeight(64);
  // The dialog's eventFilter watches the memo for focus loss and saves the greeting then.
  sMemo1->installEventFilter(this);
  sButton2 = Button("sButton2", QStringLiteral("发送"), sTabSheet1);
  sButton2->setFixedHeight(64);
  auto* today = new QVBoxLayout(sTabSheet1);
  today->addWidget(memberGrid, 1);
  auto* sms = new QHBoxLayout;
  sms->addWidget(smsLabel, 0, Qt::AlignTop);
  sms->addWidget(sMemo1, 1);
  sms->addWidget(sButton2);
  today->addLayout(sms);

  sTabSheet2 = new QWidget;
  sTabSheet2->setObjectName("sTabSheet2");
  DBGridEh1 = BirthdayGrid("DBGridEh1", sTabSheet2);
  DBGridEh1->setModel(memRows_);
  DBGridEh1->setFlagColumn(kBmLunar);
  auto* tomorrow = new QVBoxLayout(sTabSheet2);
  tomorrow->addWidget(DBGridEh1);

  // Every column in view; the end date (often with its time) takes the rest.
  for (ui::DataGrid* g : {memberGrid, DBGridEh1}) {
    for (const auto& [column, width] : {std::pair{kBmCard, 90},
                                        {kBmName, 80},
                                        {kBmTel, 100},
                                        {kBmJifen, 60},
                                        {kBmBuyTimes, 70},
                                        {kBmBirthday, 70},
                                        {kBmLunar, 45},
                                        {kBmFromDate, 90}})
      g->setColumnWidth(column, width);
  }
  sPageControl2->addTab(sTabSheet1, QStringLiteral("今天过生日的会员"));
  sPageControl2->addTab(sTabSheet2, QStringLiteral("明天过生日的会员"));

  sButton1 = Button("sButton1", QStringLiteral("返回"), sTabSheet5);
  auto* v = new QVBoxLayout(sTabSheet5);
  v->addWidget(sPageControl2, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(sButton1);
  v->addLayout(h);

  ui::ConnectGuarded(sButton1, &QPushButton::clicked, this, [this] { backBtnClick(); });
  ui::ConnectGuarded(sButton2, &QPushButton::clicked, this, [this] { sButton2Click(); });
  // Index 0 loads today's members and index 1 loads tomorrow's, both into the one shared model.
  ui::ConnectGuarded(sPageControl2, &QTabWidget::currentChanged, this, [this](int index) {
    // The tabs show only while the birthday page is up.
    if (sPageControl1->currentWidget() != sTabSheet5) return;
    if (index == 0) sTabSheet1Show();
    if (index == 1) sTabSheet2Show();
  });
  return sTabSheet5;
}

// appPath already ends with a separator, so plain concatenation gives the file's full path.
QString TbirthRemindForm::smsFilePath() const { return in_.appPath + kBirthdaySmsFileName; }

void TbirthRemindForm::FormCreate() {
  // The overview figures are read only here; nothing refreshes them while the dialog stays open.
  const DayTakings takings = ReadDayTakings(conn_, today_.date);
  Label1->setText(QStringLiteral("昨天营业额：") + MoneyLabel(takings.yesterday));
  Label2->setText(QStringLiteral("今天营业额：") + MoneyLabel(takings.today));
  Label3->setText(QStringLiteral("本月营业额：") + MoneyLabel(takings.month));
  // The threshold is kept so that the low-stock list opened later uses the same threshold as the
  // count shown here.
  threshold_ = LowStockThreshold(conn_);
  Label4->setText(QStringLiteral("低库存商品： ") + QString::number(LowStockCount(conn_, threshold_)) +
                  QStringLiteral(" 个"));
  // The number shown adds the separate counts for today and tomorrow.
  const int birthdays = BirthdayMemberCount(conn_, today_) + BirthdayMemberCount(conn_, tomorrow_);
  Label5->setText(QStringLiteral("有") + QString::number(birthdays) + QStringLiteral("个会员即将过生日"));
  sPageControl1->setCurrentWidget(sTabSheet3);
  {
    // Signals are blocked so that selecting the today tab here runs no member query.
    const QSignalBlocker quiet(sPageControl2);
    sPageControl2->setCurrentWidget(sTabSheet1);
  }
  std::string text;
  // If the file is missing or cannot be read, the memo stays empty.
  if (ReadTextFile(smsFilePath().toStdString(), &text)) sMemo1->setPlainText(QString::fromStdString(text));
  // Clearing the modified flag means the loaded text does not count as an edit, so sMemo1Exit
  // writes only after the user changes it.
  sMemo1->document()->setModified(false);
}

void TbirthRemindForm::OkbtnClick() { accept(); }

void TbirthRemindForm::Label6Click() {
  sPageControl1->setCurrentWidget(sTabSheet4);
  sTabSheet4Show();
}

void TbirthRemindForm::Label7Click() {
  sPageControl1->setCurrentWidget(sTabSheet5);
  // Reloads whichever birthday tab was last current, because the tab handler ignores changes made
  // while another page is shown.
  if (sPageControl2->currentWidget() == sTabSheet1) {
    sTabSheet1Show();
  } else {
    sTabSheet2Show();
  }
}

void TbirthRemindForm::backBtnClick() { sPageControl1->setCurrentWidget(sTabSheet3); }

// Today's list goes through qrybirthMember, which also updates the till's status line.
void TbirthRemindForm::sTabSheet1Show() { qrybirthMember(); }

void TbirthRemindForm::sTabSheet2Show() {
  // Tomorrow's list replaces the shared model's rows and leaves the status line alone.
  memQuery->setSource(BirthdayMembersSource(tomorrow_));
  memQuery->refresh();
}

void TbirthRemindForm::sTabSheet4Show() {
  lowQuery->setSource(LowStockSource(threshold_));
  lowQuery->refresh();
}

// With no rows it returns false and sets nothing, so the status line keeps its earlier text.
bool TbirthRemindForm::qrybirthMember() {
  memQuery->setSource(BirthdayMembersSource(today_));
  memQuery->refresh();
  const int count = memQuery->rowCount();
  if (count == 0) return false;
  if (in_.setStatus) in_.setStatus(BirthdayStatusText(count));
  return true;
}

// If the write fails, the modified flag stays set, so the next focus loss or close tries again.
void TbirthRemindForm::sMemo1Exit() {
  // An untouched memo leaves the file (or its absence) as it is.
  if (!sMemo1->document()->isModified()) return;
  if (!WriteTextFile(smsFilePath().toStdString(), sMemo1->toPlainText().toStdString())) {
    ShowWarningBox(QStringLiteral("生日短信保存失败，请检查程序目录是否可写。"));
    return;
  }
  sMemo1->document()->setModified(false);
}

// done is the single exit for accept, reject (Escape included) and the close button, so each of
// them saves the memo first.
void TbirthRemindForm::done(int r) {
  // Closing with the focus still in the memo keeps what was typed as well.
  ui::Guarded([this] { sMemo1Exit(); });
  QDialog::done(r);
}

void TbirthRemindForm::sButton2Click() {
  // sending_ together with the disabled button keeps a second send from starting while one is
  // still running.
  if (sending_) return;
  // The list on show is today's: showing the tab loaded it.
  std::vector<BirthdayMember> members;
  // Each loaded row supplies a name and a phone; PlanBirthdaySms drops phones that are not 11
  // characters long.
  for (int row = 0; row < memQuery->rowCount(); ++row)
    members.push_back(
        {memQuery->fieldText(row, QStringLiteral("name")), memQuery->fieldText(row, QStringLiteral("tel"))});
  const bool gateway = in_.smsReady;
  // When the gateway is usable but not logged in, the send stops with a prompt instead of falling
  // back to the web route.
  if (gateway && !in_.smsLoggedIn) {
    ShowInfoBox(kSmsLoginFirst);
    return;
  }
  // The web route needs the till to be online and to have a shop id.
  const bool web = in_.online && !in_.shopId.isEmpty();
  const std::vector<SaleSms> plan =
      PlanBirthdaySms(members, sMemo1->toPlainText(), in_.shopName, gateway, web);
  // An empty plan ends the click with no message at all.
  if (plan.empty()) return;
  sending_ = true;
  sButton2->setEnabled(false);
  RunTask(
      this,
      [plan, shopId = in_.shopId, line = in_.sms, log = in_.smsLogPath, now = CurrentClock().nowLocal()] {
        SmsGatewayLine none;
        return SendBirthdaySms(plan, shopId, line ? *line : none, log, now);
      },
      [this, plan](TaskResult<BirthdaySendResult> result) {
        sending_ = false;
        sButton2->setEnabled(true);
        BirthdaySendResult r;
        if (result.ok()) {
          r = *result.value;
        } else {
          // The task ended early: none of its messages counts as sent.
          for (const SaleSms& s : plan) r.failed << s.failureText;
        }
        const QString report = BirthdaySendReport(r);
        // An empty report means nothing was sent and nothing failed.
        if (report.isEmpty()) return;
        // An information box appears when every message was accepted, and a warning when any
        // member failed.
        if (r.failed.isEmpty()) {
          ShowInfoBox(report);
        } else {
          ShowWarningBox(report);
        }
      });
}

void TbirthRemindForm::keyPressEvent(QKeyEvent* e) {
  // Escape goes through reject, so done still saves the memo.
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TbirthRemindForm::eventFilter(QObject* o, QEvent* e) {
  // The event still goes on to the base filter, so the memo handles its own focus loss as usual.
  if (o == sMemo1 && e->type() == QEvent::FocusOut) ui::Guarded([this] { sMemo1Exit(); });
  return QDialog::eventFilter(o, e);
}

}  // namespace shop::till
