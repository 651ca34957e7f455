/*
 * Shows one day's sales, for all cashiers or one chosen cashier, in two read-only grids: one for
 * orders and one for goods sold, each with footer totals. It also prints, texts or pushes the day
 * summary. The constructor builds the widgets, fills the cashier list and runs a first query.
 * queryBtnClick stores the filter in shown_ and the result in stats_, then fillGrids redraws both
 * models from them. Print, SMS and push read only shown_ and stats_, so they use the last query's
 * day and seller even if the date or cashier controls have changed since. Printing, sending and
 * posting run off the window through the print line or RunTask, and each button stays disabled
 * until its reply comes back.
 */
#include "cashier/day_figures/day_figures_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cashier/notices/sale_notices.h"
#include "cashier/notices/sms_send.h"
#include "cashier/receipt/print_line.h"
#include "cashier/receipt/print_receipt.h"
#include "common/core/background.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/core/text/textfile.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/roles.h"
#include "common/ui/style.h"

namespace shop::till {
namespace {

// The first entry of the cashier combo. filter() treats index 0 as no seller filter, and
// sBitBtn1Click prints this text as the cashier when shown_.seller is empty.
const QString kAllSellers = QStringLiteral("所有收银员");

// Every cell built here is non-editable, on top of the grid itself being read-only.
QStandardItem* TextItem(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

// Keeps the plain double under ui::RawRole next to the formatted money text, so the numeric value
// travels with the cell.
QStandardItem* MoneyItem(Money m) {
  QStandardItem* item = TextItem(MoneyCellText(m));
  item->setData(m.toDouble(), ui::RawRole);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QStandardItem* NumberItem(double v) {
  QStandardItem* item = TextItem(ToQString(NumberText(v)));
  item->setData(v, ui::RawRole);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Shared setup for both tabs: read-only, whole-row selection, and a visible footer row for the
// totals that fillGrids writes.
ui::DataGrid* Grid(const char* name, QStandardItemModel* model, QWidget* parent) {
  auto* g = new ui::DataGrid(parent);
  g->setObjectName(name);
  g->setModel(model);
  g->setReadOnly(true);
  g->setFooterVisible(true);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setStyleSheet(
      QStringLiteral("QTableView::item:selected { background: palette(button); color: black; }"));
  return g;
}

// A "无数据" label laid over the grid's viewport at a fixed 400x40 area in its top-left corner.
// fillGrids shows it only while the matching list in stats_ is empty.
QLabel* EmptyText(ui::DataGrid* grid) {
  auto* l = new QLabel(QStringLiteral("无数据"), grid->viewport());
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(0, 0, 400, 40);
  return l;
}

}  // namespace

TtongjiForm::TtongjiForm(DayStatsContext ctx, QWidget* parent) : QDialog(parent), ctx_(std::move(ctx)) {
  setObjectName("TtongjiForm");
  setWindowTitle(QStringLiteral("日统计表"));
  setModal(true);

  ritongjidate = new QDateEdit(this);
  ritongjidate->setObjectName("ritongjidate");
  ritongjidate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  ritongjidate->setCalendarPopup(true);
  sellerCbx = new QComboBox(this);
  sellerCbx->setObjectName("sellerCbx");
  queryBtn = new QPushButton(QStringLiteral("查询"), this);
  queryBtn->setObjectName("queryBtn");
  queryBtn->setAutoDefault(false);

  // The 12 columns are in the same order in which fillGrids appends cells, and the footer indexes
  // in fillGrids count on this order.
  Query1 = new QStandardItemModel(0, 12, this);
  Query1->setHorizontalHeaderLabels(
      {QStringLiteral("流水号"), QStringLiteral("销售额"), QStringLiteral("收现金"),
       QStringLiteral("银联支付"), QStringLiteral("微信支付"), QStringLiteral("支付宝支付"),
       QStringLiteral("微信转账"), QStringLiteral("支付宝转账"), QStringLiteral("储值卡支付"),
       QStringLiteral("会员卡号"), QStringLiteral("销售人员"), QStringLiteral("收银员")});
  // Five columns. fillGrids writes footers only into columns 0 (kind count), 3 (quantity) and 4
  // (money).
  ritongjiQuery = new QStandardItemModel(0, 5, this);
  ritongjiQuery->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称"),
                                            QStringLiteral("类别"), QStringLiteral("数量"),
                                            QStringLiteral("金额")});
  sPageControl1 = new QTabWidget(this);
  sPageControl1->setObjectName("sPageControl1");
  DBGridEh1 = Grid("DBGridEh1", Query1, sPageControl1);
  DBGridEh2 = Grid("DBGridEh2", ritongjiQuery, sPageControl1);
  // A 13-digit barcode shows whole.
  DBGridEh2->setColumnWidth(0, std::max(DBGridEh2->columnWidth(0), ui::BarcodeColumnWidth(*DBGridEh2)));
  DBGridEh1->setProperty("tab", QStringLiteral("sTabSheet1"));
  sPageControl1->addTab(DBGridEh1, QStringLiteral("流水单"));
  sPageControl1->addTab(DBGridEh2, QStringLiteral("销售商品"));
  empty1 = EmptyText(DBGridEh1);
  empty2 = EmptyText(DBGridEh2);

  sBitBtn1 = new QPushButton(QStringLiteral("打印"), this);
  sBitBtn1->setObjectName("sBitBtn1");
  sBitBtn2 = new QPushButton(QStringLiteral("短信通知"), this);
  sBitBtn2->setObjectName("sBitBtn2");
  sBitBtn3 = new QPushButton(QStringLiteral("微信通知"), this);
  sBitBtn3->setObjectName("sBitBtn3");
  for (QPushButton* b : {sBitBtn1, sBitBtn2, sBitBtn3}) b->setAutoDefault(false);
  status = new QLabel(this);
  status->setObjectName("statusLbl");

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("日期："), this));
  top->addWidget(ritongjidate);
  top->addWidget(new QLabel(QStringLiteral("收银员："), this));
  top->addWidget(sellerCbx);
  top->addWidget(queryBtn);
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status, 1);
  bottom->addWidget(sBitBtn1);
  bottom->addWidget(sBitBtn2);
  bottom->addWidget(sBitBtn3);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(sPageControl1, 1);
  outer->addLayout(bottom);
  resize(960, 560);

  // Every button handler goes through ui::ConnectGuarded. The Enter path in keyPressEvent wraps
  // the same query in ui::Guarded.
  ui::ConnectGuarded(queryBtn, &QPushButton::clicked, this, [this] { queryBtnClick(); });
  ui::ConnectGuarded(sBitBtn1, &QPushButton::clicked, this, [this] { sBitBtn1Click(); });
  ui::ConnectGuarded(sBitBtn2, &QPushButton::clicked, this, [this] { sBitBtn2Click(); });
  ui::ConnectGuarded(sBitBtn3, &QPushButton::clicked, this, [this] { sBitBtn3Click(); });

  // FormCreate
  sellerCbx->addItem(kAllSellers);
  // Because kAllSellers holds index 0, real cashiers start at index 1, which is what filter()
  // relies on with its index > 0 test.
  sellerCbx->addItems(DayCashiers(*ctx_.conn));
  sellerCbx->setCurrentIndex(0);
  sPageControl1->setCurrentIndex(0);
  ritongjidate->setDate(CurrentClock().nowLocal().date());
  // The window opens already filled with today's figures for all cashiers. This first query also
  // sets shown_ and stats_, so the print, SMS and push buttons have data before any click.
  queryBtnClick();
  // Set once from smsLoggedIn at open. The web-route reply in sBitBtn2Click restores it from the
  // same flag.
  sBitBtn2->setEnabled(ctx_.smsLoggedIn);
}

