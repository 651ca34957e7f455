/*
 * A bar of eight tool buttons that moves the current row of a DataGrid and, with the default
 * actions on, inserts, deletes, posts and cancels through a SqlRowModel. kButtons fixes each
 * button's order, object name, hint and icon, and Slot maps a Button to its index there. setGrid
 * hooks the grid's current-row and model signals to refreshButtons, which enables each button from
 * the row count, the current row and the model's edit state. Each action button emits its signal
 * first and only then runs its default action.
 */
#include "common/ui/navigator.h"

#include <QHBoxLayout>
#include <QStyle>

#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {

namespace {

struct ButtonInfo {
  DataNavigator::Button which;
  const char* objectName;
  const char* hint;
  QStyle::StandardPixmap icon;
};

// The order here is the order on the bar and the index into buttons_; Slot finds a Button by
// scanning this table.
const ButtonInfo kButtons[8] = {
    {DataNavigator::First, "navFirst", "第一条记录", QStyle::SP_MediaSkipBackward},
    {DataNavigator::Prior, "navPrior", "上一条记录", QStyle::SP_MediaSeekBackward},
    {DataNavigator::Next, "navNext", "下一条记录", QStyle::SP_MediaSeekForward},
    {DataNavigator::Last, "navLast", "最后一条记录", QStyle::SP_MediaSkipForward},
    {DataNavigator::Insert, "navInsert", "新增", QStyle::SP_FileDialogNewFolder},
    {DataNavigator::Delete, "navDelete", "删除", QStyle::SP_TrashIcon},
    {DataNavigator::Post, "navPost", "保存", QStyle::SP_DialogSaveButton},
    {DataNavigator::Cancel, "navCancel", "取消", QStyle::SP_DialogCancelButton},
};

int Slot(DataNavigator::Button b) {
  for (int i = 0; i < 8; ++i)
    if (kButtons[i].which == b) return i;
  // -1 for a value not among the eight; button() turns it into null, while the other callers index
  // with the result directly and so pass only listed buttons.
  return -1;
}

}  // namespace

DataNavigator::DataNavigator(QWidget* parent)
    : QWidget(parent), deleteQuestion_(QStringLiteral("是否删除当前记录？")) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  for (int i = 0; i < 8; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(kButtons[i].objectName));
    b->setToolTip(QString::fromUtf8(kButtons[i].hint));
    b->setIcon(style()->standardIcon(kButtons[i].icon));
    b->setAutoRaise(true);
    lay->addWidget(b);
    buttons_[i] = b;
  }
  lay->addStretch();
  for (Button m : {First, Prior, Next, Last})
    connect(buttons_[Slot(m)], &QToolButton::clicked, this, [this, m] { move(m); });
  connect(buttons_[Slot(Insert)], &QToolButton::clicked, this, &DataNavigator::onInsert);
  connect(buttons_[Slot(Delete)], &QToolButton::clicked, this, &DataNavigator::onDelete);
  connect(buttons_[Slot(Post)], &QToolButton::clicked, this, &DataNavigator::onPost);
  connect(buttons_[Slot(Cancel)], &QToolButton::clicked, this, &DataNavigator::onCancel);
  // The bar starts with the Moves set shown until setVisibleButtons is called again.
  setVisibleButtons(Moves);
  refreshButtons();
}

QToolButton* DataNavigator::button(Button b) const {
  const int i = Slot(b);
  return i < 0 ? nullptr : buttons_[i];
}

void DataNavigator::setVisibleButtons(Buttons which) {
  for (int i = 0; i < 8; ++i) buttons_[i]->setVisible(which.testFlag(kButtons[i].which));
}

void DataNavigator::setGrid(DataGrid* grid) {
  // Dropping the old connections keeps a former grid or model from refreshing the buttons after
  // the switch.
  for (const auto& c : gridConnections_) disconnect(c);
  gridConnections_.clear();
  grid_ = grid;
  if (grid && grid->model()) {
    QAbstractItemModel* m = grid->model();
    auto r = [this] { refreshButtons(); };
    gridConnections_ << connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, r)
                     << connect(m, &QAbstractItemModel::modelReset, this, r)
                     << connect(m, &QAbstractItemModel::rowsInserted, this, r)
                     << connect(m, &QAbstractItemModel::rowsRemoved, this, r)
                     << connect(m, &QAbstractItemModel::layoutChanged, this, r);
    // Only a SqlRowModel has an edit state, so only it adds stateChanged.
    if (auto* sm = qobject_cast<SqlRowModel*>(m))
      gridConnections_ << connect(sm, &SqlRowModel::stateChanged, this, r);
  }
  refreshButtons();
}

