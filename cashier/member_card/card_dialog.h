#pragma once
// The member-card dialog (TcardinputForm, "会员卡"): the card looked up and
// shown in full, its gifts, and what can be done with it: confirm it onto the
// sale, exchange points, pay from its stored value, print its details and
// bind a waiting WeChat card to it. A card the database does not know leads
// to the card issue. The dialog works on the sale through the member unit;
// what the till does afterwards (focus, status line, the card box) it reads
// from outcome().
#include <QDialog>
#include <functional>
#include <optional>

#include "cashier/member_card/member_card.h"
#include "cashier/shared/net_wait_dialog.h"

class QPushButton;
class QLineEdit;
class QTableWidget;

namespace shop::ui {
struct HeadPicture;
}

namespace shop::till {

// What the dialog needs besides the sale; tests replace the network parts.
struct CardDialogContext {
  MemberData& members;
  SaleEngine& engine;
  Sale& sale;
  bool online = false;
  std::string shopId;
  QString appPath;       // where memberinfo.txt is written
  bool noPrint = false;  // printing switched off
  PrintFileHook print;   // prints a text file; unset prints nothing
  // The till's card issue with the number typed; the new number when saved.
  std::function<std::optional<QString>(QWidget* parent, const QString& cardNo)> newCard;
  // Unset: QueryWxCardDetail (none offline) and DownloadHeadPicture. Both run
  // on the task pool behind a wait.
  std::function<std::optional<WxCardDetail>(const std::string& code)> wxQuery;
  std::function<ui::HeadPicture(const std::string& url)> headPicture;
  // What a refund of the sale puts back onto its card from stored value (a
  // part below 0); unset: nothing, the refund is cash.
  StoredBackHook storedBack;
};

struct CardDialogInput {
  QString cardText;  // into the card box
  // A WeChat card code waiting to be bound to the next card applied.
  std::string BandWxCard;
  std::string ANickName;
  std::string AHeadUrl;
};

struct [[nodiscard]] CardDialogOutcome {
  bool apply_card = false;       // the card is on the sale
  bool clearBarcodeBox = false;  // closed with Escape
  bool paidFromStoredValue = false;
  bool storedCoversDue = false;  // the settle button takes the focus, else the cash box
  QString status;                // for the status line
  // A code scanned while the dialog was up that is no card: the next goods,
  // for the till's code box once the dialog has closed.
  QString scanned;
};

class TcardinputForm : public QDialog {
  Q_OBJECT

 public:
  TcardinputForm(CardDialogContext ctx, const CardDialogInput& in, QWidget* parent = nullptr);
  ~TcardinputForm() override;

  const CardDialogOutcome& outcome() const { return outcome_; }
  bool query() const { return query_; }
  bool apply_card() const { return outcome_.apply_card; }
  QString cardNo() const { return cardNo_; }
  int disrate() const { return view_ ? view_->disrate : 100; }
  const std::string& BandWxCard() const { return in_.BandWxCard; }

  void queryMember();
  // Applies the shown member to the sale; false when it was refused.
  [[nodiscard]] bool ApplyMemberCard();
  void OkbtnClick();
  void jifenBtnClick();
  void cardcashBtnClick();
  void PrintMemberInfo();
  void ShowCardGifts();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void showMember(const MemberRow& row);
  void showPickList(const std::vector<MemberRow>& rows);
  void pickListChoose();
  void hidePickList();
  void clearShown();
  void rerunFor(const QString& text);
  // Characters typed where they would land on a button, or over the shown
  // card's number (which they replace, never join), then Enter: a scan.
  bool scanKey(QObject* o, QKeyEvent* k);
  void takeScan(const QString& code);
  std::optional<WxCardDetail> askWxCard(const std::string& code);

  CardDialogContext ctx_;
  CardDialogInput in_;
  CardDialogOutcome outcome_;
  QString cardNo_;
  bool query_ = false;
  bool shownOnce_ = false;
  bool asking_ = false;  // a box is up for the card box being left
  bool closed_ = false;
  QString scan_;            // a scan under way, typed where no box shows it
  bool scanInBox_ = false;  // typed over the shown card's number in the card box
  std::optional<CardView> view_;
  std::vector<MemberRow> pickRows_;

 public:
  QLineEdit* cardNoEdit;
  QTableWidget* ListView;
  QTableWidget* listGrid;
  QTableWidget* sListView1;
  QPushButton* Okbtn;
  QPushButton* jifenBtn;
  QPushButton* cardcashBtn;
  QPushButton* sSpeedButton1;
};

// The wait shown while a card text is asked about as a WeChat card.
NetWaitOptions WxCardWait();

// Shows the dialog modally over parent and returns what the till does next.
CardDialogOutcome RunCardDialog(QWidget* parent, CardDialogContext ctx, const CardDialogInput& in);

}  // namespace shop::till