QString TtongjiForm::statusText() const { return status->text(); }

// f.seller stays empty at index 0 (all cashiers). Otherwise it takes the combo text of the chosen
// cashier.
DayFilter TtongjiForm::filter() const {
  DayFilter f;
  f.day = ritongjidate->date();
  if (sellerCbx->currentIndex() > 0) f.seller = sellerCbx->currentText();
  return f;
}

// The local Restore object resets the wait cursor in its destructor, so the cursor comes back even
// when QueryDayStats throws.
void TtongjiForm::queryBtnClick() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  shown_ = filter();
  stats_ = QueryDayStats(*ctx_.conn, shown_);
  fillGrids();
}

// Rebuilds both models from stats_. The order footers come from stats_.figures, while the goods
// footers are summed here from the rows themselves.
void TtongjiForm::fillGrids() {
  Query1->setRowCount(0);
  for (const DayOrderRow& r : stats_.orders) {
    Query1->appendRow({TextItem(ToQString(r.order_id)), MoneyItem(r.total_money), MoneyItem(r.cash),
                       MoneyItem(r.yinlian), MoneyItem(r.weixin), MoneyItem(r.zhifb), MoneyItem(r.wxtransfer),
                       MoneyItem(r.alitransfer), MoneyItem(r.kafu), TextItem(ToQString(r.card_id)),
                       TextItem(ToQString(r.sales_no)), TextItem(ToQString(r.seller))});
  }
  const DayFigures& f = stats_.figures;
  DBGridEh1->setFooterText(0, QStringLiteral("总计:%1次").arg(f.orders));
  // The six sums go to footer columns 1 to 6 in header order: 销售额, 收现金, 银联支付, 微信支付, 支付宝支付, 微信转账.
  // f.kafu goes separately to column 8, 储值卡支付.
  const Money sums[] = {f.total_money, f.cash, f.yinlian, f.weixin, f.zhifb, f.wxtransfer};
  for (int i = 0; i < 6; ++i) DBGridEh1->setFooterText(i + 1, MoneyFooterText(sums[i]));
  DBGridEh1->setFooterText(8, MoneyFooterText(f.kafu));
  // Columns 9 and 10 hold a caption and the day's item quantity, not totals of card numbers or
  // sales staff.
  DBGridEh1->setFooterText(9, QStringLiteral("销售数量:"));
  DBGridEh1->setFooterText(10, ToQString(NumberText(f.quantity)));

  ritongjiQuery->setRowCount(0);
  double quantity = 0;
  Money money;
  for (const DayGoodsRow& r : stats_.goods) {
    ritongjiQuery->appendRow({TextItem(ToQString(r.bcode)), TextItem(ToQString(r.name)),
                              TextItem(ToQString(r.class_name)), NumberItem(r.shuliang), MoneyItem(r.jine)});
    quantity += r.shuliang;
    money += r.jine;
  }
  DBGridEh2->setFooterText(0, QStringLiteral("总计:%1种").arg(stats_.goods.size()));
  // Rounds to four decimals to drop floating-point residue from summing many quantities. For
  // example, 0.1 + 0.2 gives 0.30000000000000004; times 10000 that is 3000.0000000000005, llround
  // makes it 3000, and dividing by 10000 shows 0.3.
  DBGridEh2->setFooterText(
      3, ToQString(NumberText(static_cast<double>(std::llround(quantity * 10000)) / 10000)));
  DBGridEh2->setFooterText(4, MoneyFooterText(money));
  // Each "无数据" label is visible exactly when its list in stats_ is empty.
  empty1->setVisible(stats_.orders.empty());
  empty2->setVisible(stats_.goods.empty());
}

