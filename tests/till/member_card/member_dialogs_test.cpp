// The member-card dialog, the count-card dialog and the till's card issue,
// driven by their keys and buttons over a fresh shop, without the till window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/card_issue_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "common/ui/head_picture.h"
#include "common/ui/moneyedit.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till/dialog_driver.h"
#include "tests/support/till/member_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::Child;
using shop::test::Focused;
using shop::test::Press;
using shop::test::ScriptedPrompter;
using shop::test::ShowActive;
using shop::test::Type;
using ui::BoxKind;

// Fixture for the member-card dialog: every test starts with two units of goods "6901" at 10 on
// the sale, so 20.00 is due before any card is applied.
class CardDialog : public MemberShop {
 protected:
  void SetUp() override {
    // Kept so tests can attach card-scheme gifts to this goods row.
    goods_ = AddGoods("6901", "10");
    // Scanned twice rather than once, so that a scheme's three free units are seen to cover only
    // the two sold.
    Scan("6901");
    Scan("6901");
  }
  // Builds the dialog's context over the fixture's members, engine and sale, with hooks that
  // record each call so tests can check what the dialog asked for.
  CardDialogContext Context() {
    // The remaining members start as empty or false values; the path and the hooks are filled in
    // below.
    CardDialogContext c{members_, engine_, sale_, false, {}, {}, false, {}, {}, {}, {}, {}};
    c.appPath = shop_.dir();
    // Records whether the file still exists while it is being printed, because the F2 test also
    // checks that it is deleted once printing is done.
    c.print = [this](const QString& path) {
      printed_.push_back(path);
      printedExisted_ = QFile::exists(path);
    };
    // Only the code "WXCODE" comes back as a WeChat card; any other code answers nothing, which
    // sends an unknown number on to the new-card question.
    c.wxQuery = [this](const std::string& code) -> std::optional<WxCardDetail> {
      wxAsked_.push_back(code);
      if (code == "WXCODE") return WxCardDetail{"小明", "http://127.0.0.1/h.jpg"};
      return std::nullopt;
    };
    // A failing read returns only an error text. Otherwise a non-empty URL gives four bytes, which
    // the binding test finds again as length 4 in wxheadpic; an empty URL gives an empty picture.
    c.headPicture = [this](const std::string& url) {
      ui::HeadPicture p;
      if (pictureFails_) {
        p.error = QStringLiteral("微信头像无法读取");
      } else if (!url.empty()) {
        p.bmp = QByteArray("BMxx");
      }
      return p;
    };
    // Issues the card by adding a member named 新会员 and returns the same number, so the dialog can
    // look it up again and show it.
    c.newCard = [this](QWidget*, const QString& cardNo) -> std::optional<QString> {
      issued_.push_back(cardNo);
      AddMember(cardNo.toStdString(), "新会员");
      return cardNo;
    };
    return c;
  }
  // A non-empty `wxCode` opens the dialog with a WeChat code already waiting to be bound to the
  // card that is found.
  std::unique_ptr<TcardinputForm> Open(const QString& text, const std::string& wxCode = {}) {
    CardDialogInput in;
    in.cardText = text;
    in.BandWxCard = wxCode;
    auto f = std::make_unique<TcardinputForm>(Context(), in);
    ShowActive(*f);
    QApplication::processEvents();  // the look-up of the preset card text
    return f;
  }
  // Reads the value column of the detail grid. The tests use row 0 for the name, row 1 for the
  // phone, row 2 for points and row 3 for the balance.
  QString Detail(TcardinputForm& f, int row) { return f.ListView->item(row, 1)->text(); }

  // Records each message box the dialogs show and hands out the answers scripted with answerYes,
  // answerNo and answerInput.
  ScriptedPrompter prompter_;
  int64_t goods_ = 0;
  std::vector<QString> printed_;
  bool printedExisted_ = false;
  std::vector<std::string> wxAsked_;
  bool pictureFails_ = false;
  // Numbers passed to the new-card hook, in order.
  std::vector<QString> issued_;
};

