#pragma once
// The day brief window (TbirthRemindForm, "日简报", F2): takings, goods low
// on stock and the members whose birthday is today or tomorrow, with the
// birthday greeting sent by SMS. The figures are the day-brief unit's
// (cashier/birthday).
#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "cashier/birthday/day_brief.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace shop::db {
class Connection;
}

namespace shop::till {

struct SmsGatewayLine;

struct DayBriefContext {
  db::Connection* conn = nullptr;
  QString appPath;
  QString shopName;
  std::string shopId;
  bool online = false;
  bool smsReady = false;
  std::shared_ptr<SmsGatewayLine> smsLine;
  std::function<void(const QString&)> setStatus;  // the till's status line
  // The web template send; unset: SendShopSms.
  std::function<bool(const QString& shopId, const QString& tel, const QString& templateId, const QString& params)>
      shopSms;
};

class TbirthRemindForm : public QDialog {
  Q_OBJECT

 public:
  explicit TbirthRemindForm(DayBriefContext ctx, QWidget* parent = nullptr);

  bool qrybirthMember();
  void showTomorrow();
  void Label6Click();  // the low-stock page
  void Label7Click();  // the birthday page
  void backBtnClick();
  void sMemo1Exit();
  void sButton2Click();
  const std::vector<BirthMember>& members() const { return members_; }
  QString overviewText(int label) const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void fillMembers(QTableWidget* grid);

  DayBriefContext ctx_;
  QDate today_;
  BirthdayTexts tomorrowTexts_;
  std::vector<BirthMember> members_;
  QStackedWidget* pages = nullptr;
  QLabel* labels_[5] = {};
  QTabWidget* birthPages = nullptr;
  QTableWidget* memberGrid = nullptr;
  QTableWidget* DBGridEh1 = nullptr;
  QTableWidget* DBGridEh2 = nullptr;
  QPlainTextEdit* sMemo1 = nullptr;
  QPushButton* sButton2 = nullptr;
};

}  // namespace shop::till