// Writes the summary file from shown_ and stats_.figures first, then prints that same file. If the
// save fails, it stops with an error box and never prints.
void TtongjiForm::sBitBtn1Click() {
  const QString path = ctx_.appPath + kDaySummaryFile;
  const QDateTime now = CurrentClock().nowLocal();
  const QString cashier = shown_.seller.isEmpty() ? kAllSellers : shown_.seller;
  if (!SaveFileAtomically(path.toStdString(), DaySummaryBytes(stats_.figures, shown_.day, cashier, now))) {
    ui::ShowErrorBox(QStringLiteral("日统计文件保存失败"));
    return;
  }
  // With printing switched off, the file stays written and only the status line reports it.
  if (ctx_.noPrinting) {
    status->setText(QStringLiteral("已设置不使用打印机，日小结未打印"));
    return;
  }
  // Without a print line, the summary is only written to the file, and nothing is shown.
  if (!ctx_.printLine) return;
  PrintRequest req;
  req.printerName = ctx_.printerName;
  req.orDefault = ctx_.printerOrDefault;
  req.textFile = path;
  std::string bytes;
  // If reading the file back fails, textBytes stays unset, and the request still carries the file
  // path.
  if (ReadFileBytes(path.toStdString(), &bytes)) req.textBytes = std::move(bytes);
  // On the print line: the window stays free while the printer answers, and
  // the summary goes once (the button waits for the answer).
  sBitBtn1->setEnabled(false);
  status->setText(QStringLiteral("日小结正在打印…"));
  // Three callbacks: the print work run on the line; the reply, which re-enables the button and
  // shows either success or the failure reason (r.value->reason or r.error); and the last one,
  // which shows kDaySummaryNotPrintedYet, the message for the printer not answering within the
  // line's bound.
  ctx_.printLine->run(
      this, [req](platform::ReceiptPrinter& printer) { return PrintReceipt(printer, req); },
      [this](TaskResult<PrintOutcome> r) {
        sBitBtn1->setEnabled(true);
        if (r.ok() && r.value->printed()) {
          status->setText(QStringLiteral("日小结已打印"));
        } else {
          status->setText(ReceiptPrintFailedMessage(r.ok() ? r.value->reason : r.error));
        }
      },
      [this] { status->setText(kDaySummaryNotPrintedYet); });
}

