#pragma once
// 选项设置 (settingSheet): the shop-wide settings as sub-pages of one tab
// widget. The sub-pages come from the table its maker hands in (the main
// window's, in main_window/page_registry.cpp, as they belong to several
// areas), in tab order: a row names the page, its caption and the factory
// that makes its widget. Adding a page is one row and one factory there. A
// sub-page that is a PageBase is activated each time the settings page comes
// up (settingSheetShow).
//
// "高级设置" takes further boxes below its own from a table made the same way
// (advanced_settings_page.h).
#include <QWidget>
#include <vector>

#include "backoffice/shared/page_base.h"

class QTabWidget;

namespace shop::bo {

struct PageContext;
class TDM;

struct SettingSubPage {
  const char* objectName;
  const char* caption;
  QWidget* (*create)(PageContext& ctx, QWidget* parent);
};

class TsettingSheet : public PageBase {
  Q_OBJECT

 public:
  TsettingSheet(PageContext& ctx, const std::vector<SettingSubPage>& subPages, QWidget* parent);

  // The main window brings the page up.
  void pageActivated() override { settingSheetShow(); }
  void settingSheetShow();
  QWidget* subPage(const char* objectName) const;
  QTabWidget* tabs() const { return settingPages; }

 private:
  QTabWidget* settingPages;
};

}  // namespace shop::bo
