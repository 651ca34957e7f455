/*
 * Lists the user accounts in a grid beside a form for one user's name, password twice and level. A
 * row click loads that row into the form and keeps its rowid in editing_, while the add button
 * empties the form and sets editing_ to 0. Save passes editing_ and the form to SaveUser, then
 * reloads with the saved row selected. Delete asks first, calls DeleteUser and reloads from the
 * first row.
 */
#include "backoffice/settings/users_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "backoffice/settings/user_columns.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/settings/users.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

// Upper bounds, in characters, on what the name box and the two password boxes accept.
constexpr int kSellerNameMax = 10;
constexpr int kSellerPassMax = 30;

QLineEdit* PasswordBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setEchoMode(QLineEdit::Password);
  e->setMaxLength(kSellerPassMax);
  return e;
}

}  // namespace

TsellerSheet::TsellerSheet(TDM& dm, QWidget* parent) : PageBase(parent), dm_(dm) {
  setObjectName("sellerSheet");
  model_ = new ui::PageModel<UserCol>(UserColumns(), this);
  model_->setConnectionSource(dm_.connectionSource());
  model_->setSource(UserListQuery());
  DBGridEh3 = MakeGrid("DBGridEh3", model_, UserColumns(), this);
  DBGridEh3->setMinimumWidth(320);
  sellerinputLbl = new QLabel(QStringLiteral("用户名："), this);
  sellerinputLbl->setObjectName("sellerinputLbl");
  sellerEdit = new QLineEdit(this);
  sellerEdit->setObjectName("sellerEdit");
  sellerEdit->setMaxLength(kSellerNameMax);
  // The name box stays locked until the add button is pressed, and a row click locks it again.
  sellerEdit->setEnabled(false);
  passEdit = PasswordBox("passEdit", this);
  pass2Edit = PasswordBox("pass2Edit", this);
  adminCbx = new QComboBox(this);
  adminCbx->setObjectName("adminCbx");
  // Levels 0 to 2 are added in order, so the combo's index is the level itself that cxButton4Click
  // passes to SaveUser.
  for (int level = 0; level <= 2; ++level) adminCbx->addItem(LevelText(level));
  auto* add = MakeButton("addsellerBtn", QStringLiteral("增加收银员"), this);
  auto* save = MakeButton("cxButton4", QStringLiteral("保存"), this);
  auto* del = MakeButton("cxButton5", QStringLiteral("删除"), this);
  auto* form = new QFormLayout;
  form->addRow(sellerinputLbl, sellerEdit);
  form->addRow(QStringLiteral("密码："), passEdit);
  form->addRow(QStringLiteral("确认密码："), pass2Edit);
  form->addRow(QStringLiteral("用户权限："), adminCbx);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, save, del}) buttons->addWidget(b);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addLayout(buttons);
  right->addStretch();
  auto* h = new QHBoxLayout(this);
  h->addWidget(DBGridEh3, 1);
  h->addLayout(right, 1);
  ui::ConnectGuarded(DBGridEh3, &QAbstractItemView::clicked, this,
                     [this](const QModelIndex& i) { DBGridEh3CellClick(i.row()); });
  ui::ConnectGuarded(add, &QPushButton::clicked, this, [this] { addsellerBtnClick(); });
  ui::ConnectGuarded(save, &QPushButton::clicked, this, [this] { cxButton4Click(); });
  ui::ConnectGuarded(del, &QPushButton::clicked, this, [this] { cxButton5Click(); });
}

void TsellerSheet::pageActivated() { reload(editing_); }

void TsellerSheet::reload(int64_t selectRowid) {
  model_->refresh();
  if (model_->rowCount() == 0) return;
  // Any negative row from rowOfRowid falls back to the first row.
  const int select = std::max(0, model_->rowOfRowid(selectRowid));
  DBGridEh3->selectRowAt(select);
  DBGridEh3CellClick(select);
}

int64_t TsellerSheet::rowidAt(int row) const { return model_->rowid(row); }

void TsellerSheet::DBGridEh3CellClick(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  editing_ = rowidAt(row);
  sellerEdit->setEnabled(false);
  sellerEdit->setText(model_->raw(row, UserCol::Name).toString());
  sellerinputLbl->setText(QStringLiteral("用户名："));
  // A stored level outside 0..2 is clamped, so 5 shows as 2 and -1 as 0.
  adminCbx->setCurrentIndex(std::clamp(model_->raw(row, UserCol::Level).toInt(), 0, 2));
  passEdit->clear();
  pass2Edit->clear();
}

void TsellerSheet::addsellerBtnClick() {
  // editing_ 0 tells SaveUser the form holds a new user, and keeps cxButton5Click from deleting.
  editing_ = 0;
  sellerEdit->clear();
  sellerEdit->setEnabled(true);
  sellerEdit->setFocus();
  sellerinputLbl->setText(QStringLiteral("请输入用户名："));
  passEdit->clear();
  pass2Edit->clear();
  adminCbx->setCurrentIndex(0);
}

void TsellerSheet::cxButton4Click() {
  const UserSaveResult r =
      SaveUser(dm_.conn(), {editing_, sellerEdit->text(), passEdit->text(), pass2Edit->text(),
                            adminCbx->currentIndex(), dm_.state().CurrentUser});
  // Only a saved user reloads the list. Every other kind shows its message and leaves the form as
  // typed, except a mismatch, which also empties both password boxes.
  switch (r.kind) {
    case UserSaveResult::NameMissing:
      ShowWarningBox(r.message);
      return;
    case UserSaveResult::PasswordMismatch:
      ShowInfoBox(r.message);
      passEdit->clear();
      pass2Edit->clear();
      return;
    case UserSaveResult::Saved:
      break;
    default:
      ShowInfoBox(r.message);
      return;
  }
  // When the save renamed the user now signed in, the session's name follows it.
  if (!r.currentUserRenamed.isEmpty()) dm_.state().CurrentUser = r.currentUserRenamed;
  ShowInfoBox(r.message);
  // Reloading at the returned rowid selects the saved row, a new user included, and refills the
  // form from it.
  reload(r.rowid);
  if (!r.warning.isEmpty()) ShowWarningBox(r.warning);
}

void TsellerSheet::cxButton5Click() {
  const int row = DBGridEh3->currentRow();
  // Nothing happens without a selected row, or while the form holds an unsaved new user.
  if (row < 0 || row >= model_->rowCount() || editing_ == 0) return;
  // The question names the row that goes, whatever the name box holds.
  if (!AskYesNo(QStringLiteral("是否确认删除收银员：") + model_->raw(row, UserCol::Name).toString())) return;
  const UserDeleteResult r = DeleteUser(dm_.conn(), rowidAt(row), dm_.state().CurrentUser);
  if (!r.deleted) ShowInfoBox(r.message);
  // Whatever DeleteUser reports, the form is reset and the list is reread from its first row.
  editing_ = 0;
  reload(0);
}

QWidget* CreateSellerSheet(PageContext& ctx, QWidget* parent) { return new TsellerSheet(ctx.dm, parent); }

}  // namespace shop::bo