void DataNavigator::refreshButtons() {
  const QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
  const int rows = m ? m->rowCount() : 0;
  const int row = grid_ ? grid_->currentRow() : -1;
  const auto* sm = qobject_cast<const SqlRowModel*>(m);
  // Any state other than Browse counts as editing; over any other model, editing stays false.
  const bool editing = sm && sm->state() != SqlRowModel::State::Browse;
  // For 5 rows with row 0 current, First and Prior are off and Next and Last are on; with no
  // current row (-1), all four are on.
  buttons_[Slot(First)]->setEnabled(rows > 0 && row != 0);
  buttons_[Slot(Prior)]->setEnabled(rows > 0 && row != 0);
  buttons_[Slot(Next)]->setEnabled(rows > 0 && row != rows - 1);
  buttons_[Slot(Last)]->setEnabled(rows > 0 && row != rows - 1);
  // Over a model that cannot write, the default actions have nothing to do.
  const bool canPost = !defaultActions_ || !sm || sm->canPost();
  const bool canRemove = !defaultActions_ || !sm || sm->canRemove();
  buttons_[Slot(Insert)]->setEnabled(m && !editing && canPost);
  buttons_[Slot(Delete)]->setEnabled(row >= 0 && canRemove);
  // Over a model that is not a SqlRowModel, Post and Cancel stay on, since there is no state to
  // tell them by.
  buttons_[Slot(Post)]->setEnabled(!sm || editing);
  buttons_[Slot(Cancel)]->setEnabled(!sm || editing);
}

void DataNavigator::move(Button b) {
  if (!grid_ || !grid_->model()) return;
  const int rows = grid_->model()->rowCount();
  if (rows == 0) return;
  const int row = grid_->currentRow();
  int to = 0;
  switch (b) {
    case First:
      to = 0;
      break;
    case Prior:
      to = std::max(0, row - 1);
      break;
    case Next:
      // With no current row, Next goes to row 0; Prior from -1 also gives max(0, -2) = 0.
      to = row < 0 ? 0 : std::min(rows - 1, row + 1);
      break;
    default:
      // Last.
      to = rows - 1;
      break;
  }
  grid_->selectRowAt(to);
  grid_->setFocus();
}

void DataNavigator::onInsert() {
  Q_EMIT insertClicked();
  // The signal goes out even when the default action is off or there is no grid.
  if (!defaultActions_ || !grid_) return;
  auto* m = qobject_cast<SqlRowModel*>(grid_->model());
  if (!m || !m->canPost()) return;
  // A pending edit is posted first, and when the post is refused nothing is inserted.
  if (m->state() != SqlRowModel::State::Browse && !PostShowingRefusal(*m)) return;
  // Anything insert or the selection throws is shown by the guard, and the click ends normally.
  Guarded([&] {
    const int row = m->insert();
    grid_->selectRowAt(row);
    grid_->setFocus();
  });
}

void DataNavigator::onDelete() {
  const int row = grid_ ? grid_->currentRow() : -1;
  if (row < 0) return;
  // The signal carries the row read before anything is removed.
  Q_EMIT deleteClicked(row);
  if (!defaultActions_) return;
  auto* m = qobject_cast<SqlRowModel*>(grid_->model());
  if (!m || !m->canRemove() || !AskYesNo(deleteQuestion_)) return;
  RemoveShowingRefusal(*m, row);
}

void DataNavigator::onPost() {
  Q_EMIT postClicked();
  if (!defaultActions_ || !grid_) return;
  if (auto* m = qobject_cast<SqlRowModel*>(grid_->model())) {
    // An open cell editor hands its text over first.
    grid_->setFocus();
    PostShowingRefusal(*m);
  }
}

void DataNavigator::onCancel() {
  Q_EMIT cancelClicked();
  if (!defaultActions_ || !grid_) return;
  // Cancel goes to the model directly, with no question asked.
  if (auto* m = qobject_cast<SqlRowModel*>(grid_->model())) m->cancel();
}

}  // namespace shop::ui
