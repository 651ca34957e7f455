/*
 * A goods lookup dialog. You type a barcode, goods number or name, run QueryGoods (fuzzy matching
 * is on by default), then pick a row by double-click or Enter, which stores its goods id in
 * chosen_ and accepts the dialog. The id rides in a custom role on each row's first cell, so the
 * pick still works after sorting or moving columns. Key handling for both the edit and the grid
 * goes through eventFilter.
 */
#include "cashier/dialogs/goodsquery_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "common/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/roles.h"

namespace shop::till {
namespace {

// Model column indexes, in the order of the header labels. They are used for the sortable columns,
// the column widths and for finding the first cell in takeCurrent.
enum Column { kBarcode, kGoodsNo, kName, kGuige, kClass, kAmount, kSold, kPrice2, kPrice, kIfdis, kIfaddup, kInDate };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The raw role carries the same text as the display.
QStandardItem* Text(const std::string& s) {
  auto* i = new QStandardItem(Q(s));
  i->setEditable(false);
  i->setData(Q(s), ui::RawRole);
  return i;
}

// Money cells get a ￥ prefix. The raw role keeps the plain number either way.
QStandardItem* Number(double v, bool money) {
  auto* i = new QStandardItem(money ? QStringLiteral("￥") + Q(MoneyText(v)) : Q(NumberText(v)));
  i->setEditable(false);
  i->setData(v, ui::RawRole);
  i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return i;
}

}  // namespace

TgoodsqueryForm::TgoodsqueryForm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("TgoodsqueryForm");
  setWindowTitle(QStringLiteral("商品查询"));
  setModal(true);
  resize(980, 513);

  queryEdit = new QLineEdit(this);
  queryEdit->setObjectName("queryEdit");
  queryBtn = new QPushButton(QStringLiteral("查询"), this);
  queryBtn->setObjectName("queryBtn");
  queryBtn->setAutoDefault(false);
  mohuChk = new QCheckBox(QStringLiteral("模糊查询"), this);
  mohuChk->setObjectName("mohuChk");
  mohuChk->setChecked(true);
  tipLbl = new QLabel(this);
  tipLbl->setObjectName("tipLbl");

  model_ = new QStandardItemModel(0, 12, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("货号"), QStringLiteral("名称"),
                                     QStringLiteral("规格"), QStringLiteral("类别"), QStringLiteral("库存"),
                                     QStringLiteral("已卖出"), QStringLiteral("会员价"), QStringLiteral("零售价"),
                                     QStringLiteral("特价"), QStringLiteral("积分比例"), QStringLiteral("更新")});
  goodsqeyGrid = new ui::DataGrid(this);
  goodsqeyGrid->setObjectName("goodsqeyGrid");
  goodsqeyGrid->setModel(model_);
  goodsqeyGrid->setReadOnly(true);
  goodsqeyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  goodsqeyGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  goodsqeyGrid->setSortingAllowed(true);
  // 规格, 特价 and 积分比例 are left out of the sortable columns.
  goodsqeyGrid->setSortableColumns({kBarcode, kGoodsNo, kName, kClass, kAmount, kSold, kPrice2, kPrice, kInDate});
  goodsqeyGrid->verticalHeader()->setDefaultSectionSize(22);
  goodsqeyGrid->horizontalHeader()->setSectionsMovable(true);
  goodsqeyGrid->setStyleSheet(QStringLiteral("QTableView::item:selected { background: palette(button); color: black; }"));
  const std::pair<int, int> widths[] = {{kBarcode, 90}, {kName, 100}, {kPrice2, 80}, {kPrice, 80},
                                        {kIfdis, 35},   {kIfaddup, 40}, {kInDate, 80}};
  for (const auto& [c, w] : widths) goodsqeyGrid->setColumnWidth(c, w);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("商品条形码/货号/名称："), this));
  top->addWidget(queryEdit, 1);
  top->addWidget(queryBtn);
  top->addWidget(mohuChk);
  top->addWidget(tipLbl);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(goodsqeyGrid, 1);

  queryEdit->installEventFilter(this);
  goodsqeyGrid->installEventFilter(this);
  ui::ConnectGuarded(queryBtn, &QPushButton::clicked, this, [this] { queryBtnClick(); });
  ui::ConnectGuarded(goodsqeyGrid, &QAbstractItemView::doubleClicked, this, [this] { takeCurrent(); });
}

void TgoodsqueryForm::showEvent(QShowEvent* e) {
  // Centres the dialog over the parent's frame before showing it, then puts focus in the search
  // edit.
  if (QWidget* p = parentWidget()) move(p->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  queryEdit->setFocus();
}

void TgoodsqueryForm::queryBtnClick() {
  // A blank or whitespace-only query does nothing. A non-blank query is passed to QueryGoods
  // untrimmed.
  if (queryEdit->text().trimmed().isEmpty()) return;
  rows_ = QueryGoods(conn_, queryEdit->text().toStdString(), mohuChk->isChecked());
  model_->setRowCount(0);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const GoodsQueryRow& r = rows_[i];
    QList<QStandardItem*> cells{Text(r.barcode),     Text(r.goods_no),     Text(r.name),
                                Text(r.guige),       Text(r.class_name),   Number(r.amount, false),
                                Number(r.sold, false), Number(r.price2, true), Number(r.price, true),
                                Text(r.ifdis == "-1" ? "✓" : ""), Text(r.ifaddup), Text(r.in_date)};
    // The goods of the row, whatever column is selected or how it is sorted.
    cells[0]->setData(QVariant::fromValue<qlonglong>(r.goods_id), Qt::UserRole + 7);
    model_->appendRow(cells);
  }
  tipLbl->setText(QString::number(rows_.size()) + QStringLiteral("项结果符合查询要求"));
  goodsqeyGrid->setFocus();
  // Moves focus to the grid and selects the first result, so a second Enter takes it at once.
  if (!rows_.empty()) goodsqeyGrid->selectRow(0);
}

void TgoodsqueryForm::takeCurrent() {
  const QModelIndex current = goodsqeyGrid->currentIndex();
  if (!current.isValid()) return;
  // Looks up the barcode column by model index, so moving header sections on screen does not
  // change which cell holds the id.
  const QModelIndex first = current.sibling(current.row(), kBarcode);
  // Reads the goods id stored on the row's first cell in queryBtnClick.
  chosen_ = first.data(Qt::UserRole + 7).toLongLong();
  accept();
}

bool TgoodsqueryForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Escape rejects from either watched object. Enter runs the query in the edit and takes the
    // current row in the grid. All three cases consume the key by returning true.
    if (key == Qt::Key_Escape) return reject(), true;
    if (enter && o == queryEdit) return ui::Guarded([this] { queryBtnClick(); }), true;
    if (enter && o == goodsqeyGrid) return ui::Guarded([this] { takeCurrent(); }), true;
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace shop::till
