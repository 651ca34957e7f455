#pragma once
// 会员编辑: one card's owner, birthday, class and scheme, discount, points,
// dates, validity and uses; the number and the money are shown only. The
// dialog takes the card as read and saves through the card editor service,
// which writes only what was changed here.
#include <QDialog>
#include <optional>
#include <vector>

#include "backoffice/members/member_fields_form.h"
#include "common/services/members/member_cards.h"
#include "common/services/members/member_edit.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::bo {

class TDM;

class TmemberEditfrm : public QDialog {
  Q_OBJECT

 public:
  TmemberEditfrm(TDM& dm, const MemberEditCard& card, QWidget* parent = nullptr);

  // The boxes as they stand.
  MemberEditValues values() const;
  // After a save: what was saved (the dialog has closed).
  const std::optional<MemberEditValues>& saved() const { return saved_; }

  void saveBtnClick();  // "保存"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill(const MemberEditCard& card);
  void classChosen();
  // The first class of that name; null for none.
  const CardClass* classNamed(const QString& mtype) const;
  void listSchemes(const QString& mtype);
  void showCount(bool on);
  void updateAvailable();

  TDM& dm_;
  int64_t rowid_ = 0;
  MemberEditValues opened_;
  std::optional<MemberEditValues> saved_;
  std::vector<CardClass> classes_;
  QString storedMbatch_;
  bool schemeTouched_ = false;
  bool fromTouched_ = false;
  bool endTouched_ = false;
  bool fromSet_ = false;
  bool endSet_ = false;

  QLineEdit* cardIDEdit;
  // The owner's boxes, the class and scheme, the discount, remark and status.
  MemberFieldsForm fields_;
  QLineEdit* cishuEdit;
  QLineEdit* leijiEdit;
  QLineEdit* yiduiEdit;
  QLineEdit* keyongEdit;
  QLineEdit* chongzhiEdit;
  QLineEdit* yuEdit;
  QDateEdit* startdate;
  QDateEdit* endDate;
  QCheckBox* cardtypeCBX;
  QLabel* countLbl;
  QLineEdit* countEdit;
  QPushButton* saveBtn;
  QPushButton* cancelBtn;
};

// "########0.00;-########0.00;0": two decimals, a bare 0 for zero.
QString EditorMoneyText(Money m);

}  // namespace shop::bo
