#pragma once
// Stock statistics (kucunSheet): stock per class and the low-stock report.
#include <QWidget>

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class StatsTableModel;
class TDM;
class TmainForm;

class TkucunPage : public QWidget {
  Q_OBJECT

 public:
  enum Column { ClassName, Amount, Cost, Sale, Gain, Rate, ColumnCount };

  TkucunPage(TDM& dm, TmainForm& main, QWidget* parent);
  Q_INVOKABLE void pageActivated();

  void bsSkinButton4Click();  // 统计库存
  void bsSkinButton8Click();  // 低库存报表

 private:
  TDM& dm_;
  TmainForm& main_;
  ui::DataGrid* kucunGrid;
  StatsTableModel* model_;
};

// A margin rate as the grid shows it: "12.34%".
QString RateText(double rate);

QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