// Takes one of two routes. When the SMS gateway is ready, it sends the composed text through the
// gateway line. Otherwise, when online with a shop id, it sends template parameters through the
// web send.
void TtongjiForm::sBitBtn2Click() {
  // Copies the figures, day and time up front. The task lambdas capture only copies, not this, so
  // the worker reads nothing from the window.
  const DayFigures f = stats_.figures;
  const QDate day = shown_.day;
  const QDateTime now = CurrentClock().nowLocal();
  if (ctx_.smsReady) {
    // When the gateway is ready but notices are off, it is not logged in, or there is no line,
    // nothing happens. It does not fall through to the web route.
    if (!ctx_.smsNotices || !ctx_.smsLoggedIn || !ctx_.smsLine) return;
    sBitBtn2->setEnabled(false);
    const auto line = ctx_.smsLine;
    const QString logPath = ctx_.appPath + QStringLiteral("dxinfo.txt");
    const QString mobile = ctx_.mobile;
    const QString text = DaySmsText(f, day, now);
    RunTask(
        this,
        [line, logPath, mobile, text, now] {
          // A thrown exception becomes the returned text, so it shows up as the info box's
          // message. value_or covers a result that carries no value at all.
          try {
            return SendGatewaySms(*line, logPath, mobile, text, now);
          } catch (...) {
            // Told in our own words; the raw text goes to the log.
            return ui::ExceptionText(std::current_exception());
          }
        },
        [this](TaskResult<QString> r) {
          sBitBtn2->setEnabled(true);
          ui::ShowInfoBox(QStringLiteral("已发短信通知:") + r.value.value_or(QStringLiteral("发生未知错误")));
        });
    return;
  }
  if (!ctx_.online || ctx_.shopId.empty()) return;
  sBitBtn2->setEnabled(false);
  const QString shopId = ToQString(ctx_.shopId), mobile = ctx_.mobile, params = DaySmsParams(f, day, now);
  // ctx_.shopSms overrides the web send when set; otherwise SendShopSms is used.
  const auto send = ctx_.shopSms ? ctx_.shopSms : SendShopSms;
  RunTask(
      this, [send, shopId, mobile, params] { return send(shopId, mobile, kDaySmsTemplate, params); },
      [this](TaskResult<bool> r) {
        // Re-enabled from smsLoggedIn rather than unconditionally, to match the state the
        // constructor gave the button.
        sBitBtn2->setEnabled(ctx_.smsLoggedIn);
        status->setText(r.ok() && *r.value ? QStringLiteral("短信通知已发送")
                                           : QStringLiteral("短信通知发送失败"));
      });
}

void TtongjiForm::sBitBtn3Click() { PushDaySummary(); }

// Checks in order: the shown day, online with a shop id, and the push switch read from the
// database. It then builds the body on the GUI thread, including today's return count, so the task
// only posts that copied body.
void TtongjiForm::PushDaySummary() {
  const QDate today = CurrentClock().nowLocal().date();
  // Compares shown_.day, the last query's date, not the date edit. If you query yesterday and then
  // set the edit to today, the push is still refused until the query is rerun.
  if (shown_.day != today) {
    ui::ShowInfoBox(kPushTodayOnly);
    return;
  }
  if (!ctx_.online || ctx_.shopId.empty()) return;
  if (!DayPushSwitchedOn(*ctx_.conn)) return;
  const ApiJson body =
      DayPushBody(ctx_.shopId, ctx_.shopName, stats_.figures, ctx_.user, DayReturnCount(*ctx_.conn, today));
  sBitBtn3->setEnabled(false);
  RunTask(
      this, [body] { return DayPushAccepted(HttpPost(ApiUrl(kDayPushPath), RequestBody(body))); },
      [this](TaskResult<bool> r) {
        sBitBtn3->setEnabled(true);
        if (r.ok() && *r.value)
          ui::ShowInfoBox(kPushDone);
        else
          ui::ShowErrorBox(kPushFailed);
      });
}

// Escape closes with reject. Return or Enter reruns the query instead of being passed to
// QDialog::keyPressEvent, and every button also has autoDefault off.
void TtongjiForm::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ui::Guarded([this] { queryBtnClick(); });
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

}  // namespace shop::till
