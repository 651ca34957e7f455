#pragma once
// The day brief window (TbirthRemindForm, "日简报", F2): takings of
// yesterday, today and this month, the goods low on stock, the members whose
// birthday is today or tomorrow, and the birthday greeting "发送". Its pages
// are switched by links and buttons; the figures and the lists are the
// day-brief unit's (cashier/brief/day_brief).
#include <QDialog>
#include <QIdentityProxyModel>
#include <functional>
#include <memory>

#include "cashier/brief/day_brief.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace shop::ui {
class DataGrid;
class SqlRowModel;
}  // namespace shop::ui

namespace shop::till {

struct SmsGatewayLine;

// The member rows as the grids show them: a row whose birthday is tomorrow
// has the highlight background.
class BirthdayRowsProxy : public QIdentityProxyModel {
  Q_OBJECT

 public:
  BirthdayRowsProxy(ui::SqlRowModel* rows, BirthdayDay tomorrow, QObject* parent = nullptr);
  QVariant data(const QModelIndex& index, int role) const override;
  bool isTomorrow(int row) const;

 private:
  ui::SqlRowModel* rows_;
  BirthdayDay tomorrow_;
};

// The highlight of tomorrow's birthdays (the colour value 15780518).
inline const QColor kTomorrowBirthdayColour{0xA6, 0xCA, 0xF0};

class TbirthRemindForm : public QDialog {
  Q_OBJECT

 public:
  struct Input {
    QString appPath;  // with the trailing separator
    QString shopName;
    QString shopId;
    bool online = false;
    bool smsReady = false;     // SmsGatewayReady
    bool smsLoggedIn = false;  // SmsGatewayLoggedIn
    std::shared_ptr<SmsGatewayLine> sms;
    QString smsLogPath;
    std::function<void(const QString&)> setStatus;  // the till's status line
  };
  TbirthRemindForm(db::Connection& conn, Input input, QWidget* parent = nullptr);
  ~TbirthRemindForm() override;

  void FormCreate();
  void OkbtnClick();
  void Label6Click();  // to the low-stock page
  void Label7Click();  // to the birthday page
  void backBtnClick();
  void sTabSheet1Show();
  void sTabSheet2Show();
  void sTabSheet4Show();
  // Today's birthday members into the member list; true when there is one
  // (the till's status line then says how many).
  bool qrybirthMember();
  void sMemo1Exit();
  // Greets today's members on the task pool; the button is off until it ends.
  void sButton2Click();

  const BirthdayDay& today() const { return today_; }
  const BirthdayDay& tomorrow() const { return tomorrow_; }
  bool sending() const { return sending_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  QWidget* buildOverview();
  QWidget* buildLowStock();
  QWidget* buildBirthdays();
  QString smsFilePath() const;

  db::Connection& conn_;
  Input in_;
  BirthdayDay today_;
  BirthdayDay tomorrow_;
  double threshold_ = 3;
  bool sending_ = false;

  ui::SqlRowModel* memQuery = nullptr;
  BirthdayRowsProxy* memRows_ = nullptr;
  ui::SqlRowModel* lowQuery = nullptr;

  QTabWidget* sPageControl1 = nullptr;
  QWidget* sTabSheet3 = nullptr;
  QWidget* sTabSheet4 = nullptr;
  QWidget* sTabSheet5 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QPushButton* sButton4 = nullptr;
  ui::DataGrid* DBGridEh2 = nullptr;
  QPushButton* backBtn = nullptr;
  QTabWidget* sPageControl2 = nullptr;
  QWidget* sTabSheet1 = nullptr;
  QWidget* sTabSheet2 = nullptr;
  ui::DataGrid* memberGrid = nullptr;
  QPlainTextEdit* sMemo1 = nullptr;
  QPushButton* sButton2 = nullptr;
  ui::DataGrid* DBGridEh1 = nullptr;
  QPushButton* sButton1 = nullptr;
};

}  // namespace shop::till
