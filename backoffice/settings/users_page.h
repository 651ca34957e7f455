#pragma once
// 用户管理 (sellerSheet): the user accounts, their rights and passwords.
#include <QWidget>
#include <cstdint>

#include "backoffice/settings/user_columns.h"
#include "backoffice/shared/page_base.h"
#include "common/services/settings/users.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;

class TsellerSheet : public PageBase {
  Q_OBJECT

 public:
  TsellerSheet(TDM& dm, QWidget* parent);

  void pageActivated() override;
  void DBGridEh3CellClick(int row);
  void addsellerBtnClick();  // 增加收银员
  void cxButton4Click();     // 保存
  void cxButton5Click();     // 删除

 private:
  void reload(int64_t selectRowid);
  int64_t rowidAt(int row) const;

  TDM& dm_;
  ui::PageModel<UserCol>* model_;
  ui::DataGrid* DBGridEh3;
  QLabel* sellerinputLbl;
  QLineEdit* sellerEdit;
  QLineEdit* passEdit;
  QLineEdit* pass2Edit;
  QComboBox* adminCbx;
  int64_t editing_ = 0;  // the row being edited; 0 a new user
};

QWidget* CreateSellerSheet(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
