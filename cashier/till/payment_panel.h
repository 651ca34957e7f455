#pragma once
// The payment panel of the till window: the totals, the amount due, the
// cash, other-means and stored-value boxes, the change, the whole-order
// discount button and the settle buttons. The customer display follows the
// amount due, the cash and the change.
#include <QObject>
#include <optional>

#include "cashier/sale/sale_line.h"
#include "cashier/settle/scan_pay.h"
#include "cashier/till/input_rule.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace shop::ui {
class MoneyEdit;
}

namespace shop::db {
class Connection;
}

namespace shop::till {

struct TillParts;

// What a refund of the sale may put back onto its card (StoredBackRoom of
// its return lines' receipts); 0 without a card, or when it cannot be read
// (logged: the refund is then cash).
Money StoredBackRoomOf(db::Connection& conn, const Sale& sale);

class PaymentPanel : public QObject {
  Q_OBJECT

 public:
  explicit PaymentPanel(TillParts& parts);
  ~PaymentPanel() override;

  // The totals and pay boxes; the settle buttons beside them.
  QWidget* build(QWidget* parent);
  QWidget* buildSettleButtons(QWidget* parent);
  void connectParts();

  InputPlace placeOf(const QObject* target) const;
  void setCurrencySymbol(const QString& sign);
  void setDiscountKeyHint(const QString& key);
  // The setting that allows other means; the box takes them only while
  // something is due.
  void setOtherMeansEnabled(bool enabled);
  // The boxes as typed go into the sale before the engine recounts it.
  void syncPayBoxes(Sale& sale) const;
  // The totals, change, bank-card box and settle button after a recount.
  void showTotals(const Sale& sale);
  void clearChange();
  void focusCash();
  void focusSettle();
  // The stored-value box: what is paid from the card, and whether it may be typed.
  void setStoredValue(const QString& text, bool enabled);
  bool cashEmpty() const;
  // A sale the other boxes already cover (a count card's uses, the card's
  // stored value) settles on a cash box of 0: an empty box would stop the
  // settle's payment check.
  void zeroCashWhenCovered();

  // ---- payment entry (payment_entry.cpp) ----
  // The payment check on the boxes: the change written, the stage set, the
  // focus moved. A charge that stands keeps the other-means box.
  bool CheckPayment();
  void receivemoneyEditKeyPress();  // Enter in the cash box
  void yinlianEditEnter();          // the other-means box took the focus
  void kafuEditExit();              // the stored-value box lost it
  // The last payment check refused what the card pays (its status says why).
  bool storedRefused() const { return storedRefused_; }
  // What the stored-value box proposes now (StoredPartProposal).
  Money proposedStored() const;
  // The box back to the proposal after the save refused its value.
  void resetStoredToProposal() { SetStoredBox(proposedStored()); }
  void changeMoneyEditChange(const QString& text);
  // The keys of the other-means and stored-value boxes: true when taken.
  bool ControlKeyPress(QObject* target, QKeyEvent* e);

  Money due() const;
  Money other() const;
  Money stored() const;
  QString mode() const;
  QString changeText() const;
  // The sale at the unit prices in force (the hidden total box).
  QString totalText() const;
  void setOther(Money m);
  void setMode(const QString& mode);
  void setSettleEnabled(bool enabled);
  void setChangeText(const QString& text);
  // A standing charge fixes the other-means box and its mode.
  void showCharge(const ScanCharge& charge);
  // The end of a sale: the pay boxes and the mode emptied, the change kept.
  void clearPayment();

 private:
  QWidget* buildTotals(QWidget* parent);
  void buildPayGrid(QWidget* pay, QVBoxLayout* into);
  bool eventFilter(QObject* o, QEvent* e) override;
  void refuseStored(const char* why);
  std::optional<const char*> storedBackRefusal() const;
  void SetStoredBox(Money m);
  bool modeDialogOpen_ = false;
  bool storedRefused_ = false;

  TillParts& parts_;

  QLabel* totalMoneyLbl = nullptr;
  QLineEdit* totalMoneyEdit = nullptr;
  QLineEdit* realmoneyEdit = nullptr;
  ui::MoneyEdit* receivemoneyEdit = nullptr;
  ui::MoneyEdit* yinlianEdit = nullptr;
  ui::MoneyEdit* kafuEdit = nullptr;
  ui::MoneyEdit* changeMoneyEdit = nullptr;
  QLabel* cashSignLbl = nullptr;
  QLabel* yinlianSignLbl = nullptr;
  QLabel* kafuSignLbl = nullptr;
  QLabel* changeSignLbl = nullptr;
  QLabel* Label14 = nullptr;
  QPushButton* DiscountBtn = nullptr;
  QPushButton* printBtn = nullptr;
  QPushButton* jiesuanBtn = nullptr;
  QPushButton* printPreBtn = nullptr;
};

}  // namespace shop::till
