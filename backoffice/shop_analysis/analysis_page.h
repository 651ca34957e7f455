#pragma once
// 业绩分析 (the analysis page of Tzengzhifrm): eight sub-pages, each with its
// choices as one group of buttons; showing a sub-page runs its first choice.
// The figures and points come from common/services/shop_analysis, worked
// out off the window's thread (a year of lines takes long on a big shop);
// this page only draws them. A click while a chart is read runs next: it
// takes the place of any click still waiting.
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "backoffice/shared/page_base.h"
#include "backoffice/shop_analysis/analysis_columns.h"
#include "common/services/shop_analysis/shop_analysis.h"

class QButtonGroup;
class QChartView;
class QLabel;
class QDateEdit;
class QLineEdit;
class QTabWidget;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

class StatsJobs;
class TDM;
struct ZengzhiContext;
template <typename Col>
class StatsRows;

class TzengzhiAnalysisPage : public PageBase {
  Q_OBJECT

 public:
  enum SubPage { Lianghua, Shijian, Tongbi, Rihuanbi, Zhouhuanbi, Yuehuanbi, Zhixiao, Lirun, SubPageCount };

  TzengzhiAnalysisPage(TDM& dm, QWidget* parent);

  // The window opened on this page: the first sub-page, its first choice.
  void pageShown();
  void pageActivated() override { pageShown(); }

  // The choices of the sub-pages.
  void runQuantity(bool quantity);  // 销售量分析 / 销售金额分析
  void runHours();                  // 时间段分析
  void runYearOnYear();             // 同比分析: 分析
  void runDays(int n);              // 7天环比 / 30天环比
  void runWeeks(int n);             // 4周环比 / 12周环比
  void runMonths(int n);            // 3/6/12个月环比
  void runSlow(int days);           // 滞销分析: days back, 0 from 1 January
  void runProfit(int which);        // 利润分析: 0 本周, 1 本月, 2 本年

  // The week id of the day the window was made (fixed for its life).
  int wekNow() const { return WekNow; }
  // The bottom-axis names of the goods charts, one per point.
  const QStringList& nameList() const { return NameList; }
  // A choice is being worked out.
  bool working() const;

 private:
  struct Choice {
    const char* caption;
    std::function<void()> run;
  };
  QWidget* addSubPage(const char* objectName, const char* tab, QWidget* body, std::vector<Choice> choices,
                      QWidget* extra = nullptr);
  void runDefault(int subPage);
  QDate today() const;
  // The barcode of a sub-page's box has no goods row: the chart and the box
  // are cleared and the user told.
  void refuseBarcode(QLineEdit* box, QChartView* chart);

  TDM& dm_;
  QLabel* busy_;
  StatsJobs* jobs_;
  int WekNow = 0;
  QDate made_;
  QStringList NameList;
  QTabWidget* tabs_;
  std::vector<QButtonGroup*> groups_;
  QDateEdit* lianghuaFrom;
  QDateEdit* lianghuaTo;
  QLineEdit* tongbiBarcode;
  QLineEdit* rihuanbiBarcode;
  QLineEdit* zhouhuanbiBarcode;
  QLineEdit* yuehuanbiBarcode;
  QChartView* lianghuaChart;
  QChartView* shijianChart;
  QChartView* tongbiChart;
  QChartView* rihuanbiChart;
  QChartView* zhouhuanbiChart;
  QChartView* yuehuanbiChart;
  QChartView* lirunChart;
  ui::DataGrid* zhixiaoGrid;
  StatsRows<analysis::SlowCol>* slowModel_;
};

QWidget* CreateAnalysisPage(ZengzhiContext& ctx, QWidget* parent);

// Draws points as bars over a category axis (one set per series), or as a
// line; the chart is cleared first. Titles of a single series stay hidden.
struct ChartSeries {
  QString title;
  analysis::Points points;
};
void ShowBars(QChartView* view, const QString& title, const QString& leftTitle,
              const std::vector<ChartSeries>& series);
void ShowLine(QChartView* view, const QString& title, const analysis::Points& points);
void ClearChart(QChartView* view, const QString& title);

}  // namespace shop::bo
