#pragma once
// 店铺体检 (the health-check page of Tzengzhifrm): "开始体检" reads every
// figure at once and then shows them step by step off a timer, with the
// pauses the owner is used to (scaled by the window's options, so tests run
// them at once), its button disabled meanwhile. The "查看" buttons list the
// goods, services or members behind a count in the grid below.
#include <QWidget>
#include <functional>
#include <vector>

#include "common/backoffice/shop_analysis.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

class TDM;
struct ZengzhiContext;
struct ZengzhiOptions;

class TzengzhiHealthPage : public QWidget {
  Q_OBJECT

 public:
  TzengzhiHealthPage(TDM& dm, const ZengzhiOptions& options, QWidget* window, QWidget* parent);

  void startBtnClick();     // 开始体检
  void optimizeBtnClick();  // 一键优化
  // A check is showing its steps.
  bool running() const { return next_ < steps_.size(); }

 private:
  struct Step {
    int pauseMs;  // before the step
    std::function<void()> show;
  };
  void runNext();
  void showItems(int gType, double below);
  void showMembers(double below);

  TDM& dm_;
  const ZengzhiOptions& options_;
  QWidget* window_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer* stepTimer_;
  QPushButton* startBtn;
  QPushButton* optimizeBtn;
  QProgressBar* checkProgress;
  std::vector<QGroupBox*> panels_;
  QLabel* dayLbl;
  QLabel* fromDateLbl;
  QLabel* goodsLbl;
  QLabel* goods10Lbl;
  QLabel* goods100Lbl;
  QLabel* serviceLbl;
  QLabel* service10Lbl;
  QLabel* service100Lbl;
  QLabel* memberLbl;
  QLabel* member100Lbl;
  QLabel* member1000Lbl;
  QLabel* newMemberLbl;
  QLabel* totalLbl;
  QLabel* monthAvgLbl;
  QLabel* profitAvgLbl;
  QLabel* profitRateLbl;
  QLabel* dbLbl;
  QLabel* dbFileLbl;
  QLabel* backupLbl;
  ui::DataGrid* checkGrid;
  ui::PageModel<analysis::LowCol>* itemsModel_;
  ui::PageModel<analysis::LowCol>* membersModel_;
};

QWidget* CreateHealthPage(ZengzhiContext& ctx, QWidget* parent);

}  // namespace shop::bo
