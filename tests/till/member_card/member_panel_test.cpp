// The member panel of the till window: the card box's look-up, the card and
// count-card dialogs it opens, and the prices following the card on the sale.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "common/ui/moneyedit.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::kCrisps;
using shop::test::kWater;
using shop::test::Part;

// Index of the subtotal column in the till's sale grid.
constexpr int kSubtotalColumn = 6;

// Runs the real till window with the member hooks below and checks the card panel, the sale grid
// and the database it writes.
class MemberPanelWindow : public ::testing::Test, public shop::test::SaleWindow {
 protected:
  // The real dialogs, run without their own event loop: the card dialog
  // confirms or closes as the test says, the count dialog takes `uses`.
  TillWindowOptions memberOptions() {
    TillWindowOptions o = options();
    // Records the text the dialog was opened with. processEvents runs the dialog's look-up of that
    // text before printing or confirming.
    o.cardDialog = [this](QWidget*, CardDialogContext ctx, const CardDialogInput& in) {
      cardTexts.push_back(in.cardText);
      TcardinputForm f(std::move(ctx), in);
      f.show();
      QApplication::processEvents();
      if (printSheet) f.PrintMemberInfo();
      if (confirm) f.Okbtn->click();
      return f.outcome();
    };
    // Fills in `uses`, presses OK and returns whether the dialog applied the card. A refused value
    // leaves the card off the sale.
    o.countDialog = [this](QWidget*, const CountFormInput& in, SaleEngine& engine, Sale& sale) {
      countCards.push_back(in.card.card_id);
      TcountForm f(in, engine, sale);
      f.show();
      Part<QLineEdit>(f, "timesEdit")->setText(uses);
      Part<QPushButton>(f, "OKbtn")->click();
      return f.apply_card();
    };
    // No code is ever a WeChat card here, unless a test sets its own hook.
    o.wxCardQuery = [](const std::string&) { return std::optional<WxCardDetail>(); };
    o.printTextFile = [this](const QString& path) { printed.push_back(path); };
    return o;
  }
  // Select-all then insert replaces whatever the box held before Return is pressed.
  void typeCard(const QString& text) {
    auto* box = Part<QLineEdit>(*w, "cardNoEdit");
    box->setFocus();
    box->selectAll();
    box->insert(text);
    QTest::keyClick(box, Qt::Key_Return);
    // What a text no member has leads to comes once the focus has moved on.
    QApplication::processEvents();
  }
  QString box(const char* name) { return Part<QLineEdit>(*w, name)->text(); }

  // When false, the card dialog closes without confirming.
  bool confirm = true;
  bool printSheet = false;
  QString uses = "1";
  std::vector<QString> cardTexts;
  std::vector<std::string> countCards;
  std::vector<QString> printed;
};

// Card 8001 brings its class's special price, 3.00 for crisps instead of 6.50, and fills the
// panel. Clearing the box takes the card off and restores the price, and the card-pay box is
// disabled again.
TEST_F(MemberPanelWindow, CardOnAndOffTheSaleRepricesIt) {
  open(memberOptions());
  scan(kCrisps);
  EXPECT_EQ(cell(0, kSubtotalColumn), "6.50");
  typeCard("8001");
  EXPECT_EQ(cardTexts, (std::vector<QString>{"8001"}));
  EXPECT_EQ(w->sale().card_id, "8001");
  EXPECT_EQ(cell(0, kSubtotalColumn), "3.00");  // the class's special price
  EXPECT_EQ(box("mnameEdit"), QStringLiteral("张三"));
  EXPECT_EQ(box("cardtypeEdit"), QStringLiteral("积分卡"));
  EXPECT_EQ(box("mtypeEdit"), QStringLiteral("金卡"));
  EXPECT_EQ(box("disRateEdit"), "90");
  EXPECT_EQ(box("yuEEdit"), "500.00");
  EXPECT_EQ(box("addupEdit"), "120.0");
  EXPECT_TRUE(Part<ui::MoneyEdit>(*w, "kafuEdit")->isEnabled());
  Part<QLineEdit>(*w, "cardNoEdit")->clear();
  EXPECT_FALSE(w->sale().ismember);
  EXPECT_EQ(cell(0, kSubtotalColumn), "6.50");
  EXPECT_EQ(box("mnameEdit"), "");
  EXPECT_FALSE(Part<ui::MoneyEdit>(*w, "kafuEdit")->isEnabled());
}

