#pragma once
// The member panel of the till window: the card box, the member's name,
// card class, level, discount rate, points and balance, and the member pick
// grid shown over the sale list. The member itself is the Sale's.
#include <QObject>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace shop::till {

struct TillParts;

class MemberPanel : public QObject {
  Q_OBJECT

 public:
  explicit MemberPanel(TillParts& parts);
  ~MemberPanel() override;

  // The pick grid goes over `listArea` (the sale list).
  QWidget* build(QWidget* parent, QWidget* listArea);
  void connectParts();

  // The terminal's points key in the card caption's hint.
  void setPointsKeyHint(const QString& key);
  void setEnabled(bool enabled);
  void focusCard();
  // The card box has the focus when the window becomes the active one with
  // an empty sale, unless the card dialog is up.
  void windowActivated();

  // The member card dialog with the card box's text (the points key, F8).
  void CardDialogKey();
  // The card box lost the focus.
  void cardNoEditExit();

  // The keys this panel's controls handle themselves: true when taken.
  bool ControlKeyPress(QObject* target, QKeyEvent* e);
  bool isPickGrid(const QObject* target) const;

 private:
  TillParts& parts_;

  QWidget* leftbuttomPanel = nullptr;
  QLabel* cardLbl = nullptr;
  QLineEdit* cardNoEdit = nullptr;
  QLineEdit* mnameEdit = nullptr;
  QLineEdit* cardtypeEdit = nullptr;
  QLineEdit* mtypeEdit = nullptr;
  QLineEdit* addupEdit = nullptr;
  QLineEdit* disRateEdit = nullptr;
  QLineEdit* yuEEdit = nullptr;
  QTableView* memberGrid = nullptr;
};

}  // namespace shop::till
