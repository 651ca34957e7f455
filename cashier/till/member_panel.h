#pragma once
// The member panel of the till window: the card box, the member's name,
// card class, level, discount rate, points and balance, and the member pick
// grid shown over the sale list. The member itself is the Sale's; the
// look-ups and every change of card go through the member unit
// (cashier/member_card/member_card.h), so the prices always follow the card on the
// sale, or no card.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/member_card.h"
#include "cashier/till/input_rule.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace shop::till {

struct TillParts;
class DbMemberData;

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
  bool cardBoxEmpty() const;
  // The card box shows the card on the sale, or a pushed card number not
  // looked up yet: a scan must not be joined to it, and Backspace clears it whole.
  bool cardBoxHoldsCard() const;
  // A card number pushed (WeChat) into the card box; leaving the box looks it up.
  void showPushedCard(const QString& cardId);
  // A scan typed into the card box went to the code box: a pushed number
  // there is looked up once the scan has ended (runHeldLookup), not in the
  // middle of it.
  void holdLookupForScan();
  void runHeldLookup();

  // A scan into the card box, as if typed there and entered.
  void scanCard(const QString& code);
  // The member card dialog with the card box's text (the points key, F8).
  void CardDialogKey();
  // The card box lost the focus: the look-up.
  void cardNoEditExit();
  // Enter in the card box: the look-up, then on to the code box unless the
  // look-up took the focus elsewhere (the pick list, a dialog).
  void cardNoEditKeyPress();
  // The card box changed; emptied, it takes the member off.
  void cardNoEditChange();
  // Takes the member off the sale and reprices it for no card.
  void ClearCardEdt();
  // Enter or a double click in the member pick grid.
  void memberGridChoose();
  void hideMemberGrid();
  // Esc in the member pick grid: it goes, and the card box shows again the
  // card on the sale (or nothing) in place of the text that found several.
  void leaveMemberGrid();
  // Opens the card dialog with a card text and a WeChat code waiting to be bound.
  void ShowCardDialog(const QString& cardText, const CardDialogInput& wx = {});
  // Puts a card on the sale by its number, as if it were typed again (a held
  // order coming back); false when it was refused.
  [[nodiscard]] bool ApplyMemberCard(const std::string& cardId);
  // A held count-card use back on its card, its uses to be taken at the
  // settle; the refusal, the sale unchanged then.
  [[nodiscard]] std::optional<QString> ApplyCountCardAgain(const std::string& cardId, int64_t uses);
  // The balance box after the card's balance was read again.
  void showBalance();
  // The sale was cleared (a settle, a hold): the card box and the member's
  // boxes are emptied without taking a card off the sale again.
  void saleCleared();

  // The keys this panel's controls handle themselves: true when taken.
  bool ControlKeyPress(QObject* target, QKeyEvent* e);
  bool isPickGrid(const QObject* target) const;
  InputPlace placeOf(const QObject* target) const;
  // The points box as shown ("10.5").
  QString pointsText() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void showMemberBoxes();
  void clearMemberBoxes();
  void openCountCard(const MemberRow& row);
  // The card box text found no member and is no goods: a WeChat card, or
  // the offer to issue the card.
  void notAMember(const std::string& text);
  // Asks the web API, behind a wait, whether the text is a WeChat card.
  std::optional<WxCardDetail> askWxCard(const std::string& code);
  using NewCardDialog = std::function<std::optional<QString>(QWidget*, db::Connection&, const QString&)>;
  NewCardDialog newCardDialog() const;
  void emptyCardBox();
  void restoreCardBox();
  void afterCardDialog(const CardDialogOutcome& out);
  CardDialogContext cardContext();

  TillParts& parts_;
  std::unique_ptr<DbMemberData> members_;
  std::vector<MemberRow> pickRows_;
  QStandardItemModel* pickModel_ = nullptr;
  bool exitHeld_ = false;               // the card dialog from the points key is up
  bool clearing_ = false;               // the card box is being emptied by the panel itself
  bool notFoundPending_ = false;        // a text no member has waits for its questions
  QString pushedCard_;                  // a pushed card number in the box, not looked up yet
  bool scanHold_ = false;               // its look-up waits for the end of a scan
  bool enterLookup_ = false;            // Enter in the card box is looking its text up
  std::optional<QString> enteredText_;  // looked up by Enter, as the box is left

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
