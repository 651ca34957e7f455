#pragma once
// 时段价格 (pricesheet): the time-slot prices with a search by barcode,
// goods number or name; new, change and delete through TFrmAddPrice and the
// price service.
#include <QWidget>
#include <optional>

#include "backoffice/prices/price_columns.h"
#include "backoffice/shared/page_base.h"
#include "common/services/prices/prices.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct AddPriceSlot;
struct PageContext;
class TDM;
class PageHost;

class TpricePage : public PageBase {
  Q_OBJECT

 public:
  TpricePage(TDM& dm, PageHost& main, QWidget* parent);
  // Runs the query and puts the focus into the search box.
  void pageActivated() override;

  void priceQryBtnClick();  // 查询
  void addPriceClick();     // 新增价格 / 新增时段价格
  void editPriceClick();    // 修改价格
  void delPriceClick();     // 删除价格
  const ui::PageModel<PriceSlotCol>& model() const { return *model_; }
  QMenu* contextMenu() const { return menu_; }

 private:
  std::optional<int> currentRow() const;
  void openSlot(const AddPriceSlot& slot);

  TDM& dm_;
  PageHost& main_;
  QLineEdit* priceQryEdit;
  QCheckBox* fuzzyCheck;
  QPushButton* priceQryBtn;
  QPushButton* addPriceBtn;
  ui::DataGrid* priceGrid;
  ui::PageModel<PriceSlotCol>* model_;
  QMenu* menu_;
};

QWidget* CreatePricePage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
