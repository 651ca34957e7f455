/*
 * Builds the catalogue browse page. A class tree sits on the left, and on the right a stack holds
 * the goods grid on sheet 0 and the services grid on sheet 1, both backed by tables in dm. A click
 * on a tree node picks the sheet and sets that table's source from the node. The goods sheet also
 * remembers the node in goodsNode_ and goodsRoot_, so the stock filter and the refresh rebuild the
 * same source later. Buttons, menus and double clicks reach the handlers through ConnectGuarded.
 * The handlers open editors modally through main, delete rows by goods_id, clear stock or queue
 * labels, then refresh the table they touched.
 */
#include "backoffice/goods/goods_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "backoffice/goods/class_dialog.h"
#include "backoffice/goods/goods_columns.h"
#include "backoffice/goods/goods_edit_dialog.h"
#include "backoffice/goods/goods_entry_dialog.h"
#include "backoffice/goods/goods_query_page.h"
#include "backoffice/goods/service_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/shared/uploads.h"
#include "common/core/text/numbers.h"
#include "common/core/user_error.h"
#include "common/services/goods/goods_catalog.h"
#include "common/services/labels/label_queue.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/roles.h"

namespace shop::bo {

namespace {

// Page indices of goodsviewPage, matching the order in which the constructor adds the two sheets.
constexpr int kGoodsList = 0;
constexpr int kServicesList = 1;
// Items of kucunCbx. applyGoodsFilter treats index 1 as the low-stock filter, so the order of
// these two matters.
const QString kAllStock = QStringLiteral("所有库存");
const QString kLowStock = QStringLiteral("低库存");

// Stock at or below the threshold shows on red.
class LowStockDelegate : public QStyledItemDelegate {
 public:
  // Holds a pointer, not a value, so each repaint reads the threshold that applyGoodsFilter last
  // loaded into the page. The page is the delegate's parent, so threshold_ lives as long as the
  // delegate.
  LowStockDelegate(const double* threshold, QObject* parent)
      : QStyledItemDelegate(parent), threshold_(threshold) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Compares the raw cell value, not its shown text, with the threshold. Rows that IsLowStock
    // rejects keep the default background.
    if (IsLowStock(index.data(ui::RawRole), *threshold_)) option->backgroundBrush = QColor(255, 0, 0);
  }

 private:
  const double* threshold_;
};

QToolButton* ToolButton(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(64);
  return b;
}

// Both lists share this setup: several rows can be selected, row numbers show, the footer is
// hidden, and a custom context menu is wired in the constructor.
ui::DataGrid* ListGrid(const char* name, QAbstractItemModel* model, QWidget* parent) {
  auto* g = new ui::DataGrid(parent);
  g->setObjectName(name);
  g->setModel(model);
  g->setSelectionMode(QAbstractItemView::ExtendedSelection);
  g->setRowNumbersVisible(true);
  g->setFooterVisible(false);
  g->verticalHeader()->setDefaultSectionSize(22);
  g->setContextMenuPolicy(Qt::CustomContextMenu);
  return g;
}

// The add-class callback opens the class dialog. Its save callback refreshes the class table and,
// when a goods page exists in main, rebuilds that page's tree so the new class appears. The
// lambdas hold dm and main by reference, so the dialog must not outlive them.
std::unique_ptr<TaddGoodsForm> MakeAddGoodsForm(TDM& dm, PageHost& main, const QString& preset) {
  AddGoodsInput in{dm.state().IsFullAdmin, preset};
  auto addClass = [&dm, &main] {
    TclassFrm d(
        dm.conn(), {},
        [&dm, &main] {
          dm.g_classTbl.refreshIfOpen();
          // The page is found by object name. When no page with that name exists yet, as when the
          // ribbon opens the dialog, the tree rebuild is skipped.
          if (auto* page = qobject_cast<TGoodsPage*>(main.page(QStringLiteral("Goodsbrwsheet"))))
            page->BuildClassTree();
        },
        main.dialogParent());
    main.runModal(d);
  };
  return std::make_unique<TaddGoodsForm>(
      dm.conn(), in, dm.clock().nowLocal().date(), [&dm] { dm.goods1tbl.refreshIfOpen(); }, addClass,
      main.dialogParent());
}

// A save in the service dialog refreshes only goods2Tbl. The goods list and the query page are
// left alone.
std::unique_ptr<TSvrEditForm> MakeSvrEditForm(TDM& dm, PageHost& main, const SvrEditInput& in) {
  return std::make_unique<TSvrEditForm>(
      dm.conn(), in, dm.clock().nowLocal().date(), [&dm] { dm.goods2Tbl.refreshIfOpen(); },
      main.dialogParent());
}

}  // namespace

