#pragma once
// The till's card-issue dialog (TmemberaddForm, "办卡", title "会员录入"): one
// ordinary card with its owner's details; an amount paid becomes its stored
// value and a card-issue order. The checks and writes are the shared card
// issue's (common/services/members/member_cards.h); the dialog only gathers the boxes.
#include <QDialog>
#include <optional>

#include "common/services/members/member_cards.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shop::ui {
class MoneyEdit;
}

namespace shop::till {

class TmemberaddForm : public QDialog {
  Q_OBJECT

 public:
  // cardNo: the number the card dialog looked up.
  TmemberaddForm(db::Connection& conn, const QString& cardNo, QWidget* parent = nullptr);

  // After a save: the new card's number (the dialog has closed itself).
  const std::optional<QString>& saved() const { return saved_; }

  // What the boxes make, as the save hands it on.
  bo::NewCard card() const;
  void SaveClick();  // bsSkinButton12 "录入保存"

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void mNoEditExit();
  void classChosen();
  void schemeChosen();

  db::Connection& conn_;
  std::vector<bo::CardClass> classes_;
  std::optional<QString> saved_;
  bool refusing_ = false;

 public:
  QLineEdit* mNoEdit;
  QLineEdit* mNameEdit;
  QLineEdit* mTelEdit;
  QCheckBox* lunarChk;
  QComboBox* yueCbx;
  QComboBox* riCbx;
  QLineEdit* mAddrEdit;
  QLineEdit* MmailEdit;
  QDateTimeEdit* mEndtime;
  QComboBox* mtypeCbx;
  QComboBox* batchCbx;
  QPlainTextEdit* Memo1;
  QLineEdit* mdiccountEdit;
  ui::MoneyEdit* moneyEdt;
  QLineEdit* mRemarkEdit;
  QCheckBox* mStatus;
  QPushButton* bsSkinButton12;
};

// Shows the dialog modally; the new card's number when it was saved.
std::optional<QString> RunMemberAddDialog(QWidget* parent, db::Connection& conn, const QString& cardNo);

}  // namespace shop::till
