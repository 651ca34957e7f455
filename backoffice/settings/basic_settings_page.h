#pragma once
// "基本设置" of the settings page: the shop's name, the receipt's title and
// closing words, the owner's mobile and the receipt's extra text lines.
#include <QWidget>

#include "backoffice/shared/page_base.h"
#include "common/services/settings/setting_sheet.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

class TsettingBasicPage : public PageBase {
  Q_OBJECT

 public:
  TsettingBasicPage(TDM& dm, PageHost& main, QWidget* parent);

  void pageShown();
  void pageActivated() override { pageShown(); }
  void shopsaveBtnClick();  // 保存设置

 private:
  void showForm(const ShopInfoForm& f);
  ShopInfoForm formShown() const;

  TDM& dm_;
  PageHost& main_;
  // The row as last read: a save writes the columns whose box now shows
  // something else (a box's own default included), and no other.
  ShopInfoForm read_;
  QLineEdit* shopNameEdit;
  QLineEdit* printTitleEdit;
  QLineEdit* welcomeEdit;
  QLineEdit* telEdit;
  QPlainTextEdit* usertxt;
  QPushButton* shopsaveBtn;
};

QWidget* CreateSettingBasicPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
