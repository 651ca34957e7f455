/*
 * Builds and drives the till's sale panel: the sale list with its menu, the pick grid laid over
 * the list, and the code bar under them. Enter in the code box sends the trimmed code to the
 * engine's Scan. The outcome clears the box, shows a message, opens the pick grid, or adds the
 * goods through finishAdd, which may ask for a price and add again. Each change goes through the
 * engine first and then ShowSale, which redraws from parts_.sale. build must run before
 * connectParts, which connects to the widgets and actions that build made.
 */
#include "cashier/till/sale_panel.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/sale/goods_lookup.h"
#include "cashier/sale/price_dialog.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/pick_grid.h"
#include "cashier/till/sale_view.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/core/text/qt_text.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

namespace {

// Both the main Return key and the keypad Enter count.
bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Captions and widths of the visible sale columns; the other ten cells of a
// line are kept in hidden columns after them.
struct SaleColumnLook {
  const char* caption;
  int width;  // 0: takes the room that is left
  Qt::Alignment align;
};
// Entries are indexed by column number, so their order must follow the SaleColumn values that the
// rest of the panel uses.
const SaleColumnLook kSaleColumns[] = {
    {" 条码", 150, Qt::AlignLeft | Qt::AlignVCenter},
    {" 品名", 0, Qt::AlignLeft | Qt::AlignVCenter},
    {"单价", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"特价", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"折扣%", 60, Qt::AlignCenter},
    {"数量", 70, Qt::AlignCenter},
    {"金额", 110, Qt::AlignRight | Qt::AlignVCenter},
};
// Must equal the number of kSaleColumns entries, since buildList reads kSaleColumns only for
// columns below this bound and hides every column from here up to kSaleLineCells.
constexpr int kVisibleSaleColumns = 7;

QLabel* CodeBarLabel(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// An opts.priceDialog set before the panel is made is kept. The lambda installed here captures
// this, so it must not be called after the panel is gone.
SalePanel::SalePanel(TillParts& parts) : parts_(parts) {
  if (!parts_.opts.priceDialog) parts_.opts.priceDialog = [this](QWidget*) { return askPrice(); };
}

// The form is parented to the window. QPointer is null once the window has deleted it, so it is
// deleted here only while it still exists.
SalePanel::~SalePanel() {
  if (priceForm_) delete priceForm_.data();
}

QWidget* SalePanel::build(QWidget* parent) {
  auto* area = new QWidget(parent);
  auto* lay = new QVBoxLayout(area);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(6);
  // The stretch factor 1 gives all spare height to the list; the code bar keeps its own height.
  lay->addWidget(buildList(area), 1);
  lay->addWidget(buildCodeBar(area));
  // Runs after buildList because the menu's parent is ListView.
  buildListMenu();
  return area;
}

QWidget* SalePanel::buildList(QWidget* parent) {
  // The table has one column per line cell, though only seven show. The hidden ones keep the rest
  // of each line, such as the special flag the row delegate reads.
  ListView = new QTableWidget(0, kSaleLineCells, parent);
  ListView->setObjectName("ListView");
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setShowGrid(true);
  ListView->setWordWrap(false);
  ListView->setAlternatingRowColors(true);
  ListView->setIconSize(QSize(16, 16));
  ListView->verticalHeader()->hide();
  ListView->verticalHeader()->setDefaultSectionSize(30);
  ListView->horizontalHeader()->setSectionsClickable(false);
  ListView->horizontalHeader()->setHighlightSections(false);
  ListView->horizontalHeader()->setMinimumSectionSize(40);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView->setToolTip(QStringLiteral("选择商品请用 ↑↓键\r\n删除商品请用 Del 键\r\n单品打折请用 / 键  "));
  ListView->setItemDelegate(new SaleRowDelegate(ListView));
  // Columns at or past kVisibleSaleColumns are hidden and get no caption. A width of 0 makes the
  // column stretch over the room the fixed columns leave.
  for (int c = 0; c < kSaleLineCells; ++c) {
    if (c >= kVisibleSaleColumns) {
      ListView->setColumnHidden(c, true);
      continue;
    }
    const SaleColumnLook& col = kSaleColumns[c];
    auto* item = new QTableWidgetItem(QString::fromUtf8(col.caption));
    item->setTextAlignment(col.align);
    ListView->setHorizontalHeaderItem(c, item);
    if (col.width > 0) {
      ListView->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
      ListView->setColumnWidth(c, col.width);
    } else {
      ListView->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    }
  }

  // Shown over the sale list while a code matches several goods.
  listGrid = new QTableView(ListView);
  listGrid->setObjectName("listGrid");
  pickModel_ = new GoodsPickModel(listGrid);
  SetUpGoodsPickGrid(listGrid, pickModel_);
  listGrid->setGeometry(160, 34, 336, 200);
  listGrid->hide();
  return ListView;
}

QWidget* SalePanel::buildCodeBar(QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName("codeBar");
  auto* b = new QHBoxLayout(bar);
  b->setContentsMargins(10, 6, 10, 6);
  b->setSpacing(8);
  barcodeinputEdit = new QLineEdit(bar);
  barcodeinputEdit->setObjectName("barcodeinputEdit");
  barcodeinputEdit->setToolTip(QStringLiteral("可输入商品条码或货号"));
  barcodeinputEdit->setPlaceholderText(QStringLiteral("可输入商品条码或货号"));
  salesEdit = new QLineEdit(bar);
  salesEdit->setObjectName("salesEdit");
  salesEdit->setToolTip(QStringLiteral("请输入销售人员代码"));
  salesEdit->setPlaceholderText(QStringLiteral("请输入销售人员代码"));
  salesEdit->setMinimumWidth(90);
  salesEdit->setMaximumWidth(150);
  salesLbl = CodeBarLabel(QStringLiteral("N/A"), "salesLbl", bar);
  salesLbl->setMinimumWidth(60);
  goodscountLbl = CodeBarLabel(QStringLiteral("0"), "goodscountLbl", bar);
  goodscountLbl->setMinimumWidth(40);
  // A long count must not widen the window: the label keeps its room and
  // shows the whole number in its tip.
  goodscountLbl->setMaximumWidth(120);
  // Shows a zero number until showOrderNo replaces it.
  liushuiLbl = CodeBarLabel(QStringLiteral("小票流水号：00000000000"), "liushuiLbl", bar);
  b->addWidget(CodeBarLabel(QStringLiteral("商品条码:"), "payCaptionLbl", bar));
  b->addWidget(barcodeinputEdit, 1);
  b->addSpacing(10);
  b->addWidget(CodeBarLabel(QStringLiteral("销售导购:"), "captionLbl", bar));
  b->addWidget(salesEdit);
  b->addWidget(salesLbl);
  b->addSpacing(10);
  b->addWidget(CodeBarLabel(QStringLiteral("商品数量:"), "captionLbl", bar));
  b->addWidget(goodscountLbl);
  b->addSpacing(10);
  b->addWidget(liushuiLbl);
  return bar;
}

void SalePanel::buildListMenu() {
  PopupMenu1 = new QMenu(ListView);
  PopupMenu1->setObjectName("PopupMenu1");
  // The object names N1 to N3 are how connectParts finds these actions, so renaming one leaves its
  // menu item unconnected.
  for (auto [name, text] : {std::pair{"N1", "修改数量"}, {"N2", "修改折扣"}, {"N3", "删除此商品"}}) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
  }
}

void SalePanel::connectParts() {
  // Every menu action works on the selected line, so all are disabled while nothing is selected.
  ui::ConnectGuarded(ListView, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const bool selected = !ListView->selectedItems().isEmpty();
    for (QAction* a : PopupMenu1->actions()) a->setEnabled(selected);
    PopupMenu1->exec(ListView->viewport()->mapToGlobal(p));
  });
  ui::ConnectGuarded(ListView, &QTableWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
  ui::ConnectGuarded(ListView, &QTableWidget::cellDoubleClicked, this, [this] {
    // Only opens when the sale has a selected line, which listSelectionChanged keeps in step with
    // the list.
    if (parts_.sale.selected >= 0) OpenQuantityDialog();
  });
  ui::ConnectGuarded(listGrid, &QTableView::doubleClicked, this, [this] { listGridChoose(); });
  // findChild returns null for a name that is not found, so each name must match one given in
  // buildListMenu.
  auto action = [this](const char* name) { return PopupMenu1->findChild<QAction*>(QLatin1String(name)); };
  ui::ConnectGuarded(action("N1"), &QAction::triggered, this, [this] { OpenQuantityDialog(); });
  ui::ConnectGuarded(action("N2"), &QAction::triggered, this, [this] { OpenDiscountDialog(false); });
  ui::ConnectGuarded(action("N3"), &QAction::triggered, this, [this] { DeleteSelectedLine(); });
}

// These captions carry no star. The next ShowSale overwrites them with PriceCaptionsFor's captions
// for the sale's member state.
void SalePanel::setColumnCaptions(const QString& sign) {
  ListView->horizontalHeaderItem(kColPrice)->setText(QStringLiteral("单价") + sign);
  ListView->horizontalHeaderItem(kColPrice2)->setText(QStringLiteral("特价") + sign);
  ListView->horizontalHeaderItem(kColSubtotal)->setText(QStringLiteral("金额") + sign);
}

void SalePanel::setSalesBoxEnabled(bool enabled) { salesEdit->setEnabled(enabled); }
bool SalePanel::salesBoxEnabled() const { return salesEdit->isEnabled(); }

void SalePanel::focusCode() { barcodeinputEdit->setFocus(); }
void SalePanel::clearCode() { barcodeinputEdit->clear(); }
QString SalePanel::codeText() const { return barcodeinputEdit->text(); }

bool SalePanel::isPickGrid(const QObject* target) const { return target == listGrid; }

// Any widget other than these four maps to None.
InputPlace SalePanel::placeOf(const QObject* target) const {
  if (target == barcodeinputEdit) return InputPlace::Code;
  if (target == salesEdit) return InputPlace::Sales;
  if (target == ListView) return InputPlace::SaleList;
  if (target == listGrid) return InputPlace::GoodsGrid;
  return InputPlace::None;
}

void SalePanel::takeTypedText(const QString& text) {
  // The test is made before anything changes. With pickCode_ "123" and the box still "123", typing
  // "4" leaves "4". With the box edited to "12", typing "4" appends and gives "124".
  const bool replace = !pickCode_.isEmpty() && barcodeinputEdit->text() == pickCode_;
  barcodeinputEdit->setFocus();
  if (replace) {
    barcodeinputEdit->setText(text);
    return;
  }
  // Moving the cursor to the end without selecting makes the insert append, wherever the cursor
  // stood.
  barcodeinputEdit->end(false);
  barcodeinputEdit->insert(text);
}

void SalePanel::takeScanStart(const QString& digits, QLineEdit* from, const QString& held) {
  barcodeinputEdit->setFocus();
  barcodeinputEdit->setText(digits);
  // The run is kept until the next Enter splits it, or until ShowSale with focus resets it.
  movedRun_ = MovedRun{from, held, digits};
}

void SalePanel::splitMovedRun() {
  // exchange empties movedRun_, so each moved run is tried only once.
  const std::optional<MovedRun> run = std::exchange(movedRun_, std::nullopt);
  // Only while the code box still holds what came from the money box.
  if (!run || !run->box || !barcodeinputEdit->text().startsWith(run->digits)) return;
  const std::string code = barcodeinputEdit->text().trimmed().toStdString();
  // The helper is given a look-up that counts a code as found when the goods data has a match. Its
  // k is the split point, and 0 means no split.
  const std::size_t k = ScanStartInMovedRun(
      code, [this](const std::string& c) { return !LookupGoodsByCode(parts_.engine.data(), c).empty(); });
  // With no split point the whole text stays as the code.
  if (k == 0) return;
  // The digits before the scan were the cashier's amount: back into its box.
  run->box->setText(run->held + QString::fromStdString(code.substr(0, k)));
  barcodeinputEdit->setText(QString::fromStdString(code.substr(k)));
}

void SalePanel::leavePickGrid() {
  // The grid is hidden first, so the input rule is told only after its rows are gone.
  HidePickGrid();
  parts_.input->After(TillEvent::PickListLeft);
  if (barcodeinputEdit->hasFocus()) barcodeinputEdit->selectAll();
}

bool SalePanel::selectedLineValid() const {
  // Both bounds are checked: selected is -1 with no selection and can point past the end after
  // lines were removed.
  return parts_.sale.selected >= 0 && parts_.sale.selected < static_cast<int>(parts_.sale.lines.size());
}

// ---- keys and focus ----

bool SalePanel::ControlKeyPress(QObject* target, QKeyEvent* e) {
  if (target == barcodeinputEdit) {
    if (IsEnter(e)) {
      // The scan runs first, so a held card look-up happens only after the goods are on the sale.
      ui::Guarded([this] { barcodeinputEditKeyPress(); });
      // The scan has ended: a pushed card number held back for it is looked up now.
      ui::Guarded([this] { parts_.memberPanel->runHeldLookup(); });
      return true;
    }
    // A code never starts with a blank.
    return e->key() == Qt::Key_Space && barcodeinputEdit->text().isEmpty();
  }
  // A blank typed into a code box that already has text is not taken here and goes into the box.
  if (target == salesEdit && IsEnter(e)) {
    ui::Guarded([this] { salesEditKeyPress(); });
    return true;
  }
  if (target == listGrid && IsEnter(e)) {
    ui::Guarded([this] { listGridChoose(); });
    return true;
  }
  if (target == listGrid && e->key() == Qt::Key_Escape) {
    leavePickGrid();
    return true;
  }
  if (target == ListView && IsEnter(e)) {
    // Enter on the list moves on to payment.
    parts_.paymentPanel->focusCash();
    return true;
  }
  return false;
}

void SalePanel::focusMoved(QWidget* old, QWidget* now) {
  // Leaving the code box while the sale has lines moves entry to stage 2, as Enter in an empty
  // code box does.
  if (old == barcodeinputEdit && now != barcodeinputEdit && !parts_.sale.lines.empty())
    parts_.shell.EntryStage = 2;
  // When focus leaves a visible pick grid, the grid is hidden and its rows are dropped.
  if (old == listGrid && now != listGrid && listGrid->isVisible()) HidePickGrid();
}

// ---- the code box ----

void SalePanel::barcodeinputEditKeyPress() {
  // This must run before the text is read, because it may move leading digits back into the money
  // box and shorten the code.
  splitMovedRun();
  Sale& sale = parts_.sale;
  const QString code = barcodeinputEdit->text().trimmed();
  // An empty Enter does nothing on an empty sale. Otherwise it moves on to the salesperson box, or
  // straight to cash when only hot keys are used or that box is disabled.
  if (code.isEmpty()) {
    if (sale.lines.empty()) return;
    parts_.shell.EntryStage = 2;
    if (!parts_.terminal.onlyhotkey && salesEdit->isEnabled()) {
      salesEdit->setFocus();
    } else {
      parts_.paymentPanel->focusCash();
    }
    return;
  }
  parts_.shell.EntryStage = 1;
  parts_.paymentPanel->clearChange();
  parts_.paymentPanel->syncPayBoxes(sale);
  // The pay boxes were synced just above, so the engine sees the amounts as typed.
  const ScanOutcome out = parts_.engine.Scan(sale, code.toStdString(), TillParts::now());
  switch (out.code.kind) {
    case CodeResult::Kind::Nothing:
      barcodeinputEdit->clear();
      return;
    case CodeResult::Kind::NotFound:
      ShowInfoBox(ToQString(out.code.message));
      barcodeinputEdit->clear();
      return;
    // pickCode_ is set from the box text by showPickGrid.
    case CodeResult::Kind::Pick:
      // The code stays in the box until a row is chosen.
      showPickGrid(out.code.rows);
      return;
    case CodeResult::Kind::Add:
      finishAdd(out);
      return;
  }
}

void SalePanel::scanCode(const QString& code) {
  barcodeinputEdit->setText(code);
  barcodeinputEdit->setFocus();
  barcodeinputEditKeyPress();
}

void SalePanel::AddGoods(const GoodsRow& goods) {
  parts_.paymentPanel->syncPayBoxes(parts_.sale);
  finishAdd(parts_.engine.AddGoods(parts_.sale, goods, TillParts::now()));
}

void SalePanel::finishAdd(const ScanOutcome& out) {
  // A stock notice is shown before any price dialog.
  showStockNotice(out.notice);
  // The first row of the outcome is added again with the entered price, so a needsPrice outcome
  // must carry at least one row. On cancel only the code box is cleared.
  if (out.needsPrice) {
    const std::optional<PriceEntry> entry = parts_.opts.priceDialog(&parts_.window);
    if (!entry) {
      barcodeinputEdit->clear();
      return;
    }
    parts_.paymentPanel->syncPayBoxes(parts_.sale);
    const ScanOutcome priced =
        parts_.engine.AddGoods(parts_.sale, out.code.rows.front(), TillParts::now(), entry);
    ShowSale(priced.quantityText);
    return;
  }
  ShowSale(out.quantityText);
}

void SalePanel::showStockNotice(const StockNotice& notice) {
  if (!notice.status.empty()) parts_.window.setStatus1(ToQString(notice.status));
  if (!notice.warning.empty()) ShowInfoBox(ToQString(notice.warning));
}

std::optional<PriceEntry> SalePanel::askPrice() {
  // The form is made on first use with the window as parent and then reused.
  if (!priceForm_) priceForm_ = new TinputPriceForm(&parts_.window);
  return priceForm_->ask();
}

void SalePanel::ShowSale(const std::string& quantityText, bool focusCode) {
  const Sale& sale = parts_.sale;
  // The flag makes listSelectionChanged ignore the selection changes caused by the redraw, so they
  // do not overwrite sale.selected.
  showingSale_ = true;
  ShowSaleLines(ListView, sale);
  showingSale_ = false;

  // The captions are recomputed on every show, because the member state decides which price
  // carries the star.
  const PriceCaptions captions = PriceCaptionsFor(sale.ismember, parts_.currencySymbol());
  ListView->horizontalHeaderItem(kColPrice)->setText(captions.price);
  ListView->horizontalHeaderItem(kColPrice2)->setText(captions.price2);
  ListView->horizontalHeaderItem(kColSubtotal)->setText(captions.amount);
  goodscountLbl->setText(ToQString(quantityText));
  // The label is capped at 120 pixels, so the tip carries the whole count.
  goodscountLbl->setToolTip(goodscountLbl->text());
  parts_.paymentPanel->showTotals(sale);
  // Without focus, pickCode_ and the moved run survive as well as the code box text.
  if (!focusCode) return;
  pickCode_.clear();
  movedRun_.reset();
  barcodeinputEdit->clear();
  barcodeinputEdit->setFocus();
}

// ---- the pick grid ----

void SalePanel::showPickGrid(std::vector<GoodsRow> rows) {
  // The code is remembered so that takeTypedText can replace it with the next key.
  pickCode_ = barcodeinputEdit->text();
  pickModel_->setRows(std::move(rows), parts_.currencySymbol());
  FitGoodsPickGrid(listGrid);
  listGrid->show();
  listGrid->raise();
  listGrid->setFocus();
  // The first row is selected so that Enter can choose it at once.
  listGrid->selectRow(0);
}

void SalePanel::HidePickGrid() {
  listGrid->hide();
  // The rows are emptied so that a hidden grid cannot supply a stale choice.
  pickModel_->setRows({}, parts_.currencySymbol());
}

void SalePanel::listGridChoose() {
  // rowAt gives null for an index with no row, such as -1 when nothing is current.
  const GoodsRow* chosen = pickModel_->rowAt(listGrid->currentIndex().row());
  if (!chosen) return;
  // The id is copied before HidePickGrid empties the model that chosen points into.
  const int64_t id = chosen->goods_id;
  HidePickGrid();
  // Read again: the row may have changed (or been hidden) since the search.
  const std::optional<GoodsRow> goods = parts_.engine.data().GoodsById(id, false);
  if (!goods) {
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
    return;
  }
  AddGoods(*goods);
}

// ---- the sale list ----

void SalePanel::listSelectionChanged() {
  // Selection changes made by ShowSaleLines or SelectLine are ignored here.
  if (showingSale_) return;
  const QModelIndexList rows = ListView->selectionModel()->selectedRows();
  // Single selection allows at most one row; no row gives -1.
  parts_.sale.selected = rows.isEmpty() ? -1 : rows.front().row();
}

void SalePanel::SelectLine(int index) {
  // An index outside the lines is ignored, and the selection stays as it was.
  if (index < 0 || index >= static_cast<int>(parts_.sale.lines.size())) return;
  parts_.sale.selected = index;
  showingSale_ = true;
  ListView->selectRow(index);
  ListView->scrollToItem(ListView->item(index, kColBarcode));
  showingSale_ = false;
}

void SalePanel::DeleteSelectedLine() {
  if (!selectedLineValid()) return;
  Sale& sale = parts_.sale;
  parts_.paymentPanel->syncPayBoxes(sale);
  // The engine's Delete returns the count text for the code bar.
  ShowSale(parts_.engine.Delete(sale, sale.selected, TillParts::now()));
}

void SalePanel::OpenQuantityDialog() {
  if (!selectedLineValid()) return;
  Sale& sale = parts_.sale;
  const int index = sale.selected;
  // The index is read before the dialog, so the answer goes to the line that was selected when it
  // opened.
  const std::optional<QuantityCheck> answer =
      parts_.opts.quantityDialog(&parts_.window, QuantityInputFor(sale.lines[index]));
  // No answer means the dialog was cancelled: the code box is cleared and the sale stays
  // unchanged.
  if (!answer) {
    barcodeinputEdit->clear();
    return;
  }
  parts_.paymentPanel->syncPayBoxes(sale);
  ShowSale(parts_.engine.ChangeQuantity(sale, index, *answer, TillParts::now()));
}

void SalePanel::OpenDiscountDialog(bool wholeOrder) {
  // The whole-order path needs no selection, and index may then be -1; index is used only on the
  // line path.
  if (!wholeOrder && !selectedLineValid()) return;
  Sale& sale = parts_.sale;
  const int index = sale.selected;
  const TillSettings& s = parts_.settings.sale;
  const DiscountOpen open = wholeOrder ? OpenWholeOrderDiscount(sale, s) : OpenLineDiscount(sale, index, s);
  if (!open.ok) {
    // A refusal may come without a message, and then only the code box is cleared.
    if (!open.message.empty()) ShowInfoBox(ToQString(open.message));
    barcodeinputEdit->clear();
    return;
  }
  const std::optional<PayCheck> answer = parts_.opts.discountDialog(&parts_.window, open);
  // The code box is cleared whether the dialog was accepted or not.
  barcodeinputEdit->clear();
  if (!answer || !answer->ok) return;
  parts_.paymentPanel->syncPayBoxes(sale);
  if (wholeOrder) {
    parts_.engine.ApplyWholeOrderDiscount(sale, *answer, TillParts::now());
    // ApplyWholeOrderDiscount's result is not used, so the count is taken from the sale's totals.
    // Focus moves to cash only when nothing has been typed there.
    ShowSale(sale.totals.quantityText);
    if (parts_.paymentPanel->cashEmpty()) parts_.paymentPanel->focusCash();
  } else {
    ShowSale(parts_.engine.ApplyLineDiscount(sale, index, *answer, TillParts::now()));
  }
}

// ---- the salesperson ----

void SalePanel::setSalesPerson(const std::optional<SalesPerson>& p) {
  TillShellState& shell = parts_.shell;
  if (p) {
    // The id is narrowed to int, and -1 stands for no salesperson.
    shell.sales_id = static_cast<int>(p->sales_id);
    shell.sales_name = ToQString(p->sales_name);
    salesLbl->setText(shell.sales_name);
  } else {
    shell.sales_id = -1;
    shell.sales_name.clear();
    salesLbl->setText(QStringLiteral("N/A"));
  }
  // With no salesperson, the status shows the bare caption.
  parts_.salesStatus->setText(QStringLiteral("销售:") + shell.sales_name);
}

void SalePanel::clearSalesPerson() {
  setSalesPerson(std::nullopt);
  // setSalesPerson leaves the salesperson box alone, so its text is cleared here.
  salesEdit->clear();
}

void SalePanel::showOrderNo(const QString& orderNo) {
  liushuiLbl->setText(QStringLiteral("小票流水号：") + orderNo);
}

void SalePanel::salesEditKeyPress() {
  const QString text = salesEdit->text().trimmed();
  if (text.isEmpty()) {
    parts_.paymentPanel->focusCash();
    return;
  }
  const std::optional<SalesPerson> p = FindSalesPerson(parts_.dm.conn(), text.toStdString());
  // The salesperson look-up comes first, so text that is both a salesperson code and a scan-like
  // code selects the salesperson.
  if (!p && LooksScanned(text.toStdString())) {
    // Goods scanned where the salesperson's code was expected: onto the sale.
    salesEdit->clear();
    scanCode(text);
    return;
  }
  if (!p) {
    ShowInfoBox(ToQString(kNoSuchSalesPerson));
    // The box is cleared and focused only while it is enabled, but the salesperson is reset either
    // way.
    if (salesEdit->isEnabled()) {
      salesEdit->clear();
      salesEdit->setFocus();
    }
    setSalesPerson(std::nullopt);
    return;
  }
  setSalesPerson(p);
  parts_.paymentPanel->focusCash();
}

void SalePanel::OpenSalesDialog() {
  const std::optional<SalesPerson> p = parts_.opts.salesDialog(&parts_.window, parts_.dm.conn());
  setSalesPerson(p);
  // The box shows the chosen person's number as if it had been typed, or is emptied when the
  // dialog returns nothing.
  salesEdit->setText(p ? ToQString(p->sales_No) : QString());
  parts_.paymentPanel->focusCash();
}

}  // namespace shop::till