TEST_F(MemberPanelWindow, DialogClosedWithoutApplyingTakesTheEarlierCardOff) {
  open(memberOptions());
  scan(kCrisps);
  typeCard("8001");
  ASSERT_EQ(cell(0, kSubtotalColumn), "3.00");
  // F8 from the barcode box reopens the dialog on the card already in the box. Closing it
  // unconfirmed takes that card off the sale and empties the box.
  confirm = false;
  Part<QLineEdit>(*w, "barcodeinputEdit")->setFocus();
  press(Qt::Key_F8);  // the card dialog with the card box's text
  EXPECT_EQ(cardTexts.back(), "8001");
  EXPECT_FALSE(w->sale().ismember);
  EXPECT_EQ(box("cardNoEdit"), "");
  EXPECT_EQ(cell(0, kSubtotalColumn), "6.50");
  EXPECT_FALSE(w->shell().CardDialogActive);
}

// Two members now share one name, so the pick list appears first and no dialog opens until a row
// is chosen.
TEST_F(MemberPanelWindow, SharedNameShowsThePickListAndTheChoiceOpensTheDialog) {
  dm->conn().exec("UPDATE member SET name = '同名' WHERE card_id IN ('8001', '8002')");
  open(memberOptions());
  typeCard(QStringLiteral("同名"));
  auto* grid = Part<QTableView>(*w, "memberGrid");
  ASSERT_TRUE(grid->isVisible());
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_TRUE(cardTexts.empty());
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_FALSE(grid->isVisible());
  EXPECT_EQ(cardTexts, (std::vector<QString>{"8002"}));
  EXPECT_EQ(w->sale().card_id, "8002");
}

// A count card found by phone opens the count dialog, not the card dialog. Its two uses are
// settled at once, taking the card from 5 left to 3 and its spent count from 0 to 2, and the sale
// is emptied for the next customer.
TEST_F(MemberPanelWindow, CountCardFoundByPhoneTakesItsUses) {
  dm->conn().exec(
      "INSERT INTO member (card_id, name, tel, status, cardtype, count, count_spent, enddate) "
      "VALUES ('C9', '钱七', '13700000009', -1, -1, 5, 0, '2031-12-31')");
  open(memberOptions());
  uses = "2";
  typeCard("13700000009");
  EXPECT_EQ(countCards, (std::vector<std::string>{"C9"}));
  EXPECT_TRUE(cardTexts.empty());
  // Settled at once: the uses the sale carried are in the order and off the card.
  EXPECT_EQ(dm->conn().scalarText("SELECT barcode || '/' || amount FROM order_detail"), "次卡消费/2.0");
  EXPECT_EQ(dm->conn().scalarText("SELECT count || '/' || count_spent FROM member WHERE card_id = 'C9'"),
            "3/2");
  EXPECT_EQ(w->status1Text(), QStringLiteral("处理完毕，等待下一位顾客"));
  EXPECT_FALSE(w->sale().countUse);
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(box("cardNoEdit"), "");
}

// The expired count card is refused with a message and the box is cleared before any dialog opens.
TEST_F(MemberPanelWindow, ExpiredCountCardRefusedBeforeTheDialog) {
  dm->conn().exec(
      "INSERT INTO member (card_id, status, cardtype, count, enddate) VALUES ('C8', -1, -1, 5, "
      "'2020-01-01')");
  open(memberOptions());
  typeCard("C8");
  EXPECT_TRUE(countCards.empty());
  EXPECT_EQ(prompter.lastText(), kCardExpired);
  EXPECT_EQ(box("cardNoEdit"), "");
}