void RefreshGoodsViews(TDM& dm, PageHost& main) {
  dm.goods1tbl.refreshIfOpen();
  // The query is run again only while its page is the current one. Otherwise that page keeps its
  // old rows until the next search.
  if (main.currentPageName() == QLatin1String("goodsquerysheet"))
    if (auto* q = qobject_cast<TGoodsQueryPage*>(main.page(QStringLiteral("goodsquerysheet"))))
      q->goodsqryBtnClick();
}

TGoodsPage::TGoodsPage(TDM& dm, PageHost& main, QWidget* parent) : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("Goodsbrwsheet");
  // Column sets are fixed before the grids attach. goods_id is added as an extra field so the
  // handlers can read it by name from any row.
  dm_.goods1tbl.showColumns(GoodsColumns());
  dm_.goods2Tbl.showColumns(ServiceColumns());
  // The key the editors, deletes and labels go by.
  dm_.goods1tbl.setExtraFields({QStringLiteral("goods_id")});
  dm_.goods2Tbl.setExtraFields({QStringLiteral("goods_id")});

  // Left: the class tree and its menu.
  auto* left = new QWidget(this);
  classTreeView = new QTreeWidget(left);
  classTreeView->setObjectName("classTreeView");
  classTreeView->setHeaderHidden(true);
  classTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  leibiePopUp = new QMenu(this);
  leibiePopUp->setObjectName("leibiePopUp");
  addClassAct = leibiePopUp->addAction(QStringLiteral("增加类别"));
  editClassAct = leibiePopUp->addAction(QStringLiteral("编辑类别"));
  delClassAct = leibiePopUp->addAction(QStringLiteral("删除类别"));
  classSetBtn = ToolButton("classSetBtn", QStringLiteral("类别设置"), left);
  classSetBtn->setMenu(leibiePopUp);
  classSetBtn->setPopupMode(QToolButton::InstantPopup);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->addWidget(classSetBtn);
  lv->addWidget(classTreeView, 1);

  // Right: the two lists with their toolbars.
  goodsviewPage = new QStackedWidget(this);
  goodsviewPage->setObjectName("goodsviewPage");
  auto* sheet1 = new QWidget(goodsviewPage);
  sheet1->setObjectName("TabSheet1");
  kucunCbx = new QComboBox(sheet1);
  kucunCbx->setObjectName("kucunCbx");
  kucunCbx->addItems({kAllStock, kLowStock});
  goods1Popup = new QMenu(this);
  goods1Popup->setObjectName("goods1Popup");
  reflashAct = goods1Popup->addAction(QStringLiteral("刷新"));
  editAct = goods1Popup->addAction(QStringLiteral("编辑记录"));
  delAct = goods1Popup->addAction(QStringLiteral("删除记录"));
  printAct = goods1Popup->addAction(QStringLiteral("打印条码"));
  clearAct = goods1Popup->addAction(QStringLiteral("库存清零"));
  auto* moreBtn = ToolButton("moreBtn", QStringLiteral("更多操作"), sheet1);
  moreBtn->setMenu(goods1Popup);
  moreBtn->setPopupMode(QToolButton::InstantPopup);
  auto* goodsAddBtn = ToolButton("goodsAddBtn", QStringLiteral("增加"), sheet1);
  goodsDelBtn = ToolButton("goodsDelBtn", QStringLiteral("删除"), sheet1);
  goodsEditBtn = ToolButton("goodsEditBtn", QStringLiteral("编辑"), sheet1);
  auto* uploadBtn = ToolButton("uploadStockBtn", QStringLiteral("上报库存"), sheet1);
  goods1dbGrid = ListGrid("goods1dbGrid", &dm_.goods1tbl, sheet1);
  goods1dbGrid->setSortableColumns(GoodsSortableColumns());
  ui::ShowColumns(*goods1dbGrid, GoodsColumns());
  // Only the Amount column gets the red low-stock background.
  goods1dbGrid->setItemDelegateForColumn(static_cast<int>(GoodsCol::Amount),
                                         new LowStockDelegate(&threshold_, this));
  auto* bar1 = new QHBoxLayout;
  bar1->addWidget(kucunCbx);
  for (QToolButton* b : {moreBtn, goodsAddBtn, goodsDelBtn, goodsEditBtn, uploadBtn}) bar1->addWidget(b);
  bar1->addStretch();
  auto* v1 = new QVBoxLayout(sheet1);
  v1->setContentsMargins(0, 0, 0, 0);
  v1->addLayout(bar1);
  v1->addWidget(goods1dbGrid, 1);
  goodsviewPage->addWidget(sheet1);

  auto* sheet2 = new QWidget(goodsviewPage);
  sheet2->setObjectName("TabSheet2");
  auto* svrAddBtn = ToolButton("cxButton7", QStringLiteral("增加"), sheet2);
  auto* svrDelBtn = ToolButton("goods2DelBtn", QStringLiteral("删除"), sheet2);
  auto* svrEditBtn = ToolButton("svreditBtn", QStringLiteral("编辑"), sheet2);
  goods2Grid = ListGrid("goods2Grid", &dm_.goods2Tbl, sheet2);
  goods2Grid->setSortableColumns(ServiceSortableColumns());
  ui::ShowColumns(*goods2Grid, ServiceColumns());
  auto* goods2Popup = new QMenu(this);
  goods2Popup->setObjectName("goods2Popup");
  QAction* svrDelAct = goods2Popup->addAction(QStringLiteral("删除"));
  auto* bar2 = new QHBoxLayout;
  for (QToolButton* b : {svrAddBtn, svrDelBtn, svrEditBtn}) bar2->addWidget(b);
  bar2->addStretch();
  auto* v2 = new QVBoxLayout(sheet2);
  v2->setContentsMargins(0, 0, 0, 0);
  v2->addLayout(bar2);
  v2->addWidget(goods2Grid, 1);
  goodsviewPage->addWidget(sheet2);

  auto* split = new QSplitter(this);
  split->addWidget(left);
  split->addWidget(goodsviewPage);
  split->setStretchFactor(1, 1);
  split->setSizes({180, 800});
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(split);

  // Every signal below goes through ConnectGuarded with the page as receiver, so each handler runs
  // under the guard.
  auto on = [this](auto* sender, auto signal, auto fn) { ui::ConnectGuarded(sender, signal, this, fn); };
  on(classTreeView, &QTreeWidget::itemClicked, [this] { classTreeViewClick(); });
  // The enabled state of the edit and delete actions is updated before the menu pops up.
  // aboutToShow covers the same menu when classSetBtn opens it.
  on(classTreeView, &QWidget::customContextMenuRequested, [this](const QPoint& p) {
    leibiePopUpPopup();
    leibiePopUp->popup(classTreeView->viewport()->mapToGlobal(p));
  });
  on(leibiePopUp, &QMenu::aboutToShow, [this] { leibiePopUpPopup(); });
  on(addClassAct, &QAction::triggered, [this] { addClassClick(); });
  on(editClassAct, &QAction::triggered, [this] { editClassClick(); });
  on(delClassAct, &QAction::triggered, [this] { delClassClick(); });
  on(kucunCbx, &QComboBox::activated, [this] { kucunCbxSelect(); });
  on(reflashAct, &QAction::triggered, [this] { good1reflashClick(); });
  on(editAct, &QAction::triggered, [this] { goods1editClick(); });
  on(delAct, &QAction::triggered, [this] { goodsdelMenuClick(); });
  on(printAct, &QAction::triggered, [this] { printbarcodeClick(); });
  on(clearAct, &QAction::triggered, [this] { amountclearClick(); });
  on(goodsAddBtn, &QToolButton::clicked, [this] { addGoodsBtnClick(); });
  on(goodsDelBtn, &QToolButton::clicked, [this] { goodsdelMenuClick(); });
  on(goodsEditBtn, &QToolButton::clicked, [this] { goods1editClick(); });
  on(uploadBtn, &QToolButton::clicked, [this] { uploadStockClick(); });
  on(goods1dbGrid, &QAbstractItemView::doubleClicked, [this] { goods1editClick(); });
  on(goods1dbGrid, &QWidget::customContextMenuRequested,
     [this](const QPoint& p) { goods1Popup->popup(goods1dbGrid->viewport()->mapToGlobal(p)); });
  on(svrAddBtn, &QToolButton::clicked, [this] { cxButton7Click(); });
  on(svrDelBtn, &QToolButton::clicked, [this] { goods2DelBtnClick(); });
  on(svrDelAct, &QAction::triggered, [this] { goods2DelBtnClick(); });
  on(svrEditBtn, &QToolButton::clicked, [this] { svreditBtnClick(); });
  on(goods2Grid, &QAbstractItemView::doubleClicked, [this] { svreditBtnClick(); });
  on(goods2Grid, &QWidget::customContextMenuRequested,
     [goods2Popup, this](const QPoint& p) { goods2Popup->popup(goods2Grid->viewport()->mapToGlobal(p)); });

  // The services list is loaded once here with all services. pageActivated does not reload it;
  // only a click on a services node does.
  dm_.goods2Tbl.setSource(ServiceListSource({CatalogNode::Kind::AllServices, {}}));
  dm_.goods2Tbl.refresh();
}

