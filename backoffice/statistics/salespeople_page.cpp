/*
 * Runs the salespeople page: a grid of salespeople from dm_.salesTbl, a period from..to, an edit
 * form, and add, save, delete and view-record buttons. The grid's 本月销售 column reads periodSales_,
 * a map shared with the column. readPeriodSales refills that map in place whenever the period
 * changes or reopen runs. reopen reloads the table and selects a row, and DBGridEh6CellClick
 * copies that row into the form. Adding mode is marked by the label text and editing_ = 0, and
 * saveSaleBtnClick reads that mode back.
 */
#include "backoffice/statistics/salespeople_page.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/statistics/sales_record.h"
#include "common/report/report_document.h"
#include "common/services/statistics/salespeople.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/page_model.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

// The order matches the entries of SalesColumns.
enum class SalesCol { No, Name, Amount, Benyue, Ticheng, Remark };

// Built for each page: the period column reads the page's figures of the
// period, read once per refresh (never a statement per painted row).
ui::PageColumns<SalesCol> SalesColumns(
    std::shared_ptr<const std::unordered_map<int64_t, Money>> periodSales) {
  return {
      {SalesCol::No, "编号", "sales_No"},
      {SalesCol::Name, "姓名", "sales_name"},
      {SalesCol::Amount, "累计销售", "amount", ui::ColumnKind::Money},
      {SalesCol::Benyue,
       "本月销售",
       nullptr,
       ui::ColumnKind::Money,
       {},
       {},
       true,
       [periodSales](const ui::RowView& row) -> QVariant {
         const QVariant id = row.value("sales_id");
         // A row with no id, or an id missing from the map, shows 0.
         if (!id.isValid() || id.isNull()) return 0.0;
         const auto it = periodSales->find(id.toLongLong());
         return it == periodSales->end() ? 0.0 : it->second.toDouble();
       }},
      {SalesCol::Ticheng, "提成", "ticheng", ui::ColumnKind::Money},
      {SalesCol::Remark, "备注", "remark"},
  };
}

// Line edit with an object name and a length limit.
QLineEdit* Box(const char* name, int maxLength, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}

}  // namespace

TSalesSheet::TSalesSheet(TDM& dm, PageHost& main, QWidget* parent) : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("SalesSheet");
  // The column keeps this shared pointer. readPeriodSales assigns through it (*periodSales_ =
  // ...), so the column sees new figures without being registered again. Replacing the pointer
  // itself would leave the column on the old map.
  dm_.salesTbl.showColumns(SalesColumns(periodSales_));
  DBGridEh6 = MakeGrid("DBGridEh6", &dm_.salesTbl, this);
  salesMonth_from = MakeDateBox("salesMonth_from", this);
  salesMonth_to = MakeDateBox("salesMonth_to", this);
  salesLbl = new QLabel(QStringLiteral("代码："), this);
  salesLbl->setObjectName("salesLbl");
  salesNoEdit = Box("salesNoEdit", kSalesNoMax, this);
  // The code box is enabled only in adding mode, by cxButton6Click.
  salesNoEdit->setEnabled(false);
  salesNameEdit = Box("salesNameEdit", kSalesNameMax, this);
  remarkEdit = Box("remarkEdit", kSalesRemarkMax, this);
  auto* add = MakeButton("cxButton6", QStringLiteral("增加销售员"), this);
  auto* save = MakeButton("saveSaleBtn", QStringLiteral("保存"), this);
  auto* del = MakeButton("delSaleBtn", QStringLiteral("删除"), this);
  auto* view = MakeButton("viewSalesBtn", QStringLiteral("查看销售记录"), this);
  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("统计期间："), this));
  period->addWidget(salesMonth_from);
  period->addWidget(new QLabel(QStringLiteral("至"), this));
  period->addWidget(salesMonth_to);
  period->addWidget(view);
  period->addStretch();
  auto* form = new QFormLayout;
  form->addRow(salesLbl, salesNoEdit);
  form->addRow(QStringLiteral("姓名："), salesNameEdit);
  form->addRow(QStringLiteral("备注："), remarkEdit);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, save, del}) buttons->addWidget(b);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addLayout(buttons);
  right->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(DBGridEh6, 2);
  body->addLayout(right, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(period);
  v->addLayout(body, 1);
  ui::ConnectGuarded(DBGridEh6, &QAbstractItemView::clicked, this,
                     [this](const QModelIndex& i) { DBGridEh6CellClick(i.row()); });
  ui::ConnectGuarded(add, &QPushButton::clicked, this, [this] { cxButton6Click(); });
  ui::ConnectGuarded(save, &QPushButton::clicked, this, [this] { saveSaleBtnClick(); });
  ui::ConnectGuarded(del, &QPushButton::clicked, this, [this] { delSaleBtnClick(); });
  ui::ConnectGuarded(view, &QPushButton::clicked, this, [this] { viewSalesBtnClick(); });
  // The map is refilled before the period is handed to dm_.
  const auto periodChanged = [this] {
    readPeriodSales();
    dm_.setSalesPeriod(salesMonth_from->date(), salesMonth_to->date());
  };
  ui::ConnectGuarded(salesMonth_from, &QDateEdit::dateChanged, this, periodChanged);
  ui::ConnectGuarded(salesMonth_to, &QDateEdit::dateChanged, this, periodChanged);
}

