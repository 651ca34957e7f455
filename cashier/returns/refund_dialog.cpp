/*
 * A modal return dialog for the till. Its two tabs feed one list: a receipt number loads that
 * receipt's still-returnable goods through LookUpReceipt, and a barcode picks a goods through
 * CodeRow, with a chooser grid when the code matches several goods rows. rows_ and the tree's
 * top-level items are kept index for index, so ticks, the Right and Delete keys and the Edit1
 * quantity editor change a row and then recompute the footer totals. Most box behaviour runs from
 * one event filter on focus-out and key presses. OK turns the ticked rows into return sale lines,
 * which RunRefundDialog hands back only when the dialog is accepted.
 */
#include "cashier/returns/refund_dialog.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cashier/sale/entry_rules.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"
#include "common/ui/style.h"

namespace shop::till {
namespace {

QLineEdit* RefundEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// Buttons in a QDialog are auto-default, so Enter in a box would press the focused or default
// button; turning that off leaves Enter to the event filter.
QPushButton* RefundButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Indices of ListView's columns; kBarcode is column 0, which carries each row's tick box.
enum Column { kBarcode, kName, kSpec, kUnit, kQuantity, kAmount };

// The barcode column with the tick box in front: the box and its margins on
// both sides, as the view's style lays out a checkable cell.
int TickedBarcodeColumnWidth(const QTreeWidget& view) {
  const QStyle* style = view.style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return ui::BarcodeColumnWidth(view) + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) +
         2 * margin;
}

}  // namespace