// Each activation resets the page: the goods sheet, a freshly built tree with its first top item
// selected, the node and root both set to kAllGoodsNode, the stock filter back to all stock, and
// then TabSheet1Show loads the list.
void TGoodsPage::pageActivated() {
  ui::Guarded([&] {
    goodsviewPage->setCurrentIndex(kGoodsList);
    BuildClassTree();
    // BuildClassTree adds the goods root first, so item 0 is the all-goods node. The check guards
    // against an empty tree.
    if (QTreeWidgetItem* all = classTreeView->topLevelItemCount() ? classTreeView->topLevelItem(0) : nullptr)
      classTreeView->setCurrentItem(all);
    goodsNode_ = goodsRoot_ = kAllGoodsNode;
    kucunCbx->setCurrentIndex(0);
    TabSheet1Show();
  });
}

void TGoodsPage::TabSheet1Show() {
  // Without IsFullAdmin the cost column is hidden, and editing, deleting and clearing stock are
  // disabled. Refresh and label printing stay available.
  const bool full = dm_.state().IsFullAdmin;
  goods1dbGrid->setColumnHidden(static_cast<int>(GoodsCol::Costprice), !full);
  for (QAction* a : {editAct, delAct, clearAct}) a->setEnabled(full);
  goodsDelBtn->setEnabled(full);
  goodsEditBtn->setEnabled(full);
  applyGoodsFilter();
}

