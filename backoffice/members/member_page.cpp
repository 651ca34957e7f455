/*
 * Shows dm_.memberTbl in two tabs over one model: memberGrid reads it directly, and DBGridEh2
 * reads it through a proxy that only renames the balance title. Because the grids share the model,
 * a grid row index is a memberTbl row. The filter set by a tab switch, or by a search, changes
 * what both grids show. The navigator follows the visible grid. The card editor and the recharge
 * dialog are built on demand and run modally through PageHost, and the list is refreshed only
 * after the editor has saved.
 */
#include "backoffice/members/member_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "backoffice/members/member_columns.h"
#include "backoffice/members/member_edit_dialog.h"
#include "backoffice/members/member_history_dialog.h"
#include "backoffice/members/recharge_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/shared/uploads.h"
#include "common/core/db/read_transaction.h"
#include "common/services/members/members.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/navigator.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

constexpr int kOrdinaryTab = 0;
constexpr int kCountTab = 1;

// The enum value serves as memberTbl's logical column; LayColumns and the status-title handler
// both rely on this.
int Index(MemberCol c) { return static_cast<int>(c); }

// The count-card grid shows the same rows under a title of its own for the balance.
class CountCardCaptions : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Only the horizontal display title of the Balance column changes; rows, data and every other
  // title pass through unchanged.
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section == Index(MemberCol::Balance))
      return QStringLiteral("金额");
    return QIdentityProxyModel::headerData(section, o, role);
  }
};

// Shows only the columns given, in their order. fit: the columns share the
// grid's width (few of them), else they keep their widths.
void LayColumns(ui::DataGrid& grid, const std::vector<MemberCol>& shown,
                const std::vector<MemberCol>& sortable, bool fit) {
  // Every column is first shown by the column table and then hidden, so only the listed ones
  // reappear.
  ui::ShowColumns(grid, MemberColumns());
  const int n = static_cast<int>(MemberColumns().size());
  for (int c = 0; c < n; ++c) grid.setColumnHidden(c, true);
  QHeaderView* h = grid.horizontalHeader();
  for (size_t i = 0; i < shown.size(); ++i) {
    const int logical = Index(shown[i]);
    grid.setColumnHidden(logical, false);
    // Each shown column moves in turn to visual slot i. For shown {C, A}, C goes to 0, then A to
    // 1, and the hidden columns follow after.
    h->moveSection(h->visualIndex(logical), static_cast<int>(i));
  }
  QList<int> sorts;
  for (MemberCol c : sortable) sorts << Index(c);
  grid.setSortableColumns(sorts);
  grid.setRowNumbersVisible(true);
  // A fitted grid returns before the width handler is connected, so its columns always stretch and
  // never get the table widths back.
  if (fit) {
    h->setSectionResizeMode(QHeaderView::Stretch);
    return;
  }
  h->setSectionResizeMode(QHeaderView::Interactive);
  h->setStretchLastSection(true);
  // A reopened dataset resets the header's sizes; the column table's widths come back.
  auto widths = [&grid] {
    for (const auto& col : MemberColumns())
      if (col.width > 0) grid.setColumnWidth(Index(col.id), col.width);
  };
  // Queued, so the widths are applied after the reset has been fully handled rather than in the
  // middle of it; a column whose width is 0 or less keeps the header's size.
  QObject::connect(grid.model(), &QAbstractItemModel::modelReset, &grid, widths, Qt::QueuedConnection);
}

}  // namespace