// The new-card offer gets no scripted answer here. Text that is only blanks sells without a card.
TEST_F(MemberPanelWindow, UnknownNumberGetsTheOfferAndAnEmptyBoxSellsWithoutCard) {
  open(memberOptions());
  typeCard("nobody");
  EXPECT_EQ(w->status1Text(), kCardNotFound);
  EXPECT_EQ(prompter.lastText(), kNewCardQuestion);
  EXPECT_EQ(box("cardNoEdit"), "");  // declined: the status line says why it is gone
  EXPECT_TRUE(cardTexts.empty());
  typeCard("   ");
  EXPECT_EQ(w->status1Text(), QStringLiteral("无会员卡收银"));
}

// Answering yes runs the new-card hook, and the issued card then goes through the card dialog like
// any found card.
TEST_F(MemberPanelWindow, UnknownNumberIssuedThereIsShownInTheCardDialog) {
  TillWindowOptions o = memberOptions();
  std::vector<QString> issued;
  o.newCardDialog = [&](QWidget*, db::Connection& conn, const QString& no) -> std::optional<QString> {
    issued.push_back(no);
    conn.exec(
        "INSERT INTO member (card_id, name, status, cardtype, discount, enddate) "
        "VALUES (?, '新会员', -1, 0, 100, '2031-12-31')",
        no.toStdString());
    return no;
  };
  open(std::move(o));
  scan(kCrisps);
  prompter.answerYes();
  typeCard("N77");
  EXPECT_EQ(issued, (std::vector<QString>{"N77"}));
  EXPECT_EQ(cardTexts, (std::vector<QString>{"N77"}));
  EXPECT_EQ(w->sale().card_id, "N77");
  EXPECT_EQ(box("mnameEdit"), QStringLiteral("新会员"));
}

// A goods code scanned into the card box (it has the focus on an empty sale)
// goes on the sale, whether the till is online or not; only a text that is no
// goods is asked about as a WeChat card.
TEST_F(MemberPanelWindow, GoodsCodeInTheCardBoxGoesOnTheSale) {
  // The window is rebuilt for each pass; the reset at the end destroys the window of the pass
  // before.
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    TillWindowOptions o = memberOptions();
    std::vector<std::string> asked;
    o.wxCardQuery = [&asked](const std::string& code) {
      asked.push_back(code);
      return std::optional<WxCardDetail>();
    };
    open(std::move(o));
    dm->state().IsOnline = online;
    dm->state().ShopID = "S1";
    prompter.clear();
    // kWater is a goods code. It lands on the sale without a WeChat query, a box or a card dialog,
    // and the focus moves to the barcode box.
    typeCard(QString::fromLatin1(kWater));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), kWater);
    EXPECT_EQ(box("cardNoEdit"), "");
    EXPECT_TRUE(Part<QLineEdit>(*w, "barcodeinputEdit")->hasFocus());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(prompter.count(), 0);
    EXPECT_TRUE(cardTexts.empty());
    w.reset();
  }
}

// Online, each text that is no member is asked about as a WeChat card. WX1 gets the bind question,
// and X2, which is not a WeChat card, gets the new-card question.
TEST_F(MemberPanelWindow, OnlineAWeChatCardIsOfferedForBindingAnythingElseForIssue) {
  TillWindowOptions o = memberOptions();
  std::vector<std::string> asked;
  o.wxCardQuery = [&asked](const std::string& code) -> std::optional<WxCardDetail> {
    asked.push_back(code);
    if (code == "WX1") return WxCardDetail{"小明", ""};
    return std::nullopt;
  };
  open(std::move(o));
  dm->state().IsOnline = true;
  dm->state().ShopID = "S1";
  typeCard("WX1");
  EXPECT_EQ(prompter.lastText(), kBindQuestion);
  EXPECT_EQ(box("cardNoEdit"), "WX1");  // declined: nothing happens, nothing is lost
  typeCard("X2");
  EXPECT_EQ(asked, (std::vector<std::string>{"WX1", "X2"}));
  EXPECT_EQ(prompter.lastText(), kNewCardQuestion);
}

// printSheet makes the card-dialog hook call PrintMemberInfo before confirming, which reaches the
// window's print hook with the sheet's path.
TEST_F(MemberPanelWindow, F2InTheDialogGoesToThePrintHook) {
  open(memberOptions());
  printSheet = true;
  typeCard("8001");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(printed[0].endsWith("memberinfo.txt"));
}

}  // namespace
}  // namespace shop::till::test