void TSalesSheet::SalesSheetShow() {
  const QDate today = dm_.clock().nowLocal().date();
  const QDate first(today.year(), today.month(), 1);
  salesMonth_from->setDate(first);
  // One month from the first, less one day, is the month's last day; for example, the 1st of a
  // 31-day month gives the 31st.
  salesMonth_to->setDate(first.addMonths(1).addDays(-1));
  // Set here explicitly as well, because QDateEdit emits dateChanged only when the date actually
  // changes.
  dm_.setSalesPeriod(salesMonth_from->date(), salesMonth_to->date());
  // A failed back-fill leaves every row as it was and is logged.
  if (!BackfillSalesAmounts(dm_.conn())) ShowWarningBox(QStringLiteral("累计销售额未能重新统计"));
  // Keeps the salesperson that was being edited selected, or the first row if that one is gone.
  reopen(editing_);
}

void TSalesSheet::readPeriodSales() {
  // With no connection the map is emptied, so the period column shows 0 for everyone.
  if (!dm_.connected()) {
    periodSales_->clear();
    return;
  }
  *periodSales_ = SalesByPerson(dm_.conn(), salesMonth_from->date(), salesMonth_to->date());
}

void TSalesSheet::reopen(int64_t selectId) {
  readPeriodSales();
  dm_.salesTbl.open();
  int select = -1;
  // Finds the row of selectId; if several rows match, the last one wins.
  for (int r = 0; r < dm_.salesTbl.rowCount(); ++r)
    if (salesIdAt(r) == selectId) select = r;
  // Falls back to the first row. An empty table selects nothing and leaves the form as it was.
  if (select < 0 && dm_.salesTbl.rowCount() > 0) select = 0;
  if (select >= 0) {
    DBGridEh6->selectRowAt(select);
    // Called directly, so the form shows the selected row's values.
    DBGridEh6CellClick(select);
  }
}

int64_t TSalesSheet::salesIdAt(int row) const {
  return dm_.salesTbl.rowView(row).value(QStringLiteral("sales_id")).toLongLong();
}

void TSalesSheet::DBGridEh6CellClick(int row) {
  // Rows outside the table are ignored.
  if (row < 0 || row >= dm_.salesTbl.rowCount()) return;
  editing_ = salesIdAt(row);
  salesNoEdit->setEnabled(false);
  salesLbl->setText(QStringLiteral("代码："));
  salesNoEdit->setText(ui::TextOf(dm_.salesTbl, row, SalesCol::No));
  salesNameEdit->setText(ui::TextOf(dm_.salesTbl, row, SalesCol::Name));
  remarkEdit->setText(ui::TextOf(dm_.salesTbl, row, SalesCol::Remark));
}

void TSalesSheet::cxButton6Click() {
  editing_ = 0;
  salesNoEdit->clear();
  salesNameEdit->clear();
  remarkEdit->clear();
  salesNoEdit->setEnabled(true);
  salesNoEdit->setFocus();
  salesLbl->setText(QStringLiteral("请输入代码："));
}

void TSalesSheet::saveSaleBtnClick() {
  // Adding mode is detected by the label text that cxButton6Click sets; changing either string
  // breaks this check.
  const bool adding = salesLbl->text() == QStringLiteral("请输入代码：");
  const SalespersonSave r = SaveSalesperson(
      dm_.conn(), {adding ? 0 : editing_, salesNoEdit->text(), salesNameEdit->text(), remarkEdit->text()});
  // NoCode returns without a message. Every other result shows its message, and only Saved goes on
  // to reset the form and reload.
  if (r.kind == SalespersonSave::NoCode) return;
  ShowInfoBox(r.message);
  if (r.kind != SalespersonSave::Saved) return;
  editing_ = r.salesId;
  salesNoEdit->clear();
  salesNoEdit->setEnabled(false);
  salesNameEdit->clear();
  salesLbl->setText(QStringLiteral("代码："));
  // Reloads the table and selects the salesperson just saved.
  reopen(r.salesId);
}

void TSalesSheet::delSaleBtnClick() {
  const int row = DBGridEh6->currentRow();
  if (row < 0 || row >= dm_.salesTbl.rowCount()) return;
  const QString name = ui::TextOf(dm_.salesTbl, row, SalesCol::Name);
  if (!AskYesNo(QStringLiteral("是否删除销售人员：") + name)) return;
  // A failed delete shows a message, but the table is still reloaded.
  if (!DeleteSalesperson(dm_.conn(), salesIdAt(row)))
    ShowInfoBox(QStringLiteral("该销售员已不存在，请刷新后再试"));
  editing_ = 0;
  reopen(0);
}

void TSalesSheet::viewSalesBtnClick() {
  const int row = DBGridEh6->currentRow();
  if (row < 0 || row >= dm_.salesTbl.rowCount()) return;
  const int64_t id = salesIdAt(row);
  // A row whose id reads as 0 has no record to show.
  if (id == 0) return;
  report::ReportData data;
  {
    // The wait cursor covers only the data read; it is restored before the report opens.
    const WaitCursor busy;
    data = SalesRecordData(dm_.conn(), id, salesMonth_from->date(), salesMonth_to->date());
  }
  ShowReport(dm_, main_, "saleReport", data);
}

QWidget* CreateSalesSheet(PageContext& ctx, QWidget* parent) {
  return new TSalesSheet(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