// The text is typed in lower case but the card is found as VIP8. Its scheme G1 lists three units
// of the goods; the used column stays empty because nothing from the scheme has been given yet.
TEST_F(CardDialog, CardInLowerCaseShownWithDetailsAndGiftsThenConfirmed) {
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 3)", goods_);
  AddMember("VIP8", "王五", "139", "mbatch = 'G1', discount = 90, balance = 20, addup = 5");
  auto f = Open("vip8");
  EXPECT_EQ(f->windowTitle(), QStringLiteral("会员卡"));
  EXPECT_TRUE(f->query());
  EXPECT_EQ(f->cardNo(), "VIP8");
  EXPECT_EQ(Detail(*f, 0), QStringLiteral("王五"));
  EXPECT_EQ(Detail(*f, 3), QStringLiteral("￥20.00"));
  EXPECT_EQ(f->ListView->rowCount(), 11);
  ASSERT_EQ(f->sListView1->rowCount(), 1);
  EXPECT_EQ(f->sListView1->item(0, 0)->text(), "6901");
  EXPECT_EQ(f->sListView1->item(0, 2)->text(), "3");
  EXPECT_EQ(f->sListView1->item(0, 3)->text(), "");
  EXPECT_TRUE(f->Okbtn->isEnabled());
  EXPECT_EQ(Focused(), f->Okbtn);
  EXPECT_TRUE(f->jifenBtn->isEnabled());
  EXPECT_TRUE(f->cardcashBtn->isEnabled());
  f->Okbtn->click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(f->outcome().apply_card);
  // Confirming takes the card onto the sale and re-prices its lines without showing a single box.
  EXPECT_EQ(sale_.card_id, "VIP8");
  // The class's rate, and the scheme's three free units cover the two sold.
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellDiscount], "90");
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellGiftUnits], "2");
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellSubtotal], "0.00");
  EXPECT_EQ(prompter_.count(), 0);
}

// Escape still ends the dialog with Accepted. It is the outcome that tells the till not to apply
// the card and to clear its barcode box.
TEST_F(CardDialog, EscapeWithoutConfirmingLeavesTheSaleAnonymous) {
  AddMember("VIP8", "王五", "139", "discount = 90");
  auto f = Open("VIP8");
  Press(Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_FALSE(f->outcome().apply_card);
  EXPECT_TRUE(f->outcome().clearBarcodeBox);
  EXPECT_FALSE(sale_.ismember);
}

// The card's end date is past. Confirming is disabled from the start, but paying from its balance
// stays enabled and is refused only when it is tried.
TEST_F(CardDialog, ExpiredCardWithBalance) {
  AddMember("E1", "", "", "enddate = '2026-03-01', balance = 50");
  auto f = Open("E1");
  EXPECT_EQ(prompter_.lastText(), kCardExpired);
  EXPECT_FALSE(f->Okbtn->isEnabled());
  EXPECT_TRUE(f->cardcashBtn->isEnabled());
  // F8 repeats the expiry warning and closes the dialog without taking any stored value.
  Press(Qt::Key_F8);
  EXPECT_EQ(prompter_.last().kind, BoxKind::Warning);
  EXPECT_EQ(prompter_.lastText(), kCardExpired);
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->outcome().apply_card);
  EXPECT_EQ(sale_.pay.stored, "");
}

// A balance of 100 covers the 20.00 due. F8 pays the whole amount from the card and closes, with a
// status text for the till.
TEST_F(CardDialog, StoredValueThatCoversTheDue) {
  AddMember("R1", "", "", "balance = 100");
  auto f = Open("R1");
  Press(Qt::Key_F8);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(f->outcome().apply_card);
  EXPECT_TRUE(f->outcome().storedCoversDue);
  EXPECT_EQ(f->outcome().status, QStringLiteral("已通过会员卡储值收款"));
  EXPECT_EQ(sale_.pay.stored, "20.00");
}

// Two members share a name, so the dialog shows a pick list instead of a card. Down then Return
// chooses the second row, B2, and runs the look-up on it.
TEST_F(CardDialog, SharedNamePickListRunsTheLookUpOnTheChosenCard) {
  AddMember("B1", "赵六", "111");
  AddMember("B2", "赵六", "222");
  auto f = Open("赵六");
  ASSERT_TRUE(f->listGrid->isVisible());
  EXPECT_EQ(f->listGrid->rowCount(), 2);
  EXPECT_EQ(Focused(), f->listGrid);
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_FALSE(f->listGrid->isVisible());
  EXPECT_EQ(f->cardNo(), "B2");
  EXPECT_EQ(Detail(*f, 1), "222");
}