TrefundForm::TrefundForm(db::Connection& conn, const Sale& sale, QWidget* parent)
    : QDialog(parent), conn_(conn), sale_(sale) {
  setObjectName("TrefundForm");
  // Its boxes take scanned codes.
  ui::SetTakesCodes(this);
  setWindowTitle(QStringLiteral("退货操作"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  pages = new QTabWidget(this);
  pages->setObjectName("pages");
  sTabSheet1 = new QWidget;
  sTabSheet1->setObjectName("sTabSheet1");
  liushuhaoEdit = RefundEdit("liushuhaoEdit", sTabSheet1);
  qryBtn = RefundButton("qryBtn", QStringLiteral("查询"), sTabSheet1);
  auto* t1 = new QHBoxLayout(sTabSheet1);
  t1->addWidget(new QLabel(QStringLiteral("小票流水号："), sTabSheet1));
  t1->addWidget(liushuhaoEdit, 1);
  t1->addWidget(qryBtn);
  pages->addTab(sTabSheet1, QStringLiteral("根据小票流水号"));

  sTabSheet2 = new QWidget;
  sTabSheet2->setObjectName("sTabSheet2");
  barcodeinputEdit = RefundEdit("barcodeinputEdit", sTabSheet2);
  guigeEdit = RefundEdit("guigeEdit", sTabSheet2);
  unitEdit = RefundEdit("unitEdit", sTabSheet2);
  goodsNumEdit = RefundEdit("goodsNumEdit", sTabSheet2);
  goodstotalEdit = RefundEdit("goodstotalEdit", sTabSheet2);
  gidEdit = RefundEdit("gidEdit", sTabSheet2);
  // gidEdit holds the id of the goods taken for the current code, and empty means none is taken.
  // barcodeinputEditExit, goodsNumEditExit, goodsOkBtnClick and the key filter all test it.
  gidEdit->hide();
  const auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
  goodsNumEdit->setValidator(numbers);
  goodstotalEdit->setValidator(numbers);
  goodsOkBtn = RefundButton("goodsOkBtn", QStringLiteral("确定"), sTabSheet2);
  // Stays off until takeGoods has taken a goods for the code.
  goodsOkBtn->setEnabled(false);
  auto* t2 = new QGridLayout(sTabSheet2);
  const std::pair<QString, QLineEdit*> boxes[] = {{QStringLiteral("条码"), barcodeinputEdit},
                                                  {QStringLiteral("规格"), guigeEdit},
                                                  {QStringLiteral("单位"), unitEdit},
                                                  {QStringLiteral("数量"), goodsNumEdit},
                                                  {QStringLiteral("金额"), goodstotalEdit}};
  int col = 0;
  // Captions go in grid row 0 and boxes in row 1; the confirm button takes the column after the
  // last box.
  for (const auto& [caption, box] : boxes) {
    t2->addWidget(new QLabel(caption, sTabSheet2), 0, col);
    t2->addWidget(box, 1, col++);
  }
  t2->addWidget(goodsOkBtn, 1, col);
  pages->addTab(sTabSheet2, QStringLiteral("根据商品编码"));

  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("规格"),
                             QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("金额")});
  // The widths are indexed by Column.
  const int widths[] = {110, 220, 70, 45, 70, 100};
  for (int i = 0; i < 6; ++i) ListView->setColumnWidth(i, widths[i]);
  // A 13-digit barcode shows whole beside the row's tick box.
  ListView->setColumnWidth(kBarcode, std::max(widths[kBarcode], TickedBarcodeColumnWidth(*ListView)));
  // Edit1 is a child of the viewport, so the cell rectangle from visualRect, which is in viewport
  // coordinates, places it exactly over the quantity cell. Its validator lets through digits only.
  Edit1 = RefundEdit("Edit1", ListView->viewport());
  Edit1->setMaxLength(6);
  Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  Edit1->hide();
  // Chooser shown only when a barcode matches several goods rows. Each row keeps its goods id
  // under Qt::UserRole in column 0.
  listGrid = new QTableWidget(0, 3, this);
  listGrid->setObjectName("listGrid");
  listGrid->setHorizontalHeaderLabels(
      {QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("价格")});
  listGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  listGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  listGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listGrid->setStyleSheet(
      QStringLiteral("QTableWidget::item:selected { background: #ffcc33; color: black; }"));
  listGrid->hide();

  amountEdit = RefundEdit("amountEdit", this);
  // Only recompute writes the ticked quantity here. moneyEdit stays editable and is checked in
  // moneyEditExit.
  amountEdit->setReadOnly(true);
  moneyEdit = RefundEdit("moneyEdit", this);
  cardNoEdit = RefundEdit("cardNoEdit", this);
  salesNoEdit = RefundEdit("salesNoEdit", this);
  OKbtn = RefundButton("OKbtn", QStringLiteral("退货"), this);
  // recompute enables it only while the ticked quantity is above 0.
  OKbtn->setEnabled(false);
  auto* bottom = new QHBoxLayout;
  const std::pair<QString, QLineEdit*> foot[] = {{QStringLiteral("退货数量:"), amountEdit},
                                                 {QStringLiteral("金额:"), moneyEdit},
                                                 {QStringLiteral("会员卡:"), cardNoEdit},
                                                 {QStringLiteral("销售人员代码:"), salesNoEdit}};
  for (const auto& [caption, box] : foot) {
    bottom->addWidget(new QLabel(caption, this));
    bottom->addWidget(box);
  }
  bottom->addWidget(OKbtn);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(pages);
  outer->addWidget(ListView, 1);
  outer->addWidget(listGrid);
  outer->addLayout(bottom);
  outer->addWidget(
      new QLabel(QStringLiteral("提示：在列表中按→键可选择退货商品，点击列表可更改退货数量"), this));
  resize(720, 480);

  // eventFilter handles focus-out and key presses for these widgets.
  for (QObject* o :
       std::initializer_list<QObject*>{liushuhaoEdit, barcodeinputEdit, guigeEdit, unitEdit, goodsNumEdit,
                                       goodstotalEdit, ListView, Edit1, listGrid, moneyEdit})
    o->installEventFilter(this);
  ui::ConnectGuarded(qryBtn, &QPushButton::clicked, this, [this] { qryBtnClick(); });
  ui::ConnectGuarded(goodsOkBtn, &QPushButton::clicked, this, [this] { goodsOkBtnClick(); });
  ui::ConnectGuarded(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
  // The double-clicked cell's arguments are ignored: listGridDblClick reads the grid's current
  // row, as it does for Enter.
  ui::ConnectGuarded(listGrid, &QTableWidget::cellDoubleClicked, this, [this] { listGridDblClick(); });
  // The clicked row, not the current one: a click on a tick box does not make its row current.
  ui::ConnectGuarded(ListView, &QTreeWidget::itemClicked, this,
                     [this](QTreeWidgetItem* item) { ListViewClick(ListView->indexOfTopLevelItem(item)); });
  // showRow's writes emit itemChanged, and filling_ skips them. Otherwise, this loop reads every
  // item's check state into rows_ at the same index, so it needs the list and rows_ aligned.
  ui::ConnectGuarded(ListView, &QTreeWidget::itemChanged, this, [this] {
    if (filling_) return;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
      rows_[i].ticked = ListView->topLevelItem(i)->checkState(0) == Qt::Checked;
    recompute();
  });
  // Switching tabs moves focus to that tab's first box.
  connect(pages, &QTabWidget::currentChanged, this,
          [this](int i) { (i == 0 ? static_cast<QWidget*>(liushuhaoEdit) : barcodeinputEdit)->setFocus(); });
  pages->setCurrentIndex(0);
  liushuhaoEdit->setFocus();
}

// Returns -1 when no item is current.
int TrefundForm::selectedRow() const {
  QTreeWidgetItem* item = ListView->currentItem();
  return item ? ListView->indexOfTopLevelItem(item) : -1;
}

// Writes rows_[i] into item i, putting the tick in column 0. filling_ stays set throughout,
// because setText and setCheckState emit itemChanged.
void TrefundForm::showRow(int i) {
  filling_ = true;
  QTreeWidgetItem* item = ListView->topLevelItem(i);
  const RefundRow& r = rows_[i];
  item->setText(kBarcode, ToQString(r.row.barcode));
  item->setText(kName, ToQString(r.row.name));
  item->setText(kSpec, ToQString(r.spec));
  item->setText(kUnit, ToQString(r.unit));
  item->setText(kQuantity, ToQString(r.row.quantity));
  item->setText(kAmount, ToQString(r.row.amount));
  item->setTextAlignment(kQuantity, Qt::AlignRight | Qt::AlignVCenter);
  item->setTextAlignment(kAmount, Qt::AlignRight | Qt::AlignVCenter);
  item->setCheckState(0, r.ticked ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

// The row is pushed before the item is created, so the new item's index already has a row when
// itemChanged handlers read rows_.
void TrefundForm::addRow(RefundRow row) {
  rows_.push_back(std::move(row));
  filling_ = true;
  new QTreeWidgetItem(ListView);
  filling_ = false;
  showRow(static_cast<int>(rows_.size()) - 1);
}

void TrefundForm::recompute() {
  double quantity = 0;
  Money money;
  for (const RefundRow& r : rows_) {
    if (!r.ticked) continue;
    quantity += r.quantity();
    money += r.amount();
  }
  amountEdit->setText(ToQString(NumberText(quantity)));
  moneyEdit->setText(ToQString(money.text2()));
  OKbtn->setEnabled(quantity > 0);
}

// When the lookup finds no lines or nothing returnable, only a message shows and the current list
// is kept. Otherwise the list, including rows added by code, is replaced by the receipt's rows,
// and the receipt's card, salesperson and stored-value part are taken in.
void TrefundForm::qryBtnClick() {
  const QString no = liushuhaoEdit->text().trimmed();
  if (no.isEmpty()) return;
  ReceiptLookup found = LookUpReceipt(conn_, no.toStdString(), sale_);
  if (!found.hadLines) {
    ui::ShowInfoBox(kNoSuchReceipt);
    return;
  }
  if (found.rows.empty()) {
    ui::ShowInfoBox(kAllReturned);
    return;
  }
  rows_.clear();
  ListView->clear();
  for (RefundRow& r : found.rows) addRow(std::move(r));
  recompute();
  ListView->setFocus();
  ListView->setCurrentItem(ListView->topLevelItem(0));
  cardNoEdit->setText(ToQString(found.card_id));
  salesNoEdit->setText(ToQString(found.sales_no));
  sales_id = found.sales_id;
  kafu = found.kafu.toDouble();
}

// Fills the code tab for one goods, with quantity 1 and amount equal to its price. It keeps the
// price in unitPrice_ for goodsNumEditExit and marks the goods as taken through gidEdit.
void TrefundForm::takeGoods(const CodeGoods& g) {
  guigeEdit->setText(ToQString(g.spec));
  unitEdit->setText(ToQString(g.unit));
  goodsNumEdit->setText(QStringLiteral("1"));
  unitPrice_ = g.price;
  goodstotalEdit->setText(ToQString(g.price.text2()));
  gidEdit->setText(QString::number(g.goods_id));
  goodsOkBtn->setEnabled(true);
  goodsNumEdit->setFocus();
  goodsNumEdit->selectAll();
}

// Runs on focus-out of the barcode box. An empty code hands focus to the list. A single match is
// taken at once, while several fill the chooser grid with the rows not marked hidden.
void TrefundForm::barcodeinputEditExit() {
  const QString code = barcodeinputEdit->text().trimmed();
  if (code.isEmpty()) {
    ListView->setFocus();
    return;
  }
  // The goods already taken for this code stays until the code changes.
  if (!gidEdit->text().isEmpty()) return;
  const std::vector<CodeGoods> goods = GoodsForCode(conn_, code.toStdString());
  if (goods.empty()) {
    ui::ShowInfoBox(kNoSuchGoods);
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
    return;
  }
  if (goods.size() == 1) {
    takeGoods(goods.front());
    return;
  }
  listGrid->setRowCount(0);
  for (const CodeGoods& g : goods) {
    if (g.hidden) continue;
    const int r = listGrid->rowCount();
    listGrid->insertRow(r);
    auto* code0 = new QTableWidgetItem(ToQString(g.barcode));
    code0->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(g.goods_id));
    listGrid->setItem(r, 0, code0);
    listGrid->setItem(r, 1, new QTableWidgetItem(ToQString(g.name)));
    listGrid->setItem(r, 2, new QTableWidgetItem(QStringLiteral("￥") + ToQString(g.price.text2())));
  }
  listGrid->show();
  listGrid->setFocus();
  listGrid->selectRow(0);
}

// Reads the goods of the barcode box again and takes the one whose id is stored on the chosen grid
// row. If that id is no longer among them, nothing happens.
void TrefundForm::listGridDblClick() {
  const int r = listGrid->currentRow();
  if (r < 0) return;
  const qlonglong id = listGrid->item(r, 0)->data(Qt::UserRole).toLongLong();
  for (const CodeGoods& g : GoodsForCode(conn_, barcodeinputEdit->text().trimmed().toStdString()))
    if (g.goods_id == id) {
      listGrid->hide();
      takeGoods(g);
      return;
    }
}

// Runs only once a goods is taken. Quantity 2.5 at 3.20 gives 8.00, and a quantity that is not a
// number counts as 1.
void TrefundForm::goodsNumEditExit() {
  if (gidEdit->text().isEmpty()) return;
  // Quantity x unit price: leaving the box again gives the same amount.
  goodstotalEdit->setText(ToQString(CodeAmount(goodsNumEdit->text(), unitPrice_).text2()));
}

// Needs a code and a taken goods, and a quantity above 0 and within kMaxLineQuantity. CodeRow then
// rereads the goods and returns the row already ticked, so recompute counts it straight away.
void TrefundForm::goodsOkBtnClick() {
  if (barcodeinputEdit->text().trimmed().isEmpty() || gidEdit->text().isEmpty()) {
    ListView->setFocus();
    return;
  }
  const std::optional<double> q = ParseDecimal(goodsNumEdit->text().trimmed().toStdString());
  if (!q || *q <= 0 || *q > kMaxLineQuantity) {
    ui::ShowInfoBox(q && *q > kMaxLineQuantity ? QString::fromUtf8(kQuantityTooLarge) : kQuantityInvalid);
    goodsNumEdit->setFocus();
    return;
  }
  std::optional<RefundRow> row = CodeRow(conn_, gidEdit->text().toLongLong(), goodsNumEdit->text());
  if (!row) {
    ui::ShowInfoBox(kNoSuchGoods);
    return;
  }
  // The amount box may have been changed by hand: it is what is refunded.
  const Money typed = ParseMoneyValue(goodstotalEdit->text().toStdString());
  // Quantity 2 at 3.20 makes CodeRow's amount 6.40. A typed 6.00 replaces it, while the commission
  // CodeRow derived from 6.40 stays.
  if (typed != row->amount()) row->row.amount = typed.text2();
  addRow(std::move(*row));
  // Clearing gidEdit means the next code is looked up afresh.
  for (QLineEdit* e : {barcodeinputEdit, goodsNumEdit, goodstotalEdit, gidEdit, guigeEdit, unitEdit})
    e->clear();
  goodsOkBtn->setEnabled(false);
  ListView->setCurrentItem(ListView->topLevelItem(static_cast<int>(rows_.size()) - 1));
  recompute();
  barcodeinputEdit->setFocus();
}

// Bound to the Right key. showRow writes the new tick under filling_, so recompute is called here
// directly.
void TrefundForm::toggleSelected() {
  const int i = selectedRow();
  if (i < 0) return;
  rows_[i].ticked = !rows_[i].ticked;
  showRow(i);
  recompute();
}

// The row and its item go at the same index to keep the two aligned. takeTopLevelItem hands the
// item back to the caller, hence the delete.
void TrefundForm::deleteSelected() {
  const int i = selectedRow();
  if (i < 0) return;
  rows_.erase(rows_.begin() + i);
  delete ListView->takeTopLevelItem(i);
  recompute();
}

// Enter on the list moves on to OK when something is ticked, and otherwise asks for goods to be
// chosen.
void TrefundForm::ListViewEnter() {
  if (OKbtn->isEnabled()) {
    OKbtn->setFocus();
    return;
  }
  ui::ShowInfoBox(kChooseGoods);
}

// editRow_ records which row Edit1 belongs to, because the current row may change before Edit1
// loses focus.
void TrefundForm::ListViewClick(int row) {
  if (row >= 0 && row < ListView->topLevelItemCount()) ListView->setCurrentItem(ListView->topLevelItem(row));
  const int i = selectedRow();
  if (i < 0) return;
  editRow_ = i;
  const QRect cell = ListView->visualRect(ListView->model()->index(i, kQuantity));
  Edit1->setGeometry(cell);
  Edit1->setText(ToQString(rows_[i].row.quantity));
  Edit1->show();
  Edit1->setFocus();
  Edit1->selectAll();
}

// editRow_ is cleared before anything else. A second focus-out, such as one caused by the hide or
// the message box, therefore has no row to apply.
void TrefundForm::Edit1Exit() {
  if (!Edit1->isVisible()) return;
  const int i = editRow_ >= 0 && editRow_ < static_cast<int>(rows_.size()) ? editRow_ : -1;
  editRow_ = -1;
  if (i < 0) {
    Edit1->hide();
    return;
  }
  // A receipt row is limited to what can still come back, and its amount and commission are
  // re-shared. A code row's amount follows its unit price. A refused quantity leaves the row as it
  // was.
  const std::optional<QString> refused = SetReceiptRowQuantity(rows_[i], Edit1->text());
  if (refused) {
    Edit1->hide();
    ui::ShowInfoBox(*refused);
    ListView->setFocus();
    return;
  }
  Edit1->hide();
  showRow(i);
  ListView->setFocus();
  recompute();
}

// Only warns and returns focus when the typed refund differs from the ticked rows' total. tuiHuo
// never reads moneyEdit.
void TrefundForm::moneyEditExit() {
  Money ticked;
  for (const RefundRow& r : rows_)
    if (r.ticked) ticked += r.amount();
  if (ParseMoneyValue(moneyEdit->text().toStdString()) != ticked) {
    ui::ShowInfoBox(kRefundMismatch);
    moneyEdit->setFocus();
  }
}

// Collects the ticked rows in list order as return lines. Card and salesperson come from the boxes
// as they now read, while sales_id and kafu come from the last receipt lookup.
void TrefundForm::tuiHuo() {
  result_ = RefundResult{};
  for (const RefundRow& r : rows_)
    if (r.ticked) result_.lines.push_back(ReturnLineOf(r));
  result_.card_id = cardNoEdit->text().trimmed();
  result_.sales_no = salesNoEdit->text().trimmed();
  result_.sales_id = sales_id;
  result_.kafu = Money::FromDouble(kafu);
}

// With an empty list, OK cancels instead of accepting.
void TrefundForm::OKbtnClick() {
  if (rows_.empty()) {
    reject();
    return;
  }
  tuiHuo();
  accept();
}

// Escape closes the dialog as cancelled, and every other key goes to QDialog.
void TrefundForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// A focus-out runs the matching exit handler and returns false, so the widget still loses focus
// normally. moneyEdit skips the check when focus leaves for a popup, such as its context menu.
bool TrefundForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    if (o == barcodeinputEdit) ui::Guarded([this] { barcodeinputEditExit(); });
    if (o == goodsNumEdit) ui::Guarded([this] { goodsNumEditExit(); });
    if (o == Edit1) ui::Guarded([this] { Edit1Exit(); });
    if (o == listGrid) listGrid->hide();
    if (o == moneyEdit && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
      ui::Guarded([this] { moneyEditExit(); });
    return false;
  }
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  const int key = static_cast<QKeyEvent*>(e)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The comma form runs the action, then returns true to consume the key.
  if (o == liushuhaoEdit && enter) return ui::Guarded([this] { qryBtnClick(); }), true;
  if (o == liushuhaoEdit && key == Qt::Key_Right) return pages->setCurrentIndex(1), true;
  if ((o == barcodeinputEdit || o == guigeEdit || o == unitEdit) && key == Qt::Key_Left)
    return pages->setCurrentIndex(0), true;
  // Once a goods is taken, any key that types text into the barcode box clears the taken goods, so
  // leaving the box looks the code up again. Enter and Left are left out because they move on or
  // switch tabs.
  if (o == barcodeinputEdit && key != Qt::Key_Left && !enter && !gidEdit->text().isEmpty() &&
      !static_cast<QKeyEvent*>(e)->text().isEmpty()) {
    // A new code: the goods taken for the old one no longer stands.
    gidEdit->clear();
    goodsOkBtn->setEnabled(false);
  }
  // Enter moves to the next box instead of triggering a dialog button.
  if (enter && (o == barcodeinputEdit || o == guigeEdit || o == unitEdit || o == goodstotalEdit)) {
    focusNextChild();
    return true;
  }
  if (o == goodsNumEdit && enter) return goodstotalEdit->setFocus(), true;
  if (o == goodstotalEdit && enter) return goodsOkBtn->setFocus(), true;
  if (o == ListView) {
    if (key == Qt::Key_Right) return ui::Guarded([this] { toggleSelected(); }), true;
    if (key == Qt::Key_Delete) return ui::Guarded([this] { deleteSelected(); }), true;
    if (enter) return ui::Guarded([this] { ListViewEnter(); }), true;
  }
  // Moving focus to the list makes Edit1 lose focus, which runs Edit1Exit.
  if (o == Edit1 && enter) return ListView->setFocus(), true;
  if (o == listGrid && enter) return ui::Guarded([this] { listGridDblClick(); }), true;
  return QDialog::eventFilter(o, e);
}

// The dialog runs modally. Lines are returned only when it is accepted through OK, and cancelling
// with Escape or the close button gives nothing.
std::optional<RefundResult> RunRefundDialog(QWidget* parent, db::Connection& conn, const Sale& sale) {
  TrefundForm form(conn, sale, parent);
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  return form.result();
}

}  // namespace shop::till
