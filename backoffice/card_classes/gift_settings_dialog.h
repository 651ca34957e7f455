#pragma once
// 卡赠送设置: the gift schemes with their classes above, the gifts of the
// selected one below; "新增" opens 新增赠送方案, "删除" deletes a scheme no
// card uses.
#include <QDialog>
#include <optional>

#include "backoffice/card_classes/gift_scheme_columns.h"
#include "common/services/card_classes/gift_schemes.h"

class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

class TFrmCardGiftSet : public QDialog {
  Q_OBJECT

 public:
  TFrmCardGiftSet(TDM& dm, PageHost& main, QWidget* parent = nullptr);

  void addBtnClick();  // 新增
  void delBtnClick();  // 删除
  // Reads the schemes again, keeping the selected one when it is still there.
  void readSchemes();

  // The selection look of the upper grid.
  static QColor selectedColour() { return QColor(0xA6, 0xCA, 0xF0); }

 private:
  void showGifts();
  std::optional<int> selectedRow() const;

  TDM& dm_;
  PageHost& main_;
  ui::PageModel<SchemeCol>* schemes_;
  ui::PageModel<SchemeGiftCol>* gifts_;
  ui::DataGrid* batchGrid;
  ui::DataGrid* giftGrid;
  QPushButton* addBtn;
  QPushButton* delBtn;
};

QDialog* CreateCardGiftSetForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