// The unknown number is first asked about as a WeChat card and only then offered for issue. The
// yes answer issues N77, which is then shown like any found card.
TEST_F(CardDialog, UnknownNumberLeadsToTheCardIssueAndShowsTheNewCard) {
  prompter_.answerYes();
  auto f = Open("N77");
  ASSERT_EQ(prompter_.count(BoxKind::Question), 1);
  EXPECT_EQ(prompter_.boxes()[0].text, kNewCardQuestion);
  EXPECT_EQ(issued_, (std::vector<QString>{"N77"}));
  EXPECT_EQ(wxAsked_, (std::vector<std::string>{"N77"}));
  EXPECT_TRUE(f->query());
  EXPECT_EQ(Detail(*f, 0), QStringLiteral("新会员"));
  f->Okbtn->click();
  EXPECT_EQ(sale_.card_id, "N77");
}

// Declining the offer leaves the dialog open with no card found.
TEST_F(CardDialog, UnknownNumberNotIssued) {
  prompter_.answerNo();
  auto f = Open("N77");
  EXPECT_TRUE(issued_.empty());
  EXPECT_FALSE(f->query());
  EXPECT_TRUE(f->isVisible());
}

// WXCODE names no local card but is a WeChat card. Answering yes keeps the code for binding and
// empties the box for the local card number. Confirming L1 then writes the code, the nickname and
// the 4-byte head picture to that member.
TEST_F(CardDialog, WeChatCodeInTheDialogBoxIsBoundToTheLocalCardTypedNext) {
  const int64_t id = AddMember("L1", "李", "135");
  prompter_.answerYes();
  auto f = Open("WXCODE");
  EXPECT_EQ(prompter_.lastText(), kBindQuestion);
  EXPECT_EQ(f->BandWxCard(), "WXCODE");
  EXPECT_EQ(f->cardNoEdit->text(), "");
  Type("L1");
  Press(Qt::Key_Return);
  ASSERT_TRUE(f->query());
  f->Okbtn->click();
  EXPECT_TRUE(f->outcome().apply_card);
  EXPECT_EQ(Col(id, "wxcardid"), "WXCODE");
  EXPECT_EQ(Col(id, "wxnickname"), "小明");
  EXPECT_EQ(conn().scalarText("SELECT length(wxheadpic) FROM member WHERE rowid = ?", id), "4");
}

// The code is preset when the dialog opens. The picture's read error is shown on confirm, and
// nothing is bound or applied, so the dialog stays open.
TEST_F(CardDialog, HeadPictureThatCannotBeReadStopsTheBinding) {
  const int64_t id = AddMember("L1");
  pictureFails_ = true;
  auto f = Open("L1", "WXCODE");
  f->Okbtn->click();
  EXPECT_EQ(prompter_.last().kind, BoxKind::Error);
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("微信头像无法读取"));
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->outcome().apply_card);
  EXPECT_EQ(Col(id, "wxcardid"), "");
  EXPECT_FALSE(sale_.ismember);
}

// With addup 100, the first answer "abc" is refused with an info box. The second answer, 30, is
// stored as the exchange, and the points row shows 100 − 30 = 70.0.
TEST_F(CardDialog, PointsExchangeThroughTheInputBox) {
  const int64_t id = AddMember("P1", "", "", "addup = 100");
  prompter_.answerInput(QStringLiteral("abc")).answerInput(QStringLiteral("30"));
  auto f = Open("P1");
  Press(Qt::Key_F7);
  EXPECT_EQ(prompter_.last().kind, BoxKind::Info);
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("数量输入不正确，请返回"));
  Press(Qt::Key_F7);
  // The input box's caption and prompt include their trailing blanks, so they must match exactly.
  EXPECT_EQ(prompter_.boxes()[0].caption, QStringLiteral("扣减积分    "));
  EXPECT_EQ(prompter_.boxes()[0].text, QStringLiteral("输入本次兑换积分：     "));
  EXPECT_EQ(Col(id, "exchange"), "30");
  EXPECT_EQ(Detail(*f, 2), "70.0");  // shown anew
}

// F2 writes memberinfo.txt in the shop directory, hands it to the print hook while it exists, then
// removes it.
TEST_F(CardDialog, F2PrintsTheSheetAndDeletesIt) {
  AddMember("P1", "王五");
  auto f = Open("P1");
  Press(Qt::Key_F2);
  ASSERT_EQ(printed_.size(), 1u);
  EXPECT_TRUE(printedExisted_);
  EXPECT_EQ(printed_[0], shop_.file("memberinfo.txt"));
  EXPECT_FALSE(QFile::exists(printed_[0]));
}

// ---- count cards ----

