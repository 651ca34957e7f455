#pragma once
// 类别积分设置: the card classes (edited in place in the data module's
// mtypeTbl), the points discount levels and the points settings of the
// setting row. The settings are a copy read when the dialog is shown; only
// "确定" saves them, and only their own columns.
#include <QDialog>
#include <array>

#include "common/services/card_classes/card_classes.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shop::ui {
class DataGrid;
class DataNavigator;
}  // namespace shop::ui

namespace shop::bo {

struct PageContext;
class TDM;

class TjifenSetForm : public QDialog {
  Q_OBJECT

 public:
  TjifenSetForm(TDM& dm, QWidget* parent = nullptr);
  ~TjifenSetForm() override;

  void saveLevelsBtnClick();  // 保存设置
  void okBtnClick();          // 确定

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void readSettings();
  void readLevels();
  PointsSettings settingsShown() const;
  DiscountLevelBoxes levelsShown() const;
  void showLevelGroup(bool on);

  TDM& dm_;
  // The row as last read: 确定 writes every column whose box differs from
  // it (a default date shown for an empty column included), and no other.
  PointsSettings read_;
  ui::DataGrid* mtypeGrid;
  ui::DataNavigator* mtypeNav;
  QCheckBox* policyCheck;
  QGroupBox* levelGroup;
  std::array<QLineEdit*, kDiscountLevels> pointsEdit{};
  std::array<QLineEdit*, kDiscountLevels> rateEdit{};
  QPushButton* saveLevelsBtn;
  QCheckBox* holidayCheck;
  QDateEdit* holidayFromEdit;
  QDateEdit* holidayToEdit;
  QCheckBox* birthCheck;
  QPushButton* okBtn;
};

QDialog* CreateJifenSetForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
