/*
 * Runs the goods query dialog. The typed text is queried by the button or by Enter in the box, and
 * the grid shows the rows of the first field that matched. A double-click, or Enter in the grid,
 * records the row's goods_id in chosen_ and accepts the dialog. The Find key in the grid searches
 * the loaded rows. eventFilter routes Enter from the box and the grid, keyPressEvent swallows any
 * other Enter so no default button fires, and Escape rejects.
 */
#include "cashier/brief/goods_query_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/brief/goods_query.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::till {

TgoodsqueryForm::TgoodsqueryForm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("TgoodsqueryForm");
  // Its boxes take scanned codes.
  ui::SetTakesCodes(this);
  setWindowTitle(QStringLiteral("商品查询"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(980, 513);
  if (parent) move(parent->geometry().center() - rect().center());

  auto* label = new QLabel(QStringLiteral("商品条形码/货号/名称："), this);
  queryEdit = new QLineEdit(this);
  queryEdit->setObjectName("queryEdit");
  queryEdit->setMinimumWidth(260);
  queryBtn = new QPushButton(QStringLiteral("查询"), this);
  queryBtn->setObjectName("queryBtn");
  queryBtn->setAutoDefault(false);
  mohuChk = new QCheckBox(QStringLiteral("模糊查询"), this);
  mohuChk->setObjectName("mohuChk");
  // Fuzzy matching is on when the dialog opens.
  mohuChk->setChecked(true);
  tipLbl = new QLabel(this);
  tipLbl->setObjectName("tipLbl");

  model_ = new ui::SqlRowModel(&conn_, this);
  model_->setColumns(GoodsQueryColumns());
  goodsqeyGrid = new ui::DataGrid(this);
  goodsqeyGrid->setObjectName("goodsqeyGrid");
  goodsqeyGrid->setModel(model_);
  goodsqeyGrid->setReadOnly(true);
  goodsqeyGrid->setFooterVisible(false);
  goodsqeyGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  goodsqeyGrid->setMoneyColumn(kGqPrice2);
  goodsqeyGrid->setMoneyColumn(kGqPrice);
  goodsqeyGrid->setFlagColumn(kGqIfdis);
  // Every column can be sorted except the specification, special-price and points columns.
  QList<int> sortable;
  for (int c = 0; c < kGqColumnCount; ++c)
    if (c != kGqGuige && c != kGqIfdis && c != kGqIfaddup) sortable << c;
  goodsqeyGrid->setSortableColumns(sortable);
  goodsqeyGrid->setSelectionColours(palette().color(QPalette::Button), Qt::black);
  goodsqeyGrid->verticalHeader()->setDefaultSectionSize(22);
  QHeaderView* h = goodsqeyGrid->horizontalHeader();
  h->setSectionsMovable(true);
  // All sections stretch except those listed below, which become interactive and get set widths.
  h->setSectionResizeMode(QHeaderView::Stretch);
  for (const auto& [column, width] : {std::pair{kGqBarcode, 90},
                                      {kGqName, 100},
                                      {kGqPrice2, 80},
                                      {kGqPrice, 80},
                                      {kGqIfdis, 35},
                                      {kGqIfaddup, 40},
                                      {kGqInDate, 80}}) {
    h->setSectionResizeMode(column, QHeaderView::Interactive);
    goodsqeyGrid->setColumnWidth(column, width);
  }
  // A 13-digit barcode, the points title and a date with its time do not fit their nominal widths.
  goodsqeyGrid->setColumnWidth(kGqBarcode, 110);
  goodsqeyGrid->setColumnWidth(kGqIfaddup, 60);
  goodsqeyGrid->setColumnWidth(kGqInDate, 140);

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(queryEdit);
  top->addWidget(queryBtn);
  top->addWidget(mohuChk);
  top->addSpacing(20);
  top->addWidget(tipLbl, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(goodsqeyGrid, 1);

  ui::ConnectGuarded(queryBtn, &QPushButton::clicked, this, [this] { queryBtnClick(); });
  ui::ConnectGuarded(goodsqeyGrid, &QAbstractItemView::doubleClicked, this,
                     [this] { goodsqeyGridDblClick(); });
  queryEdit->installEventFilter(this);
  goodsqeyGrid->installEventFilter(this);
  queryEdit->setFocus();
}

void TgoodsqueryForm::queryBtnClick() {
  const GoodsQueryHit hit = QueryGoods(conn_, queryEdit->text(), mohuChk->isChecked());
  // A blank text changes nothing, so the grid and the tip keep the previous result.
  if (hit.field == GoodsQueryField::None && queryEdit->text().trimmed().isEmpty()) return;
  if (hit.field == GoodsQueryField::None) {
    // When nothing matches, the grid is cleared and the tip reports 0.
    model_->clear();
  } else {
    model_->setSource(hit.source);
    model_->refresh();
  }
  tipLbl->setText(GoodsQueryTip(hit.count));
  // The focus moves to the grid with its first row selected, so Enter then picks that goods.
  goodsqeyGrid->setFocus();
  if (model_->rowCount() > 0) goodsqeyGrid->selectRowAt(0);
}

void TgoodsqueryForm::goodsqeyGridDblClick() {
  const int row = goodsqeyGrid->currentRow();
  if (row < 0 || row >= model_->rowCount()) return;
  const QVariant id = model_->fieldValue(row, QStringLiteral("goods_id"));
  // A row with no goods_id leaves the dialog open and nothing chosen.
  if (!id.isValid()) return;
  chosen_ = id.toLongLong();
  accept();
}

void TgoodsqueryForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter is the query's or the grid's, never the dialog's default button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

// The prompt opens with the last search text, and the trimmed text becomes the new one.
void TgoodsqueryForm::findInGrid() {
  const std::optional<QString> typed =
      ui::InputCode(QStringLiteral("查找"), QStringLiteral("查找内容："), findText_);
  if (!typed || typed->trimmed().isEmpty()) return;
  findText_ = typed->trimmed();
  const int rows = model_->rowCount();
  const int start = goodsqeyGrid->currentRow();
  // From the row after the current one, round to it again.
  for (int step = 1; step <= rows; ++step) {
    // For example, with 5 rows and current row 3 the rows checked are 4, 0, 1, 2 and then 3. With
    // no current row (-1) they are 0 to 4. With no rows the loop never runs and the not-found box
    // appears.
    const int row = (start + step) % rows;
    for (int c = 0; c < kGqColumnCount; ++c) {
      // Matches against the display text of each column, letter case ignored.
      if (!model_->index(row, c).data().toString().contains(findText_, Qt::CaseInsensitive)) continue;
      goodsqeyGrid->selectRowAt(row);
      return;
    }
  }
  ShowInfoBox(QStringLiteral("未找到“") + findText_ + QStringLiteral("”。"));
}

bool TgoodsqueryForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // The Find shortcut is taken only in the grid; in the box it goes on as usual.
    if (o == goodsqeyGrid && k->matches(QKeySequence::Find)) {
      ui::Guarded([this] { findInGrid(); });
      return true;
    }
    const int key = k->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (o == queryEdit) {
        ui::Guarded([this] { queryBtnClick(); });
        return true;
      }
      if (o == goodsqeyGrid) {
        ui::Guarded([this] { goodsqeyGridDblClick(); });
        return true;
      }
    }
  }
  // Any other key and event goes to the base filter unchanged.
  return QDialog::eventFilter(o, e);
}

}  // namespace shop::till
