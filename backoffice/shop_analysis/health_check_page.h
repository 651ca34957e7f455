#pragma once
// 店铺体检 (the health-check page of Tzengzhifrm): "开始体检" reads the
// figures part by part on the task pool, on a connection of its own, and
// shows each step as soon as its part is read, keeping the pauses the owner
// is used to between steps (scaled by the window's options, so tests run
// them at once; a pause overlaps the next part's read). "开始体检" is off
// meanwhile; "停止体检" stops the reading, and closing the window drops what
// is still to come. The "查看" buttons list the goods, services or members
// behind a count in the grid below.
#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "backoffice/shop_analysis/analysis_columns.h"
#include "common/services/shop_analysis/shop_analysis.h"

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
  ~TzengzhiHealthPage() override;

  void startBtnClick();     // 开始体检
  void stopBtnClick();      // 停止体检
  void optimizeBtnClick();  // 一键优化
  // A check is reading or showing its steps.
  bool running() const { return next_ < steps_.size(); }

 private:
  struct Step {
    int pauseMs;  // after the step before it
    int needs;    // parts read (analysis::HealthPart + 1) before it can show
    std::function<void(const analysis::HealthFigures&)> show;
  };
  void buildSteps();
  void partRead(int run, int parts, const analysis::HealthFigures& h);
  void readFailed(int run, const QString& why);
  void advance();
  void stopped();
  void showItems(int gType, double below);
  void showMembers(double below);

  TDM& dm_;
  const ZengzhiOptions& options_;
  QWidget* window_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int run_ = 0;        // the check under way; results of an earlier one are dropped
  int partsRead_ = 0;  // of this run
  analysis::HealthFigures figures_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QElapsedTimer sinceShown_;  // since the last step was shown
  int dueMs_ = 0;             // the next step's pause
  QTimer* stepTimer_;
  QPushButton* startBtn;
  QPushButton* stopBtn;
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
