#pragma once
// Year statistics (niantongjiSheet): the year's figures and the per-month report.
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;

namespace shop::bo {

struct PageContext;
class TDM;
class TmainForm;

class TniantongjiPage : public QWidget {
  Q_OBJECT

 public:
  TniantongjiPage(TDM& dm, TmainForm& main, QWidget* parent);
  Q_INVOKABLE void pageActivated();

  void niantongjiBtnClick();  // 统计汇总
  void bsSkinButton9Click();  // 详细报表

 private:
  // The chosen year; empty (and the box shown) when the text is no number.
  std::optional<int> chosenYear();

  TDM& dm_;
  TmainForm& main_;
  QComboBox* yearCbx;
  QLabel* ytotal;
  QLabel* ygainTotal;
  QLabel* saletimesLbl;
  QLabel* lirunlvLbl;
  QLabel* memLabel;
  QLabel* chongzhiLbl;
  QLabel* zengsongLbl;
};

QWidget* CreateNiantongjiPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