class CountDialog : public MemberShop {
 protected:
  // Adds the count card C9 with the given column settings and opens the dialog on its row and its
  // priced view.
  std::unique_ptr<TcountForm> Open(const std::string& sets) {
    const MemberRow card = Row(AddMember("C9", "钱七", "137", "cardtype = -1, " + sets));
    auto f =
        std::make_unique<TcountForm>(CountFormInput{card, ViewCountCard(pricing_, card)}, engine_, sale_);
    ShowActive(*f);
    return f;
  }
  ScriptedPrompter prompter_;
};

// Five uses with two already spent; two more are asked for. Confirming puts one line of quantity 2
// on the sale, marks it as a count-card sale and records the two uses.
TEST_F(CountDialog, TwoOfFiveUsesGoOnTheSale) {
  auto f = Open("count = 5, count_spent = 2");
  EXPECT_EQ(f->windowTitle(), QStringLiteral("次卡消费"));
  EXPECT_EQ(Child<QLabel>(*f, "countLabel")->text(), "5");
  EXPECT_EQ(Child<QLabel>(*f, "spentLabel")->text(), "2");
  EXPECT_EQ(Focused()->objectName(), "timesEdit");
  Type("x2");             // letters are not taken
  Press(Qt::Key_Return);  // confirms, as OK does
  EXPECT_TRUE(f->apply_card());
  EXPECT_FALSE(f->isVisible());
  ASSERT_EQ(sale_.lines.size(), 1u);
  EXPECT_EQ(SaleLineCells(sale_.lines[0])[kCellQuantity], "2");
  EXPECT_TRUE(sale_.cika);
  EXPECT_EQ(sale_.countUse->uses, 2);
}

// Six uses on a card with five left are refused, and the refusal message names the five remaining.
TEST_F(CountDialog, MoreUsesThanLeftRefusedAndTheDialogStays) {
  auto f = Open("count = 5");
  Press(Qt::Key_Backspace);
  Type("6");
  Child<QPushButton>(*f, "OKbtn")->click();
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("剩余次数不足，本卡还剩5次"));
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->apply_card());
  EXPECT_TRUE(sale_.lines.empty());
}

// The same refusal comes at once on Enter, and again when the focus tries to leave the box; both
// times the focus is put back in the box.
TEST_F(CountDialog, MoreUsesThanLeftRefusedAtOnceByEnterOrLeavingTheBox) {
  auto f = Open("count = 5");
  Press(Qt::Key_Backspace);
  Type("6");
  Press(Qt::Key_Return);
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("剩余次数不足，本卡还剩5次"));
  EXPECT_EQ(Focused()->objectName(), "timesEdit");
  EXPECT_TRUE(f->isVisible());
  prompter_.clear();
  Child<QPushButton>(*f, "OKbtn")->setFocus();
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("剩余次数不足，本卡还剩5次"));
  EXPECT_EQ(Focused()->objectName(), "timesEdit");
  EXPECT_TRUE(sale_.lines.empty());
  // An empty box on Enter is told too, not passed over.
  prompter_.clear();
  Press(Qt::Key_Backspace);
  Press(Qt::Key_Return);
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("输入错误，请返回"));
  EXPECT_FALSE(f->apply_card());
}

// Zero uses are refused as a wrong entry, not as too many.
TEST_F(CountDialog, ZeroRefusedOnLeavingTheBox) {
  auto f = Open("count = 5");
  Press(Qt::Key_Backspace);
  Type("0");
  Child<QPushButton>(*f, "OKbtn")->setFocus();
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("输入错误，请返回"));
  EXPECT_EQ(Focused()->objectName(), "timesEdit");
}

// Cancelling closes the dialog without a line, without a box and without applying the card.
TEST_F(CountDialog, CancelAddsNothing) {
  auto f = Open("count = 5");
  Child<QPushButton>(*f, "sBitBtn1")->click();
  EXPECT_FALSE(f->apply_card());
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(sale_.lines.empty());
  EXPECT_EQ(prompter_.count(), 0);
}

// ---- the till's card issue ----

class MemberAddDialog : public MemberShop {
 protected:
  ScriptedPrompter prompter_;
};