TmemberPage::TmemberPage(TDM& dm, PageHost& main, QWidget* parent) : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("memberSheet");
  dm_.memberTbl.showColumns(MemberColumns());
  dm_.memberTbl.setWriters(&PostMember, &DeleteMember);
  dm_.memberTbl.setFilter(TabFilter(MemberTab::Ordinary).where);

  memberGrid = MakeGrid("memberGrid", &dm_.memberTbl, this);
  LayColumns(*memberGrid, MemberGridColumns(), MemberGridSortable(), false);
  // The proxy holds the same rows as memberGrid, so a filter change made for either tab changes
  // both grids.
  auto* proxy = new CountCardCaptions(this);
  proxy->setSourceModel(&dm_.memberTbl);
  DBGridEh2 = MakeGrid("DBGridEh2", proxy, this);
  LayColumns(*DBGridEh2, CountGridColumns(), CountGridSortable(), true);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("memberTabs");
  tabs_->addTab(memberGrid, QStringLiteral("会员浏览"));
  tabs_->addTab(DBGridEh2, QStringLiteral("计次卡"));

  memqryEdit = new QLineEdit(this);
  memqryEdit->setObjectName("memqryEdit");
  memqryEdit->setPlaceholderText(QStringLiteral("卡号/姓名/电话"));
  memqryEdit->setMaximumWidth(200);
  memberNav = new ui::DataNavigator(this);
  memberNav->setObjectName("memberNav");
  memberNav->setVisibleButtons(ui::DataNavigator::First | ui::DataNavigator::Last |
                               ui::DataNavigator::Delete | ui::DataNavigator::Post);
  memberNav->button(ui::DataNavigator::First)->setToolTip(QStringLiteral("第一条记录"));
  memberNav->button(ui::DataNavigator::Last)->setToolTip(QStringLiteral("最后一条记录"));
  memberNav->button(ui::DataNavigator::Delete)->setToolTip(QStringLiteral("删除"));
  memberNav->button(ui::DataNavigator::Post)->setToolTip(QStringLiteral("保存"));
  // The navigator starts on memberGrid to match the first tab; showTab moves it afterwards.
  memberNav->setGrid(memberGrid);
  auto* refresh = MakeButton("memrefreshBtn", QStringLiteral("刷新"), this);
  auto* find = MakeButton("memqryBtn", QStringLiteral("查找"), this);
  find->setToolTip(QStringLiteral("可根据卡号/姓名/电话搜索会员"));
  auto* recharge = MakeButton("rechargeBtn", QStringLiteral("充值"), this);
  auto* history = MakeButton("memviewBtn", QStringLiteral("消费记录"), this);
  auto* upload = MakeButton("upMemberBtn", QStringLiteral("会员同步到云端"), this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("会员查找："), this));
  bar->addWidget(memqryEdit);
  bar->addWidget(find);
  bar->addWidget(memberNav);
  for (QPushButton* b : {refresh, recharge, history, upload}) bar->addWidget(b);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(tabs_, 1);
  v->addLayout(bar);

  gridMenu_ = new QMenu(this);
  gridMenu_->setObjectName("memberMenu");
  editModeAction_ = gridMenu_->addAction(QStringLiteral("编辑模式"));
  editModeAction_->setObjectName("editModeAction");
  editModeAction_->setCheckable(true);
  QAction* rechargeAction = gridMenu_->addAction(QStringLiteral("充值"));
  rechargeAction->setObjectName("rechargeAction");

  // Both grids share one context menu, but editModeClick only switches memberGrid between
  // read-only and editable.
  for (ui::DataGrid* g : {memberGrid, DBGridEh2}) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint& p) { gridMenu_->popup(g->viewport()->mapToGlobal(p)); });
    ui::ConnectGuarded(g, &QAbstractItemView::doubleClicked, this,
                       [this](const QModelIndex& index) { openEditor(index.row()); });
    ui::ConnectGuarded(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
      // Clicks on every other column title are ignored by this handler.
      if (section == Index(MemberCol::Status)) statusTitleClick();
    });
  }
  ui::ConnectGuarded(tabs_, &QTabWidget::currentChanged, this, [this](int i) { showTab(i); });
  ui::ConnectGuarded(find, &QPushButton::clicked, this, [this] { memqryBtnClick(); });
  ui::ConnectGuarded(memqryEdit, &QLineEdit::returnPressed, this, [this] { memqryBtnClick(); });
  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { memrefreshBtnClick(); });
  ui::ConnectGuarded(recharge, &QPushButton::clicked, this, [this] { rechargeBtnClick(); });
  ui::ConnectGuarded(history, &QPushButton::clicked, this, [this] { memviewBtnClick(); });
  ui::ConnectGuarded(upload, &QPushButton::clicked, this, [this] { Q_EMIT upMemberClicked(); });
  ui::ConnectGuarded(editModeAction_, &QAction::toggled, this, [this](bool on) { editModeClick(on); });
  ui::ConnectGuarded(rechargeAction, &QAction::triggered, this, [this] { rechargeMenuClick(); });
  ui::ConnectGuarded(memberNav, &ui::DataNavigator::deleteClicked, this,
                     [this](int row) { deleteCurrent(row); });
  ui::ConnectGuarded(memberNav, &ui::DataNavigator::postClicked, this, [this] { postCurrent(); });
}

void TmemberPage::pageActivated() {
  ui::Guarded([&] { showTab(tabs_->currentIndex()); });
}

void TmemberPage::showTab(int index) {
  // Any index other than kCountTab, including -1 when there is no tab, gets the ordinary filter.
  const MemberFilter f = TabFilter(index == kCountTab ? MemberTab::CountCards : MemberTab::Ordinary);
  dm_.memberTbl.setFilter(f.where, f.params);
  dm_.memberTbl.refresh();
  // The navigator is moved to the visible grid, so its Delete button acts on that grid's current
  // row.
  memberNav->setGrid(currentGrid());
}

ui::DataGrid* TmemberPage::currentGrid() const {
  return tabs_->currentIndex() == kCountTab ? DBGridEh2 : memberGrid;
}

