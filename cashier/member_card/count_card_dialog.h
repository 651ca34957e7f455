#pragma once
// The count-card dialog (TcountForm, "次卡消费"): the card's uses left and
// spent, the uses to take now. OK puts them on the sale as one count-card
// line; the caller then settles the sale at once. Enter in the uses box
// confirms as OK does. Too many uses, or a card with none left, is refused
// in words as soon as the box is left or confirmed, and the dialog stays open.
#include <QDialog>

#include "cashier/member_card/member_card.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::till {

struct CountFormInput {
  MemberRow card;
  CountCardView view;
};

class TcountForm : public QDialog {
  Q_OBJECT

 public:
  TcountForm(const CountFormInput& in, SaleEngine& engine, Sale& sale, QWidget* parent = nullptr);

  QString card_id() const { return QString::fromStdString(in_.card.card_id); }
  // The uses went onto the sale.
  bool apply_card() const { return apply_card_; }

  void OKbtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // False when the typed number was refused and the box took the focus back.
  bool timesEditExit();
  void refuse(const QString& message);

  CountFormInput in_;
  SaleEngine& engine_;
  Sale& sale_;
  bool apply_card_ = false;
  bool refusing_ = false;
  QLabel* idLbl;
  QLabel* nameLabel;
  QLabel* countLabel;
  QLabel* spentLabel;
  QLineEdit* timesEdit;
  QPushButton* OKbtn;
  QPushButton* sBitBtn1;
};

// Shows the dialog modally over parent; true when the uses are on the sale.
bool RunCountDialog(QWidget* parent, const CountFormInput& in, SaleEngine& engine, Sale& sale);

}  // namespace shop::till
