/*
 * A day brief dialog with three stacked pages: an overview of takings, the low-stock count and the
 * birthday count; a list of low-stock goods; and tabs for members with a birthday today or
 * tomorrow, plus an editable greeting to send by SMS. The constructor computes the overview
 * figures once, loads the saved greeting and fills today's member grid. The overview links switch
 * pages, and backBtnClick returns to the overview. members_ holds whichever day was loaded last
 * and is shared by both tabs, so sButton2Click reloads today's members before sending. The
 * greeting is saved to its file whenever its editor loses focus, through eventFilter.
 */
#include "cashier/dialogs/birthremind_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/notices/sale_notices.h"
#include "cashier/notices/sms_send.h"
#include "common/background.h"
#include "common/clock.h"
#include "common/text/numbers.h"
#include "common/text/textfile.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

// The greeting file, read in the constructor and written by sMemo1Exit, under ctx_.appPath.
const QString kGreetingFile = QStringLiteral("生日短信.txt");
// Background fillMembers gives to rows whose birthday text matches one of tomorrow's texts.
const QColor kTomorrowColour(0xA6, 0xCA, 0xF0);  // 15780518

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Read-only through NoEditTriggers, with whole-row selection and a plain selected-row colour.
QTableWidget* Grid(const char* name, const QStringList& captions, QWidget* parent) {
  auto* g = new QTableWidget(0, captions.size(), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(captions);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: palette(button); color: black; }"));
  return g;
}