void TGoodsPage::applyGoodsFilter() {
  // The threshold is read again on every filter so the low-stock source and the red cells agree.
  // With index 1 and a threshold of 3, the source gets 3. With index 0 it gets nullopt, and all
  // stock of the node is listed.
  threshold_ = LowStockThreshold(dm_.conn());
  const CatalogNode node = NodeOf(goodsNode_, goodsRoot_);
  const bool low = kucunCbx->currentIndex() == 1;
  dm_.goods1tbl.setSource(GoodsListSource(node, low ? std::optional<double>(threshold_) : std::nullopt));
  dm_.goods1tbl.refresh();
}

// Rebuilds from scratch, so the current item is lost and callers must select one again, as
// pageActivated does. Each root lists its classes followed by a fixed unclassified node, so a root
// always has at least one child.
void TGoodsPage::BuildClassTree() {
  classTreeView->clear();
  const ClassTree tree = ReadClassTree(dm_.conn());
  auto root = [this](const QString& text) {
    auto* item = new QTreeWidgetItem(classTreeView, {text});
    item->setIcon(0, style()->standardIcon(text == kAllGoodsNode ? QStyle::SP_DirIcon
                                                                 : QStyle::SP_FileDialogDetailedView));
    return item;
  };
  QTreeWidgetItem* goods = root(kAllGoodsNode);
  QTreeWidgetItem* services = root(kAllServicesNode);
  for (const QString& c : tree.goodsClasses) new QTreeWidgetItem(goods, {c});
  new QTreeWidgetItem(goods, {kUnclassifiedGoodsNode});
  for (const QString& c : tree.serviceClasses) new QTreeWidgetItem(services, {c});
  new QTreeWidgetItem(services, {kUnclassifiedServicesNode});
  classTreeView->expandAll();
}