std::optional<int> TmemberPage::currentRow() const {
  // Returns nullopt when the grid has no current row (-1) or a row past the model's end.
  const int row = currentGrid()->currentRow();
  if (row < 0 || row >= dm_.memberTbl.rowCount()) return std::nullopt;
  return row;
}

void TmemberPage::memqryBtnClick() {
  // The look-ups and the list in one read: the file is checked once.
  db::ReadTransaction read(dm_.conn());
  const std::optional<MemberFilter> f = SearchFilter(dm_.conn(), memqryEdit->text());
  if (f)
    dm_.memberTbl.setFilter(f->where, f->params);
  else
    dm_.memberTbl.setFilter(QString());
  dm_.memberTbl.refresh();
  read.end();
}

void TmemberPage::memrefreshBtnClick() { dm_.memberTbl.refresh(); }

void TmemberPage::statusTitleClick() {
  // The list refreshes whether or not the user answered yes.
  if (AskYesNo(QStringLiteral("是否全部改变状态？"))) SwitchAllMemberStatus(dm_.conn());
  dm_.memberTbl.refresh();
}

void TmemberPage::editModeClick(bool on) {
  // When edit mode is turned off with an unposted edit, the edit is posted first. If the post is
  // refused, the action is checked again; that emits toggled(true), which runs this method with on
  // = true and leaves the grid editable.
  if (!on && dm_.memberTbl.state() != ui::SqlRowModel::State::Browse) {
    memberGrid->setFocus();
    if (!ui::PostShowingRefusal(dm_.memberTbl)) {
      editModeAction_->setChecked(true);
      return;
    }
  }
  // Reached when turning the mode on, when no edit is pending, or after a successful post.
  memberGrid->setReadOnly(!on);
  memberGrid->setAutoPost(on);
}

void TmemberPage::deleteCurrent(int row) {
  // A row of -1 or one beyond the model is dropped before the question is asked.
  if (row < 0 || row >= dm_.memberTbl.rowCount()) return;
  if (!AskYesNo(QStringLiteral("是否删除当前记录？"))) return;
  ui::RemoveShowingRefusal(dm_.memberTbl, row);
}

void TmemberPage::postCurrent() {
  memberGrid->setFocus();  // an open cell editor hands its text over first
  ui::PostShowingRefusal(dm_.memberTbl);
}

void TmemberPage::openEditor(int row) {
  if (row < 0 || row >= dm_.memberTbl.rowCount()) return;
  // A pending grid edit must be posted before the editor reads the card; if the post is refused,
  // no editor opens.
  if (dm_.memberTbl.state() != ui::SqlRowModel::State::Browse && !ui::PostShowingRefusal(dm_.memberTbl))
    return;
  // The card is read from the database by rowid, not taken from the grid's text.
  const int64_t rowid = dm_.memberTbl.rowid(row);
  TmemberEditfrm dialog(dm_, ReadMemberEditCard(dm_.conn(), rowid), main_.dialogParent());
  main_.runModal(dialog);
  // The list refreshes only after a save; cancelling the dialog leaves the grid as it stands.
  if (dialog.saved()) dm_.memberTbl.refresh();
}

void TmemberPage::rechargeBtnClick() {
  // A member picked in the list is the one to top up, from the button as from the menu.
  rechargeMenuClick();
}

void TmemberPage::rechargeMenuClick() {
  // The permission is checked before the dialog is built, so a refusal opens nothing.
  if (!main_.CheckPermission()) return;
  TrechargeForm dialog(dm_, main_.dialogParent());
  // Without a current row, the dialog opens with no card filled in.
  if (const auto row = currentRow()) {
    // The row itself, even where another card shares its number.
    dialog.setCardText(dm_.memberTbl.fieldText(*row, QStringLiteral("card_id")), dm_.memberTbl.rowid(*row));
    // A card not found is said in the dialog, which stays open.
    (void)dialog.qrymember();
  }
  main_.runModal(dialog);
}

void TmemberPage::memviewBtnClick() {
  // Without a current row, no history dialog opens.
  const auto row = currentRow();
  if (!row) return;
  TmemviewForm dialog(dm_.conn(), dm_.memberTbl.rowid(*row),
                      dm_.memberTbl.fieldText(*row, QStringLiteral("card_id")), main_.dialogParent());
  main_.runModal(dialog);
}

QWidget* CreateMemberPage(PageContext& ctx, QWidget* parent) {
  auto* page = new TmemberPage(ctx.dm, ctx.main, parent);
  TDM& dm = ctx.dm;
  // The upload runs with the page as its parent widget and only when the button's signal fires; dm
  // refers to the context's TDM object.
  QObject::connect(page, &TmemberPage::upMemberClicked, page, [&dm, page] { RunMemberUpload(dm, page); });
  return page;
}

}  // namespace shop::bo