// The number passed in is preset in its box. The scheme list stays disabled until a class is
// chosen. Enter moves on from the name to the phone. A balance of 50 is saved on the member and as
// the cash of an unsent orderlist row.
TEST_F(MemberAddDialog, SavesTheCardAndItsOrder) {
  TmemberaddForm f(conn(), "N50");
  ShowActive(f);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("会员录入"));
  EXPECT_EQ(f.mNoEdit->text(), "N50");
  EXPECT_EQ(f.mEndtime->dateTime().toString("yyyy-MM-dd hh:mm:ss.zzz"), "2031-12-31 23:59:59.999");
  EXPECT_FALSE(f.batchCbx->isEnabled());
  EXPECT_EQ(f.yueCbx->currentText(), "");
  EXPECT_EQ(Focused(), f.mNameEdit);
  Type("新人");
  Press(Qt::Key_Return);
  EXPECT_EQ(Focused(), f.mTelEdit);
  f.moneyEdt->setMoney(Money::FromYuan(50));
  f.bsSkinButton12->click();
  EXPECT_EQ(prompter_.lastText(), bo::kCardSaved);
  ASSERT_TRUE(f.saved());
  EXPECT_EQ(*f.saved(), "N50");
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(conn().scalarText("SELECT name FROM member WHERE card_id = 'N50'"), "新人");
  EXPECT_EQ(conn().scalarText("SELECT balance FROM member WHERE card_id = 'N50'"), "50");
  EXPECT_EQ(conn().scalarText("SELECT cash FROM orderlist WHERE card_id = '0' AND send = 0"), "50");
}

// A001 already exists, so "a001" counts as taken whatever its case. The box is emptied and keeps
// the focus.
TEST_F(MemberAddDialog, NumberTakenInAnotherCaseOnLeavingTheBox) {
  AddMember("A001");
  TmemberaddForm f(conn(), "");
  ShowActive(f);
  f.mNoEdit->setFocus();
  Type("a001");
  Press(Qt::Key_Tab);
  EXPECT_EQ(prompter_.last().kind, BoxKind::Warning);
  EXPECT_EQ(prompter_.lastText(), bo::kCardNumberTaken);
  EXPECT_EQ(f.mNoEdit->text(), "");
  EXPECT_EQ(Focused(), f.mNoEdit);
}

// Class 7 has rate 88 and scheme G1, and G1 gives two units of goods 6901.
TEST_F(MemberAddDialog, ClassBringsItsRateAndSchemesAndTheSchemeItsGifts) {
  conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (7, '金卡', 88)");
  conn().exec("INSERT INTO card_batch (type_id, mbatch) VALUES (7, 'G1')");
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 2)", AddGoods("6901", "10"));
  TmemberaddForm f(conn(), "N1");
  ShowActive(f);
  // Setting the index from code does not emit activated in Qt, so the signal is emitted by hand to
  // run the dialog's handler.
  f.mtypeCbx->setCurrentIndex(1);
  emit f.mtypeCbx->activated(1);
  EXPECT_TRUE(f.batchCbx->isEnabled());
  EXPECT_EQ(f.mdiccountEdit->text(), "88");
  EXPECT_EQ(Focused(), f.mdiccountEdit);
  // The single G1 row gives two entries in the list, so the scheme is at index 1.
  ASSERT_EQ(f.batchCbx->count(), 2);
  f.batchCbx->setCurrentIndex(1);
  emit f.batchCbx->activated(1);
  EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("名称:商品6901/条码:6901/数量:2"));
  f.bsSkinButton12->click();
  EXPECT_EQ(conn().scalarText("SELECT mtype FROM member"), "金卡");
  EXPECT_EQ(conn().scalarText("SELECT mbatch FROM member"), "G1");
  EXPECT_EQ(conn().scalarText("SELECT discount FROM member"), "88");
}

// The trigger makes every member insert fail. The error box is shown, and the dialog stays open
// with what was typed.
TEST_F(MemberAddDialog, FailedSaveShownAndTheBoxesStay) {
  conn().execScript(
      "CREATE TRIGGER no_members BEFORE INSERT ON member BEGIN SELECT RAISE(ABORT, 'no'); END;");
  TmemberaddForm f(conn(), "N1");
  ShowActive(f);
  f.mNameEdit->setText(QStringLiteral("新人"));
  f.bsSkinButton12->click();
  EXPECT_EQ(prompter_.last().kind, BoxKind::Error);
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.saved());
  EXPECT_EQ(f.mNameEdit->text(), QStringLiteral("新人"));
}

// February 30 is refused as a birthday before anything is written.
TEST_F(MemberAddDialog, BadBirthdayRefused) {
  TmemberaddForm f(conn(), "N1");
  ShowActive(f);
  f.yueCbx->setEditText("2");
  f.riCbx->setEditText("30");
  f.bsSkinButton12->click();
  EXPECT_EQ(prompter_.last().kind, BoxKind::Warning);
  EXPECT_EQ(prompter_.lastText(), QStringLiteral("生日日期不正确"));
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member"), "0");
}

}  // namespace
}  // namespace shop::till::test