QString TGoodsPage::rootOf(const QTreeWidgetItem* item) const {
  while (item && item->parent()) item = item->parent();
  return item ? item->text(0) : QString();
}

QString TGoodsPage::selectedNode() const {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  return item ? item->text(0) : QString();
}

bool TGoodsPage::servicesShown() const { return goodsviewPage->currentIndex() == kServicesList; }

void TGoodsPage::classTreeViewClick() {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  if (!item) return;
  const QString root = rootOf(item);
  const CatalogNode node = NodeOf(item->text(0), root);
  // A service node returns before goodsNode_ is touched, so the goods sheet keeps its last node
  // for a later refresh. A goods node also puts the stock filter back to all.
  if (node.isServices()) {
    goodsviewPage->setCurrentIndex(kServicesList);
    dm_.goods2Tbl.setSource(ServiceListSource(node));
    dm_.goods2Tbl.refresh();
    return;
  }
  goodsviewPage->setCurrentIndex(kGoodsList);
  kucunCbx->setCurrentIndex(0);
  goodsNode_ = item->text(0);
  goodsRoot_ = root;
  applyGoodsFilter();
}

void TGoodsPage::kucunCbxSelect() { applyGoodsFilter(); }

// Returns the selected rows in ascending order. With no selection, the current row stands in, and
// with neither the result is empty.
std::vector<int> TGoodsPage::selectedRows(const ui::DataGrid* grid) const {
  std::vector<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  if (rows.empty() && grid->currentRow() >= 0) rows.push_back(grid->currentRow());
  return rows;
}

void TGoodsPage::addGoodsBtnClick() {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  const QString root = rootOf(item);
  const QString text = item ? item->text(0) : QString();
  // Under the services root the service dialog opens. It is preset with the node only when the
  // node is among ClassNames of type 1, so a root or an unclassified node gives no preset. Any
  // other case, including no item at all, opens the goods dialog, preset only with a type 0 class
  // name.
  if (item && root == kAllServicesNode) {
    const QStringList classes = ClassNames(dm_.conn(), 1);
    auto d = MakeSvrEditForm(dm_, main_, {0, false, classes.contains(text) ? text : QString()});
    main_.runModal(*d);
    return;
  }
  const QStringList classes = ClassNames(dm_.conn(), 0);
  auto d = MakeAddGoodsForm(dm_, main_, item && classes.contains(text) ? text : QString());
  main_.runModal(*d);
}

void TGoodsPage::cxButton7Click() {
  auto d = MakeSvrEditForm(dm_, main_, {});
  main_.runModal(*d);
}

