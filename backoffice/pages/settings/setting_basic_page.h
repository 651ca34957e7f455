#pragma once
// "基本设置" of the settings page: the shop's name, the receipt's title and
// closing words, the owner's mobile and the receipt's extra text lines.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shop::bo {

struct PageContext;
class TDM;
class TmainForm;

class TsettingBasicPage : public QWidget {
  Q_OBJECT

 public:
  TsettingBasicPage(TDM& dm, TmainForm& main, QWidget* parent);

  Q_INVOKABLE void pageShown();
  void shopsaveBtnClick();  // 保存设置

 private:
  TDM& dm_;
  TmainForm& main_;
  QLineEdit* shopNameEdit;
  QLineEdit* printTitleEdit;
  QLineEdit* welcomeEdit;
  QLineEdit* telEdit;
  QPlainTextEdit* usertxt;
  QPushButton* shopsaveBtn;
};

QWidget* CreateSettingBasicPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