// The href is only there to make a clickable link. The constructor routes linkActivated to
// Label6Click or Label7Click by position and ignores the href.
QLabel* Link(const char* name, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">详情点击</a>"), parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TbirthRemindForm::TbirthRemindForm(DayBriefContext ctx, QWidget* parent) : QDialog(parent), ctx_(std::move(ctx)) {
  setObjectName("TbirthRemindForm");
  setWindowTitle(QStringLiteral("日简报"));
  setModal(true);
  // today_ and tomorrowTexts_ are fixed at construction, and every later query in this window uses
  // them, even if it stays open past midnight.
  today_ = CurrentClock().nowLocal().date();
  tomorrowTexts_ = BirthdayTextsFor(today_.addDays(1));

  pages = new QStackedWidget(this);
  pages->setObjectName("sPageControl");
  // Overview
  auto* overview = new QWidget;
  overview->setObjectName("sTabSheet3");
  const Takings t = DayTakings(*ctx_.conn, today_);
  const size_t low = LowStockGoods(*ctx_.conn).size();
  // The overview count is the sum of two queries: members with a birthday today plus those with a
  // birthday tomorrow.
  const size_t birthdays = BirthdayMembers(*ctx_.conn, today_).size() +
                           BirthdayMembers(*ctx_.conn, today_.addDays(1)).size();
  const QString texts[] = {QStringLiteral("昨天营业额：￥") + Q(t.yesterday.text2()),
                           QStringLiteral("今天营业额：￥") + Q(t.today.text2()),
                           QStringLiteral("本月营业额：￥") + Q(t.month.text2()),
                           QStringLiteral("低库存商品： %1 个").arg(low),
                           QStringLiteral("有%1个会员即将过生日").arg(birthdays)};
  auto* ov = new QVBoxLayout(overview);
  // labels_[0..4] are named Label1..Label5. The first three are plain lines. Labels 4 and 5 (i ==
  // 3 and i == 4) each get a link beside them, for low stock and birthdays respectively.
  for (int i = 0; i < 5; ++i) {
    labels_[i] = new QLabel(texts[i], overview);
    labels_[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    if (i < 3) {
      ov->addWidget(labels_[i]);
      continue;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(labels_[i]);
    row->addSpacing(20);
    QLabel* link = Link(i == 3 ? "Label6" : "Label7", overview);
    // i is captured by value, so each link keeps its own index after the loop ends.
    connect(link, &QLabel::linkActivated, this, [this, i] { i == 3 ? Label6Click() : Label7Click(); });
    row->addWidget(link);
    row->addStretch();
    ov->addLayout(row);
  }
  auto* ok = new QPushButton(QStringLiteral("确定"), overview);
  ok->setObjectName("sButton4");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ov->addStretch();
  ov->addWidget(ok, 0, Qt::AlignRight);
  pages->addWidget(overview);

  // Low stock
  auto* lowPage = new QWidget;
  lowPage->setObjectName("sTabSheet4");
  DBGridEh2 = Grid("DBGridEh2", {"条码", "货号", "名称", "供应商", "规格", "类别", "库存"}, lowPage);
  auto* back1 = new QPushButton(QStringLiteral("返回"), lowPage);
  back1->setObjectName("backBtn");
  connect(back1, &QPushButton::clicked, this, [this] { backBtnClick(); });
  auto* lp = new QVBoxLayout(lowPage);
  lp->addWidget(DBGridEh2, 1);
  lp->addWidget(back1, 0, Qt::AlignRight);
  pages->addWidget(lowPage);

  // Birthdays
  auto* birthPage = new QWidget;
  birthPage->setObjectName("sTabSheet5");
  const QStringList cols{"卡号", "姓名", "电话", "积分", "消费次数", "生日", "农历", "办卡日期", "有效日期"};
  birthPages = new QTabWidget(birthPage);
  auto* todayTab = new QWidget;
  todayTab->setObjectName("sTabSheet1");
  memberGrid = Grid("memberGrid", cols, todayTab);
  sMemo1 = new QPlainTextEdit(todayTab);
  sMemo1->setObjectName("sMemo1");
  sMemo1->setMaximumHeight(70);
  // Watched by eventFilter so that losing focus saves the greeting through sMemo1Exit.
  sMemo1->installEventFilter(this);
  sButton2 = new QPushButton(QStringLiteral("发送"), todayTab);
  sButton2->setObjectName("sButton2");
  ui::ConnectGuarded(sButton2, &QPushButton::clicked, this, [this] { sButton2Click(); });
  auto* tl = new QVBoxLayout(todayTab);
  tl->addWidget(memberGrid, 1);
  auto* sms = new QHBoxLayout;
  sms->addWidget(new QLabel(QStringLiteral("生日短信："), todayTab));
  sms->addWidget(sMemo1, 1);
  sms->addWidget(sButton2);
  tl->addLayout(sms);
  birthPages->addTab(todayTab, QStringLiteral("今天过生日的会员"));
  auto* tomorrowTab = new QWidget;
  tomorrowTab->setObjectName("sTabSheet2");
  DBGridEh1 = Grid("DBGridEh1", cols, tomorrowTab);
  (new QVBoxLayout(tomorrowTab))->addWidget(DBGridEh1);
  birthPages->addTab(tomorrowTab, QStringLiteral("明天过生日的会员"));
  // Switching tabs reloads members_ for the shown day: tab 0 loads today through qrybirthMember
  // and tab 1 loads tomorrow through showTomorrow, both inside ui::Guarded.
  connect(birthPages, &QTabWidget::currentChanged, this,
          [this](int i) { ui::Guarded([this, i] { i == 0 ? (void)qrybirthMember() : showTomorrow(); }); });
  auto* back2 = new QPushButton(QStringLiteral("返回"), birthPage);
  back2->setObjectName("sButton1");
  connect(back2, &QPushButton::clicked, this, [this] { backBtnClick(); });
  auto* bp = new QVBoxLayout(birthPage);
  bp->addWidget(birthPages, 1);
  bp->addWidget(back2, 0, Qt::AlignRight);
  pages->addWidget(birthPage);

  (new QVBoxLayout(this))->addWidget(pages);
  resize(760, 460);

  std::string greeting;
  // If the file cannot be read, the greeting editor stays empty.
  if (ReadTextFile((ctx_.appPath + kGreetingFile).toStdString(), &greeting)) sMemo1->setPlainText(Q(greeting));
  pages->setCurrentIndex(0);
  (void)qrybirthMember();
}

// label is 1-based: overviewText(1) reads labels_[0]. Valid values are 1 to 5.
QString TbirthRemindForm::overviewText(int label) const { return labels_[label - 1]->text(); }

// Clears the grid and refills it from members_. A member's whole row is coloured when their
// birthday string equals any entry in tomorrowTexts_.solar or tomorrowTexts_.lunar.
void TbirthRemindForm::fillMembers(QTableWidget* grid) {
  grid->setRowCount(0);
  for (const BirthMember& m : members_) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    // Nine cells in column order. 农历 shows a check mark only for lunar birthdays, and only column
    // 3, 积分, is right-aligned.
    const QString cells[] = {Q(m.card_id),  Q(m.name),     Q(m.tel),      Q(NumberText(m.jifen)),
                             QString::number(m.buy_times), Q(m.birthday), m.lunar ? QStringLiteral("✓") : QString(),
                             Q(m.fromdate), Q(m.enddate)};
    const bool tomorrow = std::find(tomorrowTexts_.solar.begin(), tomorrowTexts_.solar.end(), m.birthday) !=
                              tomorrowTexts_.solar.end() ||
                          std::find(tomorrowTexts_.lunar.begin(), tomorrowTexts_.lunar.end(), m.birthday) !=
                              tomorrowTexts_.lunar.end();
    for (int c = 0; c < 9; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (tomorrow) item->setBackground(kTomorrowColour);
      grid->setItem(r, c, item);
    }
  }
}

// The grid is always cleared and refilled. It returns false and skips the status line when nobody
// has a birthday today.
bool TbirthRemindForm::qrybirthMember() {
  members_ = BirthdayMembers(*ctx_.conn, today_);
  fillMembers(memberGrid);
  if (members_.empty()) return false;
  if (ctx_.setStatus) ctx_.setStatus(QStringLiteral("今明日%1位会员过生日").arg(members_.size()));
  return true;
}

// Replaces members_ with tomorrow's members, so after this call members_ no longer holds today's
// list.
void TbirthRemindForm::showTomorrow() {
  members_ = BirthdayMembers(*ctx_.conn, today_.addDays(1));
  fillMembers(DBGridEh1);
}

// Re-queries low stock rather than reusing the overview count, so the list shows the current state
// even if stock changed after the window opened.
void TbirthRemindForm::Label6Click() {
  DBGridEh2->setRowCount(0);
  for (const LowStockRow& g : LowStockGoods(*ctx_.conn)) {
    const int r = DBGridEh2->rowCount();
    DBGridEh2->insertRow(r);
    const QString cells[] = {Q(g.bcode), Q(g.goods_no), Q(g.name), Q(g.sup_name), Q(g.guige), Q(g.class_name),
                             Q(NumberText(g.kucun))};
    for (int c = 0; c < 7; ++c) DBGridEh2->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  pages->setCurrentIndex(1);
}

void TbirthRemindForm::Label7Click() {
  pages->setCurrentIndex(2);
  // If tab 1 was current, this index change already runs qrybirthMember through currentChanged.
  // The direct call that follows covers the case where tab 0 was already current.
  birthPages->setCurrentIndex(0);
  (void)qrybirthMember();
}

void TbirthRemindForm::backBtnClick() { pages->setCurrentIndex(0); }

// Saves the greeting on focus loss. If the save fails, a warning is shown, but the text stays in
// the editor.
void TbirthRemindForm::sMemo1Exit() {
  if (!SaveFileAtomically((ctx_.appPath + kGreetingFile).toStdString(), EncodeTextBytes(sMemo1->toPlainText().toStdString())))
    ui::ShowWarningBox(QStringLiteral("生日短信保存失败"));
}

// Sends only to today's members whose phone number is exactly 11 characters long. The gateway is
// used when smsReady is set and a line exists; the web route is used only when the gateway is not
// usable and the shop is online with an id. With nobody to send to, or no route, it returns
// without a message.
void TbirthRemindForm::sButton2Click() {
  (void)qrybirthMember();  // today's members, whatever tab was shown last
  struct Send {
    QString name, tel;
  };
  std::vector<Send> sends;
  for (const BirthMember& m : members_)
    if (QString::fromStdString(m.tel).size() == 11) sends.push_back({Q(m.name), Q(m.tel)});
  const bool gateway = ctx_.smsReady && ctx_.smsLine;
  const bool web = !gateway && ctx_.online && !ctx_.shopId.empty();
  if (sends.empty() || (!gateway && !web)) return;
  sButton2->setEnabled(false);
  const QString text = sMemo1->toPlainText(), shop = ctx_.shopName, shopId = Q(ctx_.shopId);
  const QString logPath = ctx_.appPath + QStringLiteral("dxinfo.txt");
  const auto line = ctx_.smsLine;
  const auto shopSms = ctx_.shopSms ? ctx_.shopSms : SendShopSms;
  const QDateTime now = CurrentClock().nowLocal();
  RunTask(
      this,
      [=] {
        QStringList failed;
        int sent = 0;
        for (const Send& s : sends) {
          // On the gateway route, success means the returned status text equals
          // SmsStatusText(platform::kSmsOk), and each greeting is built per member from the editor
          // text, the name and the shop. On the web route, the parameters are the name and shop
          // joined by "|&|".
          const bool ok = gateway ? SendGatewaySms(*line, logPath, s.tel, BirthdayGreeting(text, s.name, shop), now) ==
                                        SmsStatusText(platform::kSmsOk)
                                  : shopSms(shopId, s.tel, QStringLiteral("8380"), s.name + QStringLiteral("|&|") + shop);
          if (ok) ++sent;
          else failed << s.name;
        }
        // Returns the number sent and the names that failed, so the reply can report both.
        return std::make_pair(sent, failed);
      },
      [this](TaskResult<std::pair<int, QStringList>> r) {
        sButton2->setEnabled(true);
        if (!r.ok()) {
          ui::ShowErrorBox(QStringLiteral("生日短信发送失败：") + r.error);
          return;
        }
        // For example, with 2 sent and members A and B failed, the message reads
        // "已发送生日短信2条，未发送：A、B". With none sent, only the "未发送：" part remains.
        QString msg;
        if (r.value->first > 0) msg = QStringLiteral("已发送生日短信%1条").arg(r.value->first);
        if (!r.value->second.isEmpty())
          msg += (msg.isEmpty() ? QString() : QStringLiteral("，")) + QStringLiteral("未发送：") +
                 r.value->second.join(QStringLiteral("、"));
        if (!msg.isEmpty()) ui::ShowInfoBox(msg);
      });
}

bool TbirthRemindForm::eventFilter(QObject* o, QEvent* e) {
  // Saves the greeting when the editor loses focus, then still passes the event on to QDialog.
  if (o == sMemo1 && e->type() == QEvent::FocusOut) ui::Guarded([this] { sMemo1Exit(); });
  return QDialog::eventFilter(o, e);
}

}  // namespace shop::till
