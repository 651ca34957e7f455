/*
 * Lists a folder's held sales newest first in a single-selection list and turns the list's keys
 * into the window's own actions. FormCreate fills the rows from the index and selects the top one.
 * The event filter passes Escape, the arrows and Enter from the list to keyPressEvent, which
 * either moves the selection or recalls. A recall hands the row's hold number to the callback and
 * closes only when it returns true. A delete removes the entry through DeleteHeldSale first and
 * drops the row only once that succeeded.
 */
#include "cashier/held/held_orders_dialog.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cashier/held/held_orders.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

TguadanForm::TguadanForm(const QString& folder, std::function<bool(const QString&)> recall, QWidget* parent)
    : QDialog(parent), folder_(folder), recall_(std::move(recall)) {
  setObjectName("TguadanForm");
  setWindowTitle(QStringLiteral("取单"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  gdListView = new QTreeWidget(this);
  gdListView->setObjectName("gdListView");
  gdListView->setRootIsDecorated(false);
  gdListView->setSelectionMode(QAbstractItemView::SingleSelection);
  gdListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  gdListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gdListView->setContextMenuPolicy(Qt::CustomContextMenu);
  const QStringList captions{QStringLiteral("流水号"), QStringLiteral("日期"), QStringLiteral("金额"),
                             QStringLiteral("收银员"), QStringLiteral("销售"), QStringLiteral("会员卡")};
  gdListView->setHeaderLabels(captions);
  // There is one width per caption, so the loop bound of 6 must match both lists.
  const int widths[] = {100, 150, 80, 70, 70, 110};
  for (int i = 0; i < 6; ++i) gdListView->setColumnWidth(i, widths[i]);
  gdListView->header()->setStretchLastSection(true);
  // The window sees the list's keys first.
  gdListView->installEventFilter(this);

  popup = new QMenu(this);
  QAction* del = popup->addAction(QStringLiteral("删除"));
  del->setObjectName("delete");
  ui::ConnectGuarded(del, &QAction::triggered, this, [this] { deleteClick(); });
  connect(gdListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popup->popup(gdListView->viewport()->mapToGlobal(p)); });
  ui::ConnectGuarded(gdListView, &QTreeWidget::itemDoubleClicked, this, [this] { recallSelected(); });

  statusBar = new QStatusBar(this);
  statusBar->setSizeGripEnabled(false);
  for (const QString& hint : {QStringLiteral("按ESC退出"), QStringLiteral("按箭头键↑↓选择条目"),
                              QStringLiteral("按回车键确定选择")})
    statusBar->addWidget(new QLabel(hint, statusBar), 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(gdListView);
  layout->addWidget(statusBar);
  resize(600, 320);
  FormCreate();
}

void TguadanForm::FormCreate() {
  gdListView->clear();
  // An index that does not read shows what it could; holding reports it.
  const HeldIndex index = ReadHeldIndex(folder_);
  // The index keeps holding order, so walking it backwards puts the newest hold in row 0.
  for (auto it = index.items.rbegin(); it != index.items.rend(); ++it) {
    auto* row = new QTreeWidgetItem(gdListView);
    row->setText(0, it->no);
    row->setText(1, it->date);
    row->setText(2, QStringLiteral("￥") + it->sum);
    row->setText(3, it->by);
    row->setText(4, it->sales_id == -1 ? QString() : QString::number(it->sales_id));
    row->setText(5, it->card_id);
  }
  selectRow(0);
}

void TguadanForm::selectRow(int row) {
  const int n = gdListView->topLevelItemCount();
  if (n == 0) return;
  // Clamping keeps Up on the first row and Down on the last row in place. With 3 rows and row 2
  // current, Down asks for 3 and gets 2; with no current item (-1), Up asks for -2 and selects row
  // 0.
  row = std::clamp(row, 0, n - 1);
  gdListView->setCurrentItem(gdListView->topLevelItem(row));
}

QString TguadanForm::selectedNo() const {
  const QTreeWidgetItem* item = gdListView->currentItem();
  return item ? item->text(0) : QString();
}

void TguadanForm::showEvent(QShowEvent* e) {
  if (QWidget* p = parentWidget()) {
    const QRect g = p->frameGeometry();
    // Centres the window across the parent and places it 150 pixels below the parent's top edge.
    move(g.left() + (g.width() - frameGeometry().width()) / 2, g.top() + 150);
  }
  QDialog::showEvent(e);
  // The list gets the focus so that its keys reach the event filter straight away.
  gdListView->setFocus();
}

void TguadanForm::keyPressEvent(QKeyEvent* e) {
  const int current = gdListView->indexOfTopLevelItem(gdListView->currentItem());
  switch (e->key()) {
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Up:
      selectRow(current - 1);
      return;
    case Qt::Key_Down:
      selectRow(current + 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ui::Guarded([this] { recallSelected(); });
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

bool TguadanForm::eventFilter(QObject* o, QEvent* e) {
  // These keys are taken before the tree sees them and consumed by returning true, so only
  // keyPressEvent acts on them.
  if (o == gdListView && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
      case Qt::Key_Escape:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        keyPressEvent(k);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TguadanForm::recallSelected() {
  const QString no = selectedNo();
  // An empty list has nothing to take back, so Enter only closes.
  if (no.isEmpty()) {
    accept();
    return;
  }
  // Without a callback, or when it returns false, the window stays open with the same row
  // selected.
  if (recall_ && recall_(no)) accept();
}

void TguadanForm::deleteClick() {
  QTreeWidgetItem* item = gdListView->currentItem();
  if (!item) return;
  QString message;
  if (!DeleteHeldSale(folder_, item->text(0), &message)) {
    ui::ShowWarningBox(message);
    return;
  }
  // The position is read before the row is deleted. Selecting it again picks the row that moved
  // up, or else the new last row: deleting row 2 of 3 leaves 2 rows and selects row 1.
  const int row = gdListView->indexOfTopLevelItem(item);
  delete item;
  selectRow(row);
}

}  // namespace shop::till