void TGoodsPage::goods1editClick() {
  if (!dm_.state().IsFullAdmin) return;
  const int row = goods1dbGrid->currentRow();
  if (row < 0) return;
  // Reads goods_id through the extra field added in the constructor; the dialog's save refreshes
  // the goods list and the query page.
  const int64_t id = dm_.goods1tbl.fieldValue(row, "goods_id").toLongLong();
  TgoodsEditForm d(
      dm_.conn(), id, true, dm_.clock().nowLocal().date(), [this] { RefreshGoodsViews(dm_, main_); },
      main_.dialogParent());
  main_.runModal(d);
}

void TGoodsPage::svreditBtnClick() {
  if (!dm_.state().IsFullAdmin) return;
  const int row = goods2Grid->currentRow();
  if (row < 0) return;
  auto d = MakeSvrEditForm(dm_, main_, {dm_.goods2Tbl.fieldValue(row, "goods_id").toLongLong(), true, {}});
  main_.runModal(*d);
}

void TGoodsPage::goodsdelMenuClick() {
  if (!dm_.state().IsFullAdmin) return;
  const std::vector<int> rows = selectedRows(goods1dbGrid);
  if (rows.empty()) return;
  if (!ui::AskYesNo(QStringLiteral("是否确认删除选中数据？"))) return;
  std::vector<int64_t> ids;
  for (int r : rows) ids.push_back(dm_.goods1tbl.fieldValue(r, "goods_id").toLongLong());
  // A failed delete shows its message, but the table is refreshed anyway. The selection then moves
  // to the row above the first deleted one. For example, deleting rows 4 and 7 selects row 3, and
  // deleting row 0 stays at row 0.
  const DeleteResult d = DeleteCatalogRows(dm_.conn(), ids);
  if (!d.ok) ui::ShowWarningBox(d.message);
  dm_.goods1tbl.refresh();
  goods1dbGrid->selectRowAt(std::max(0, rows.front() - 1));
}

void TGoodsPage::goods2DelBtnClick() {
  const std::vector<int> rows = selectedRows(goods2Grid);
  if (rows.empty()) return;
  std::vector<int64_t> ids;
  for (int r : rows) {
    // One reserved name anywhere in the selection stops the whole delete before the question is
    // asked, so no row is removed.
    if (IsReservedName(dm_.goods2Tbl.fieldText(r, "name"))) {
      ui::ShowWarningBox(QStringLiteral("系统自带服务不能删除!"));
      return;
    }
    ids.push_back(dm_.goods2Tbl.fieldValue(r, "goods_id").toLongLong());
  }
  if (!ui::AskYesNo(QStringLiteral("是否确认删除选中数据？"))) return;
  const DeleteResult d = DeleteCatalogRows(dm_.conn(), ids);
  if (!d.ok) ui::ShowWarningBox(d.message);
  dm_.goods2Tbl.refresh();
}

void TGoodsPage::good1reflashClick() {
  // The table is closed first, then the remembered node is applied again with a freshly read
  // threshold.
  dm_.goods1tbl.close();
  applyGoodsFilter();
}

void TGoodsPage::amountclearClick() {
  if (!dm_.state().IsFullAdmin) return;
  if (!ui::AskYesNo(QStringLiteral("库存清零功能将把所有库存清零，此操作不可恢复，确认要进行此操作吗？")))
    return;
  // The wait cursor lasts until the handler returns, so it covers both the clear and the refresh.
  WaitCursor wait;
  ClearAllStock(dm_.conn());
  dm_.goods1tbl.refresh();
}

