#pragma once
// The day statistics window (TtongjiForm, "日统计表", F4): the day's orders
// and goods for all cashiers or one, the day summary print, the SMS day
// notice and the WeChat day push. The figures are the day-stats unit's
// (cashier/stats); print, SMS and push take the last query's result.
#include <QDialog>
#include <functional>
#include <memory>

#include "cashier/day_figures/day_figures.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class DataGrid;
}

namespace shop::till {

struct SmsGatewayLine;
class PrintLine;

// The printer has not answered the day summary within the line's bound.
inline const QString kDaySummaryNotPrintedYet = QStringLiteral("日小结尚未打印：打印机没有响应");

// What the window needs of the till.
struct DayStatsContext {
  db::Connection* conn = nullptr;
  QString appPath;  // with the trailing separator
  QString user;
  QString shopName;
  std::string shopId;
  bool online = false;
  bool smsReady = false;     // SmsGatewayReady
  bool smsLoggedIn = false;  // SmsGatewayLoggedIn
  bool smsNotices = false;   // INI dx
  QString mobile;            // INI mobile
  bool noPrinting = false;   // INI dayin
  QString printerName;
  bool printerOrDefault = false;   // an empty printerName stands for the default queue
  PrintLine* printLine = nullptr;  // the till's print line; none: the summary is only written
  std::shared_ptr<SmsGatewayLine> smsLine;
  // The web template send; unset: SendShopSms.
  std::function<bool(const QString& shopId, const QString& tel, const QString& templateId,
                     const QString& params)>
      shopSms;
};

class TtongjiForm : public QDialog {
  Q_OBJECT

 public:
  explicit TtongjiForm(DayStatsContext ctx, QWidget* parent = nullptr);

  void queryBtnClick();
  void sBitBtn1Click();  // 打印
  void sBitBtn2Click();  // 短信通知
  void sBitBtn3Click();  // 微信通知
  const DayStats& stats() const { return stats_; }
  QString statusText() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  DayFilter filter() const;
  void fillGrids();
  void PushDaySummary();

  DayStatsContext ctx_;
  DayStats stats_;
  DayFilter shown_;
  QDateEdit* ritongjidate = nullptr;
  QComboBox* sellerCbx = nullptr;
  QPushButton* queryBtn = nullptr;
  QTabWidget* sPageControl1 = nullptr;
  ui::DataGrid* DBGridEh1 = nullptr;
  ui::DataGrid* DBGridEh2 = nullptr;
  QStandardItemModel* Query1 = nullptr;
  QStandardItemModel* ritongjiQuery = nullptr;
  QLabel* empty1 = nullptr;
  QLabel* empty2 = nullptr;
  QPushButton* sBitBtn1 = nullptr;
  QPushButton* sBitBtn2 = nullptr;
  QPushButton* sBitBtn3 = nullptr;
  QLabel* status = nullptr;
};

}  // namespace shop::till
