#pragma once
// The member list of the SMS and WeChat windows (memListView): a tick per
// row, "全选", the count label "共:n", and the ticked rows in list order. The
// members stay as read; a cell's text is made when the view draws it.
#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "common/services/messaging/sms_messaging.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace shop::db {
class Connection;
class KeptConnection;
}  // namespace shop::db

namespace shop::bo {

class MemberPickList : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The tenth column: 备注 for SMS, 微信昵称 for WeChat.
  enum class Last { Remark, Nickname };
  enum Column {
    CardId,
    Name,
    Tel,
    Points,
    Balance,
    Birthday,
    Mtype,
    Discount,
    BuyTimes,
    LastColumn,
    ColumnCount
  };

  explicit MemberPickList(Last last, QObject* parent = nullptr);

  void setMembers(sms::PickMembers members);
  const sms::PickMembers& members() const { return members_; }
  void setAllChecked(bool checked);
  void setChecked(int row, bool checked);
  bool isChecked(int row) const;
  int checkedCount() const { return checkedCount_; }
  // The ticked members in list order.
  std::vector<sms::PickMember> checkedMembers() const;
  // Their phone numbers, one a line.
  QString checkedTels() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 Q_SIGNALS:
  void checkedCountChanged(int count);

 private:
  Last last_;
  sms::PickMembers members_;
  std::vector<char> checked_;
  int checkedCount_ = 0;
};

// The member tab: the list, its "全选" box and count label, and the button
// (memSendBtn) that takes the ticked members on to the next tab.
class MemberPickPanel : public QWidget {
  Q_OBJECT

 public:
  MemberPickPanel(MemberPickList::Last last, const QString& sendCaption, QWidget* parent);
  MemberPickList& list() { return *model_; }
  void setMembers(sms::PickMembers members);
  // While the list is read off the window's thread: the count label says so
  // and the list's buttons wait; setMembers or showReadFailed ends it.
  void showReading();
  // The read failed: the count label says why (in the user's words); the
  // list stays empty.
  void showReadFailed(const QString& why);
  // The list read on the task pool over the jobs' kept connection (a big
  // shop has a hundred thousand members) behind the wait above; then the
  // members, or why they could not be read. shown(read ok) follows, on the
  // window's thread, while the panel exists.
  using MemberRead = std::function<sms::PickMembers(db::Connection&)>;
  void readMembers(std::shared_ptr<db::KeptConnection> kept, MemberRead read,
                   std::function<void(bool ok)> shown = {});
  // A read is under way.
  bool reading() const { return reading_; }
  QLabel* countLabel() const { return countLbl_; }
  QPushButton* sendButton() const { return send_; }

 private:
  void showCount(int n);
  void setListButtonsEnabled(bool on);

  MemberPickList* model_;
  QTableView* view_;
  QCheckBox* selectAll_;
  QLabel* countLbl_;
  QPushButton* send_;
  bool reading_ = false;
  int read_ = 0;  // the read whose answer counts
};

// "检查手机号" over a number box: the first bad line is named, selected and
// focused; else every number is reported good.
void CheckNumbersInBox(QPlainTextEdit* box);

}  // namespace shop::bo
