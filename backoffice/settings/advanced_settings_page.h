#pragma once
// "高级设置" of the settings page: stock warning, points rate, lowest
// discount, the till's switches and the password for the till's day summary.
// Boxes of other areas sit below these, one widget per row of the table its
// maker hands in; each saves its own columns.
#include <QWidget>
#include <vector>

#include "backoffice/shared/page_base.h"
#include "common/services/settings/setting_sheet.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace shop::bo {

struct PageContext;
class TDM;

struct AdvancedSettingExtra {
  const char* objectName;
  QWidget* (*create)(PageContext& ctx, QWidget* parent);
};

class TsettingAdvancedPage : public PageBase {
  Q_OBJECT

 public:
  // extras: the boxes of other areas, in order below the page's own.
  TsettingAdvancedPage(PageContext& ctx, std::vector<AdvancedSettingExtra> extras, QWidget* parent);

  // settingSheetShow: the boxes from the row, the view password box empty.
  void pageShown();
  void pageActivated() override { pageShown(); }
  void setSaveBtnClick();      // 保存设置
  void viewneedpswChkClick();  // shows or hides ViewpswEdit
  void runchkClick();          // the till's autostart entry, at once

 private:
  void showForm(const AdvancedForm& f);
  AdvancedForm formShown() const;

  TDM& dm_;
  std::vector<AdvancedSettingExtra> extras_;
  // The row as last read: a save writes the columns whose box now shows
  // something else (a box's own default included), and no other.
  AdvancedForm read_;
  QLineEdit* lowWarningEdit;
  QLineEdit* addRateEdit;
  QSpinBox* mindisEdit;
  QCheckBox* zeromsgChk;
  QCheckBox* runchk;
  QCheckBox* viewneedpswChk;
  QLineEdit* ViewpswEdit;
  QPushButton* setSaveBtn;
};

}  // namespace shop::bo
