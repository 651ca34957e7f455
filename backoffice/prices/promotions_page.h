#pragma once
// 促销设置 (cuxiaosheet): the promotion settings of the setting row (holiday
// and birthday points, points into stored value, threshold reduction,
// store-wide discount) and the one-off conversion of points into stored
// value, followed by the member upload when online.
#include <QWidget>

#include "backoffice/shared/page_base.h"
#include "common/services/prices/prices.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

struct PageContext;
class TDM;

class TcuxiaoPage : public PageBase {
  Q_OBJECT

 public:
  TcuxiaoPage(TDM& dm, QWidget* parent);
  // Reads the settings row again into the boxes.
  void pageActivated() override;

  void saveBtnClick();     // 保存
  void convertBtnClick();  // 转换
  PromotionSettings settingsShown() const;

 private:
  void showSettings(const PromotionSettings& s);

  TDM& dm_;
  // The row as last read. A save writes every column whose box now differs
  // from it, so a default a box shows for an empty column (today's date) is
  // saved as shown, and a column the page did not change keeps what another
  // window saved meanwhile.
  PromotionSettings read_;
  QCheckBox* holidayCheck;
  QDateEdit* holidayFromEdit;
  QDateEdit* holidayToEdit;
  QCheckBox* birthCheck;
  QCheckBox* jf2rechargeCheck;
  QWidget* jfLine;
  QLineEdit* jfEdit;
  QPushButton* convertBtn;
  QCheckBox* manjianCheck;
  QWidget* manjianLine;
  ui::MoneyEdit* manEdit;
  ui::MoneyEdit* jianEdit;
  QCheckBox* manjianexCheck;
  QCheckBox* alldiscountCheck;
  QLineEdit* zhekouEdit;
  QCheckBox* alldiscountexCheck;
  QCheckBox* disdisCheck;
  QPushButton* saveBtn;
};

QWidget* CreateCuxiaoPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
