#pragma once
// 特价 (tejiasheet): special prices per card class; add one for a goods item
// and a class, delete the selected one.
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "backoffice/prices/price_columns.h"
#include "backoffice/shared/page_base.h"
#include "common/services/prices/prices.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;

class TtejiaPage : public PageBase {
  Q_OBJECT

 public:
  TtejiaPage(TDM& dm, QWidget* parent);
  // Lists the special prices and fills the class box.
  void pageActivated() override;

  void addBtnClick();  // 新增特价
  void delBtnClick();  // 删除选中
  void readList();
  const ui::PageModel<TejiaCol>& model() const { return *model_; }

 private:
  TDM& dm_;
  std::vector<std::pair<QString, int64_t>> classes_;
  QLineEdit* goodsEdit;
  QComboBox* classBox;
  QLineEdit* tpriceEdit;
  QPushButton* addBtn;
  QPushButton* delBtn;
  ui::DataGrid* tejiaGrid;
  ui::PageModel<TejiaCol>* model_;
};

QWidget* CreateTejiaPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