void TGoodsPage::printbarcodeClick() {
  const std::vector<int> rows = selectedRows(goods1dbGrid);
  if (rows.empty()) return;
  std::vector<GoodsLabelRequest> goods;
  for (int r : rows)
    goods.push_back({dm_.goods1tbl.fieldText(r, "barcode"), dm_.goods1tbl.fieldText(r, "name"),
                     dm_.goods1tbl.fieldValue(r, "price").toDouble(),
                     dm_.goods1tbl.fieldValue(r, "amount").toDouble()});
  bool cancelled = false;
  // The prompt opens with the proposed count filled in. Cancelling returns an empty optional and
  // sets cancelled, so the success message is not shown.
  const QueueFromGoodsResult q = QueueLabelsForGoods(dm_.conn(), goods, [&](int64_t proposed) {
    std::optional<QString> typed =
        ui::InputText(QStringLiteral("加入到待打印条码中 "), QStringLiteral("请输入打印条数：            "),
                      QString::number(proposed));
    cancelled = !typed;
    return typed;
  });
  if (!q.ok) {
    ui::ShowWarningBox(q.message);
    return;
  }
  if (!cancelled) ui::ShowInfoBox(QStringLiteral("已添加到待打印条码中，请在“条码打印”中打印出来"));
}

void TGoodsPage::leibiePopUpPopup() {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  // Roots always carry the unclassified child, so only class nodes and unclassified nodes can
  // count as leaves here.
  const bool leaf = item && item->childCount() == 0;
  editClassAct->setEnabled(leaf);
  delClassAct->setEnabled(leaf);
}

void TGoodsPage::openClassDialog(bool edit) {
  ClassFormInput in;
  if (edit) {
    // The class is looked up by the node's text. A text that FindClass does not match shows the
    // same hint as having no selection.
    const std::optional<ClassRecord> c = FindClass(dm_.conn(), selectedNode());
    if (!c) {
      ui::ShowInfoBox(QStringLiteral("请先选择要编辑的类别"));
      return;
    }
    in = {QStringLiteral("编辑类别"),
          true,
          c->classId,
          c->name,
          QString::fromStdString(NumberText(c->addRate)),
          c->cType};
  }
  // Add mode passes a default ClassFormInput. On save, the class table is refreshed and the tree
  // is rebuilt, which drops the current selection.
  TclassFrm d(
      dm_.conn(), in,
      [this] {
        dm_.g_classTbl.refresh();
        BuildClassTree();
      },
      main_.dialogParent());
  main_.runModal(d);
}

void TGoodsPage::addClassClick() { openClassDialog(false); }

void TGoodsPage::editClassClick() {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  if (!item) {
    ui::ShowInfoBox(QStringLiteral("请先选择要编辑的类别"));
    return;
  }
  // Parent nodes are ignored without a message; leibiePopUpPopup normally keeps this action
  // disabled for them.
  if (item->childCount() > 0) return;
  openClassDialog(true);
}

void TGoodsPage::delClassClick() {
  const QTreeWidgetItem* item = classTreeView->currentItem();
  if (!item) {
    ui::ShowInfoBox(QStringLiteral("请先选择要删除的类别"));
    return;
  }
  if (item->childCount() > 0) return;
  const QString name = item->text(0);
  if (!ui::AskYesNo(QStringLiteral("确认要删除类别：") + name + QStringLiteral("吗？"))) return;
  // A result of 0 from DeleteClass shows kRowGoneText. The table and the tree are rebuilt in
  // either case.
  if (DeleteClass(dm_.conn(), name) == 0) ui::ShowWarningBox(QString::fromUtf8(kRowGoneText));
  dm_.g_classTbl.refresh();
  BuildClassTree();
}

void TGoodsPage::uploadStockClick() { RunStockUpload(dm_, this); }

QWidget* CreateGoodsPage(PageContext& ctx, QWidget* parent) {
  return new TGoodsPage(ctx.dm, ctx.main, parent);
}

QDialog* CreateAddGoodsDialog(PageContext& ctx, QWidget*) {
  // release hands ownership of the dialog to the caller, and the dialog holds references to dm and
  // main.
  return MakeAddGoodsForm(ctx.dm, ctx.main, {}).release();
}

QDialog* CreateSvrEditDialog(PageContext& ctx, QWidget*) {
  return MakeSvrEditForm(ctx.dm, ctx.main, {}).release();
}

}  // namespace shop::bo
