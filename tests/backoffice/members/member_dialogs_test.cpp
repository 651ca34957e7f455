// The card dialogs driven by their boxes and buttons: issue (with the QR
// tab), the editor and the recharge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "backoffice/members/card_issue_dialog.h"
#include "backoffice/members/member_edit_dialog.h"
#include "backoffice/members/recharge_dialog.h"
#include "common/core/net/qr_reply.h"
#include "common/core/net/request_form.h"
#include "common/services/members/member_edit.h"
#include "common/services/members/recharge.h"
#include "common/services/online/wx_card_qr.h"
#include "tests/support/backoffice/members_fixture.h"
#include "tests/support/fake_printer.h"

namespace shop::test {
namespace {

// Looks a child up by object name anywhere below w (findChild searches recursively by default). A
// missing widget records a non-fatal failure that names it, and the function still returns null.
template <typename T>
T* Find(QWidget* w, const char* name) {
  T* t = w->findChild<T*>(QLatin1String(name));
  EXPECT_TRUE(t) << name;
  return t;
}

// setText does not emit editingFinished, so handlers that run on leaving a box do not fire here.
// The leave table further down moves the focus itself to reach those handlers.
void Type(QWidget* w, const char* name, const QString& text) { Find<QLineEdit>(w, name)->setText(text); }
// QAbstractButton::click emits clicked synchronously, so the slot's effects can be checked on the
// very next line.
void Click(QWidget* w, const char* name) { Find<QPushButton>(w, name)->click(); }

// ---- 办卡 ----

class MemberAddTest : public MembersTest {
 protected:
  // Builds the issue dialog over the fixture's data with the fake printer. The openDialog hook
  // records the requested class name instead of opening anything. fetchQr stays false unless a QR
  // test passes true.
  std::unique_ptr<bo::TmemberaddForm> form(bool fetchQr = false) {
    bo::MemberAddOptions o;
    o.fetchQr = fetchQr;
    o.printer = &printer;
    o.openDialog = [this](const QString& cls, const QString&) { opened << cls; };
    return std::make_unique<bo::TmemberaddForm>(openDm(), std::move(o));
  }
  // setCurrentIndex alone never emits activated, because that signal is for user picks. The test
  // emits it by hand so the dialog's class handler runs. If findText finds no match it returns -1,
  // which leaves the box with no current item.
  void choose(QWidget* f, const char* box, const QString& text) {
    auto* c = Find<QComboBox>(f, box);
    c->setCurrentIndex(c->findText(text));
    Q_EMIT c->activated(c->currentIndex());
  }
  // Collects the print jobs the dialog sends; the QR print test reads them back.
  FakePrinter printer;
  // Class names handed to openDialog, in call order.
  QStringList opened;
};

// Traces a full save: choosing the class copies its rate into the discount box and enables the
// scheme box. Saving with 50 stores the card and books the amount as a sale line. The form is then
// ready for the next card: number and name emptied, class and amount kept.
TEST_F(MemberAddTest, OrdinaryCardWithAnAmountIsSavedAndTheNextCardKeepsTheClass) {
  AddClasses();
  // Sets a rate on one class that no default would produce, so "88" in the discount box can only
  // have come from that class row.
  conn().exec("UPDATE mtype SET mrate = 88 WHERE mtype = '金卡'");
  auto f = form();
  // Opened before the save so the row count at the end shows the dialog reopened memberTbl with
  // the new card.
  openDm().memberTbl.open();
  Type(f.get(), "mNoEdit", "V100");
  Type(f.get(), "mNameEdit", "周");
  choose(f.get(), "mtypeCbx", "金卡");
  EXPECT_EQ(Find<QLineEdit>(f.get(), "mdiccountEdit")->text(), "88");
  EXPECT_TRUE(Find<QComboBox>(f.get(), "batchCbx")->isEnabled());
  Type(f.get(), "moneyEdt", "50");
  Click(f.get(), "mSaveBtn");
  EXPECT_EQ(prompter.lastText(), bo::kCardSaved);
  // The balance reads back as "50.0", which shows it was stored as a real, not as the typed text.
  EXPECT_EQ(conn().scalarText(
                "SELECT discount || '/' || balance || '/' || mtype FROM member WHERE card_id = 'V100'"),
            "88/50.0/金卡");
  // The amount also appears as one order_detail line with barcode 'bk' and the same subtotal.
  EXPECT_EQ(Count("order_detail", "barcode = 'bk' AND subtotal = 50"), 1);
  EXPECT_TRUE(Find<QLineEdit>(f.get(), "mNoEdit")->text().isEmpty());
  EXPECT_TRUE(Find<QLineEdit>(f.get(), "mNameEdit")->text().isEmpty());
  EXPECT_EQ(Find<QComboBox>(f.get(), "mtypeCbx")->currentText(), "金卡");
  EXPECT_EQ(Find<QLineEdit>(f.get(), "moneyEdt")->text(), "50");
  EXPECT_EQ(openDm().memberTbl.rowCount(), 1);  // reopened with the new card
}

TEST_F(MemberAddTest, AFailedSaveIsShownAndTheBoxesKeepTheirContents) {
  // The trigger aborts every insert into member, so the save reaches its error path without any
  // change to the dialog.
  conn().execScript("CREATE TRIGGER refuse BEFORE INSERT ON member BEGIN SELECT RAISE(ABORT, 'no'); END;");
  auto f = form();
  Type(f.get(), "mNoEdit", "V101");
  Type(f.get(), "mNameEdit", "周");
  Click(f.get(), "mSaveBtn");
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(Find<QLineEdit>(f.get(), "mNoEdit")->text(), "V101");
  EXPECT_EQ(Find<QLineEdit>(f.get(), "mNameEdit")->text(), "周");
}

// AddClasses is not called here, so no class exists. The expected "/" means mtype and mbatch were
// stored as empty strings, since SQLite's || yields NULL when either side is NULL.
TEST_F(MemberAddTest, WithoutAClassTheSchemeStaysDisabled) {
  auto f = form();
  EXPECT_FALSE(Find<QComboBox>(f.get(), "batchCbx")->isEnabled());
  choose(f.get(), "mtypeCbx", QString());
  EXPECT_FALSE(Find<QComboBox>(f.get(), "batchCbx")->isEnabled());
  Type(f.get(), "mNoEdit", "V102");
  Click(f.get(), "mSaveBtn");
  EXPECT_EQ(conn().scalarText("SELECT mtype || '/' || mbatch FROM member WHERE card_id = 'V102'"), "/");
}

// The service is checked in two steps, missing and then unknown, and a card is written only once
// it names a service that exists. The goods row inserted first is the one the check can find by
// name.
TEST_F(MemberAddTest, CountCardNeedsAServiceItCanFind) {
  conn().exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('XC', '洗车', 2, 0)");
  auto f = form();
  Type(f.get(), "jcNoEdt", "J9");
  Click(f.get(), "jcSaveBtn");
  EXPECT_EQ(prompter.lastText(), QStringLiteral("计次卡必须绑定一项服务!"));
  Type(f.get(), "fuwuEdt", "没有");
  Click(f.get(), "jcSaveBtn");
  EXPECT_EQ(prompter.lastText(), QStringLiteral("未找到该服务项目!"));
  EXPECT_EQ(Count("member", "card_id = 'J9'"), 0);
  Type(f.get(), "fuwuEdt", "洗车");
  Type(f.get(), "jcCountEdt", "10");
  Click(f.get(), "jcSaveBtn");
  EXPECT_EQ(prompter.lastText(), bo::kCardSaved);
  // A count card stores the typed count and cardtype -1.
  EXPECT_EQ(conn().scalarText("SELECT count || '/' || cardtype FROM member WHERE card_id = 'J9'"), "10/-1");
  // After a good save the service box is emptied for the next card.
  EXPECT_TRUE(Find<QLineEdit>(f.get(), "fuwuEdt")->text().isEmpty());
}

// The LIKE pattern 'VIP0_' matches VIP, a 0 and exactly one more character. So the three numbers
// of the range 1–3 are padded to two digits.
TEST_F(MemberAddTest, BatchAndItsMessages) {
  auto f = form();
  Type(f.get(), "preEdit", "VIP");
  Type(f.get(), "startEdit", "1");
  Type(f.get(), "endEdit", "3");
  Click(f.get(), "batchBtn");
  EXPECT_EQ(prompter.lastText(), bo::kBatchSaved);
  EXPECT_EQ(Count("member", "card_id LIKE 'VIP0_'"), 3);
  // Running the same range again hits numbers the first run took.
  Click(f.get(), "batchBtn");
  EXPECT_EQ(prompter.lastText(), bo::kBatchNumberTaken);
  // A start that is not a number is refused before any number is checked.
  Type(f.get(), "startEdit", "x");
  Click(f.get(), "batchBtn");
  EXPECT_EQ(prompter.lastText(), bo::kBatchBadNumbers);
  EXPECT_TRUE(Find<QLabel>(f.get(), "exampleLbl")->text().startsWith(QStringLiteral("例:VIP")));
}

// Each set button only names a dialog class through openDialog; the hook records them in the order
// clicked.
TEST_F(MemberAddTest, TheSetButtonsOpenTheClassAndSchemeDialogs) {
  auto f = form();
  Click(f.get(), "mtypeSetBtn");
  Click(f.get(), "batchSetBtn");
  EXPECT_EQ(opened, (QStringList{"TjifenSetForm", "TFrmCardGiftSet"}));
}

// One case of the focus-out checks: the box to type into, where the focus goes next, the prompt
// expected and what the box holds afterwards.
struct LeaveRow {
  const char* name;
  const char* box;
  const char* typed;
  const char* next;     // the box the focus moves to
  const char* message;  // "" for none
  const char* left;     // what the box holds afterwards
};

class MemberAddLeaveTable : public MemberAddTest, public ::testing::WithParamInterface<LeaveRow> {};

// Leave handlers run only when a box really loses focus. That needs the window shown and active,
// and the box's own tab current.
TEST_P(MemberAddLeaveTable, LeavingABox) {
  const LeaveRow& r = GetParam();
  AddMember("a0001");
  conn().exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('XC', '洗车', 2, 0)");
  auto f = form();
  f->show();
  // Focus changes register only in the active window, so the test waits until the window manager
  // has activated it.
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  auto* tabs = Find<QTabWidget>(f.get(), "memberaddTabs");
  QWidget* box = f->findChild<QWidget*>(QLatin1String(r.box));
  ASSERT_TRUE(box);
  // A widget on a hidden tab page cannot take focus, so the page holding the box is made current
  // first.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(box)) tabs->setCurrentIndex(i);
  box->setFocus(Qt::OtherFocusReason);
  // Only the month and day combo boxes take typed text as currentText. Every other box is cast to
  // QLineEdit, so a row must name one of these two kinds.
  if (auto* c = qobject_cast<QComboBox*>(box))
    c->setCurrentText(QString::fromUtf8(r.typed));
  else
    static_cast<QLineEdit*>(box)->setText(QString::fromUtf8(r.typed));
  // Moving the focus with TabFocusReason is what triggers the box's focus-out handling.
  // processEvents then delivers any queued follow-up.
  Find<QWidget>(f.get(), r.next)->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // For rows with no message, the prompter's last text must be empty, meaning nothing was shown.
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(r.message));
  const QString left = qobject_cast<QComboBox*>(box) ? static_cast<QComboBox*>(box)->currentText()
                                                     : static_cast<QLineEdit*>(box)->text();
  EXPECT_EQ(left, QString::fromUtf8(r.left));
}

// Month 13 wraps to 1, while day 31 is kept without a check against the month. A number matching a
// stored one in another letter case counts as taken and is cleared. A refused discount is cleared
// too. An unknown service keeps its text; "XC" passes because the service can also be found by its
// barcode.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberAddLeaveTable,
    ::testing::Values(
        LeaveRow{"month_13_becomes_1", "yueCbx", "13", "mAddrEdit", "", "1"},
        LeaveRow{"day_31_of_february_kept", "riCbx", "31", "mAddrEdit", "", "31"},
        LeaveRow{"a_number_taken_in_another_case", "mNoEdit", "A0001", "mNameEdit", "此会员卡编号已存在！",
                 ""},
        LeaveRow{"a_new_number", "mNoEdit", "A0002", "mNameEdit", "", "A0002"},
        LeaveRow{"discount_101_cleared", "mdiccountEdit", "101", "mRemarkEdit", "折扣填写不正确", ""},
        LeaveRow{"count_card_number_taken", "jcNoEdt", "A0001", "jcNameEdt", "此会员卡编号已存在！", ""},
        LeaveRow{"unknown_service", "fuwuEdt", "没有", "jcNameEdt", "未找到该服务项目!", "没有"},
        LeaveRow{"known_service", "fuwuEdt", "XC", "jcNameEdt", "", "XC"}),
    [](const auto& info) { return std::string(info.param.name); });

// All three end-date boxes, ordinary, the box named pendtime, and count card, start on the same
// date. Each is checked by name so a failure says which one.
TEST_F(MemberAddTest, EndDatesStartFiveYearsAhead) {
  auto f = form();
  for (const char* box : {"mEndtime", "pendtime", "jcEndtime"})
    EXPECT_EQ(Find<QDateTimeEdit>(f.get(), box)->date(), QDate(2031, 12, 31)) << box;
}

// picture is true when QrTextOfReply should give non-empty text.
struct QrRow {
  const char* name;
  const char* reply;
  bool picture;
};

class QrReplyTable : public ::testing::TestWithParam<QrRow> {};

// Only a JSON reply whose success field is "true" yields text. Empty text, text without a colon,
// non-JSON text and success "false" all yield none.
TEST_P(QrReplyTable, Reply) { EXPECT_EQ(!QrTextOfReply(GetParam().reply).isEmpty(), GetParam().picture); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QrReplyTable,
    ::testing::Values(QrRow{"success", R"({"success":"true","qrcode":"http://q/1"})", true},
                      QrRow{"empty", "", false}, QrRow{"no_colon", "true", false},
                      QrRow{"not_json", "x:y", false},
                      QrRow{"false", R"({"success":"false","qrcode":"http://q/1"})", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The request runs off the GUI thread and hands its result back through qrArrived. The spy waits
// up to ten seconds, and the picture is then 160×160.
TEST_F(MemberAddTest, TheQrComesFromTheWebApiWhenOnline) {
  FakeWebApi fake;
  useFake(fake);
  fake.setReply(bo::kWxCardQrPath, FakeReply{R"({"success":"true","qrcode":"http://q/1"})"});
  openDm().state().IsOnline = true;
  auto f = form(true);
  QSignalSpy arrived(f.get(), &bo::TmemberaddForm::qrArrived);
  ASSERT_TRUE(arrived.wait(10000));
  EXPECT_EQ(f->qrPicture().size(), QSize(160, 160));
}

// IsOnline is left as the fixture sets it. Background tasks are drained first so any request that
// was sent would already be counted.
TEST_F(MemberAddTest, OfflineNoQrIsAskedFor) {
  FakeWebApi fake;
  useFake(fake);
  auto f = form(true);
  WaitForTasks(5000);
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.requestCount(), 0u);
  EXPECT_TRUE(f->qrPicture().isNull());
}

// Both ways of ending without a picture are checked: offline with no request, and online with a
// refused reply. In each, the two QR buttons only show a message.
TEST_F(MemberAddTest, WithoutAQrPictureItsButtonsSayWhyAndOpenNothing) {
  struct Row {
    const char* name;
    bool online;
    const char* reply;
    const char* message;
  };
  for (const Row& r :
       {Row{"offline", false, nullptr, "网络未连接，无法获取微信会员卡二维码"},
        Row{"refused", true, R"({"success":"false"})", "未能获取微信会员卡二维码，请稍后重新打开本窗口"}}) {
    // Each row gets its own fake and dialog inside the loop, so a reply set for one row cannot
    // reach the other.
    FakeWebApi fake;
    useFake(fake);
    if (r.reply) fake.setReply(bo::kWxCardQrPath, FakeReply{r.reply});
    openDm().state().IsOnline = r.online;
    auto f = form(true);
    ASSERT_TRUE(shop::WaitForTasks(10000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->qrPicture().isNull()) << r.name;
    // Clicking the two buttons must add exactly two boxes, one message per button. A save-path
    // request through the prompter would add a third.
    const size_t before = prompter.boxes().size();
    for (const char* button : {"saveQrBtn", "printQrBtn"}) {
      Click(f.get(), button);
      EXPECT_EQ(prompter.lastText().toStdString(), r.message) << r.name << " " << button;
    }
    EXPECT_EQ(prompter.boxes().size(), before + 2) << "no save dialog, only the two boxes: " << r.name;
    EXPECT_TRUE(printer.jobs.empty()) << r.name;
  }
}

// The dialog is destroyed while the 300 ms reply is still pending. The test passes as long as the
// late hand-back, delivered by processEvents, finds nothing and does not crash.
TEST_F(MemberAddTest, ALateQrForAClosedDialogIsDropped) {
  FakeWebApi fake;
  useFake(fake);
  FakeReply slow{R"({"success":"true","qrcode":"http://q/1"})"};
  slow.delay = std::chrono::milliseconds(300);
  fake.setReply(bo::kWxCardQrPath, slow);
  openDm().state().IsOnline = true;
  form(true).reset();
  ASSERT_TRUE(WaitForTasks(10000));
  QCoreApplication::processEvents();  // the queued hand-back finds no dialog
  SUCCEED();
}

// magic is the first bytes expected in the written file; the last row expects a file with no
// extension in the same format as .bmp.
struct SaveRow {
  const char* name;
  const char* file;
  const char* magic;
};

class QrSaveTable : public MemberAddTest, public ::testing::WithParamInterface<SaveRow> {};

// setQrText builds the picture without any network call, and answerPath supplies the save dialog's
// answer. startsWith compares only the length of the magic, so the two-byte magics check two bytes
// of the four read.
TEST_P(QrSaveTable, SavesInTheFormatOfTheExtension) {
  auto f = form();
  f->setQrText("http://q/1");
  const QString path = shop.file(QString::fromUtf8(GetParam().file));
  prompter.answerPath(path);
  Click(f.get(), "saveQrBtn");
  EXPECT_EQ(prompter.lastText(), "已导出到 " + QDir::toNativeSeparators(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(4).startsWith(GetParam().magic));
}

INSTANTIATE_TEST_SUITE_P(Cases, QrSaveTable,
                         ::testing::Values(SaveRow{"png", "qr.png", "\x89PNG"},
                                           SaveRow{"jpg", "qr.jpg", "\xFF\xD8"},
                                           SaveRow{"bmp", "qr.bmp", "BM"},
                                           SaveRow{"no_extension", "qr", "BM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no picture nothing is printed. Once one exists, a single job draws one image at 640×640,
// four times the 160 picture. x is (576 - 640) / 2 = -32, centred on 576 and reaching 32 past each
// side. y is one LineStep of the title font.
TEST_F(MemberAddTest, PrintingDrawsTheQrFourTimesItsSizeCentredBelowOneLine) {
  auto f = form();
  Click(f.get(), "printQrBtn");
  EXPECT_TRUE(printer.jobs.empty());  // nothing to print yet
  f->setQrText("http://q/1");
  Click(f.get(), "printQrBtn");
  ASSERT_EQ(printer.printedCount(), 1);
  const FakeJob* job = printer.lastPrinted();
  ASSERT_EQ(job->imageCount(), 1);
  const QRect target = job->ops.front().target;
  EXPECT_EQ(target.size(), QSize(640, 640));
  EXPECT_EQ(target.x(), (576 - 640) / 2);
  EXPECT_EQ(target.y(), platform::LineStep(platform::PrintFont{platform::kReceiptTitleFamily, 9}, 203));
  // Without a default printer the print fails with an error box and no new job is added.
  printer.defaultPrinter.clear();
  Click(f.get(), "printQrBtn");
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(printer.printedCount(), 1);
}

// ---- 会员编辑 ----

class MemberEditFormTest : public MembersTest {
 protected:
  // The card is read once, when the dialog is built; later changes to the row are not in the
  // dialog's starting values.
  std::unique_ptr<bo::TmemberEditfrm> form(int64_t rowid) {
    return std::make_unique<bo::TmemberEditfrm>(openDm(), bo::ReadMemberEditCard(conn(), rowid));
  }
};

// Available points are addup minus exchange: 120.5 - 20 = 100.5. The balance shows two decimals,
// and the count box is hidden for cardtype 0. Another connection then raises addup to 200. Saving
// only the name leaves that 200 in place, so only changed columns are written.
TEST_F(MemberEditFormTest, ShowsTheCardAndSavesOnlyTheChange) {
  const int64_t rowid = AddMember("E5", "旧名");
  conn().exec(
      "UPDATE member SET addup = 120.5, exchange = 20, balance = 150.5, totalrecharge = 0, cardtype = 0 "
      "WHERE rowid = ?",
      rowid);
  auto f = form(rowid);
  EXPECT_EQ(Find<QLineEdit>(f.get(), "keyongEdit")->text(), "100.5");
  EXPECT_EQ(Find<QLineEdit>(f.get(), "yuEdit")->text(), "150.50");
  EXPECT_EQ(Find<QLineEdit>(f.get(), "chongzhiEdit")->text(), "0");
  EXPECT_FALSE(Find<QLineEdit>(f.get(), "countEdit")->isVisibleTo(f.get()));
  shop.openConnection()->exec("UPDATE member SET addup = 200 WHERE rowid = ?", rowid);
  Type(f.get(), "nameEdit", "新名");
  Click(f.get(), "saveBtn");
  ASSERT_TRUE(f->saved());
  EXPECT_EQ(Col(rowid, "name"), "新名");
  EXPECT_EQ(Col(rowid, "addup"), "200");
}

// The row is deleted under the open dialog, so the save fails while the dialog keeps the edits.
// The second save still fails on the deleted row, yet reports the discount message. That shows the
// discount is checked before the row is written.
TEST_F(MemberEditFormTest, AFailedSaveKeepsTheDialogOpenWithTheEdits) {
  const int64_t rowid = AddMember("E6", "旧名");
  auto f = form(rowid);
  Type(f.get(), "nameEdit", "新名");
  conn().exec("DELETE FROM member WHERE rowid = ?", rowid);
  Click(f.get(), "saveBtn");
  EXPECT_EQ(prompter.lastText(), bo::kMemberEditFailed);
  EXPECT_FALSE(f->saved());
  EXPECT_EQ(Find<QLineEdit>(f.get(), "nameEdit")->text(), "新名");
  Type(f.get(), "zhekouEdit", "101");
  Click(f.get(), "saveBtn");
  EXPECT_EQ(prompter.lastText(), QStringLiteral("折扣填写不正确"));
}

// Picking another class replaces the discount with that class's rate, here 95. The save stores the
// scheme as an empty string, not NULL, or the concatenation would be NULL.
TEST_F(MemberEditFormTest, AnotherClassBringsItsRateAndEmptiesTheScheme) {
  AddClasses();
  const int64_t rowid = AddMember("E7");
  conn().exec("UPDATE member SET mtype = '金卡', mbatch = '旧方案' WHERE rowid = ?", rowid);
  auto f = form(rowid);
  auto* c = Find<QComboBox>(f.get(), "mtypeCbx");
  c->setCurrentIndex(c->findText("银卡"));
  Q_EMIT c->activated(c->currentIndex());
  EXPECT_EQ(Find<QLineEdit>(f.get(), "zhekouEdit")->text(), "95");
  Click(f.get(), "saveBtn");
  EXPECT_EQ(conn().scalarText("SELECT mtype || '/' || mbatch || '/' || discount FROM member WHERE rowid = ?",
                              rowid),
            "银卡//95");
}

// ---- 会员充值 ----

class RechargeFormTest : public MembersTest {
 protected:
  // R8 starts with 200 recharged and 50.5 balance. R9 is a second card for the retyped-number
  // test.
  void SetUp() override {
    MembersTest::SetUp();
    rowid = AddMember("R8", "充值人");
    conn().exec("UPDATE member SET totalrecharge = 200, balance = 50.5 WHERE rowid = ?", rowid);
    AddMember("R9", "别人");
  }
  // The current user is set before the dialog is built.
  std::unique_ptr<bo::TrechargeForm> form() {
    openDm().state().CurrentUser = "管理员";
    return std::make_unique<bo::TrechargeForm>(openDm());
  }
  int64_t rowid = 0;
};

// 50.5 yuan reads as 505000 units, so one yuan is 10000 units. The recharge group is enabled only
// after a lookup. Topping up 100 gives 150.50 balance and 300 total, empties the amount box and
// adds one history row to the grid.
TEST_F(RechargeFormTest, ALookedUpCardIsToppedUp) {
  auto f = form();
  f->setCardText("R8");
  ASSERT_TRUE(f->qrymember());
  EXPECT_EQ(f->balance, Money::FromUnits(505000));
  EXPECT_TRUE(Find<QGroupBox>(f.get(), "rechargeGroup")->isEnabled());
  Type(f.get(), "chongzhiEdit", "100");
  Click(f.get(), "rechargeBtn");
  EXPECT_EQ(prompter.lastText(), QStringLiteral("本次充值：￥100.00\n\r卡余额为：￥150.50"));
  EXPECT_EQ(Find<QLabel>(f.get(), "infoLbl")->text(),
            QStringLiteral("姓名：充值人  累计充值：￥300.00  余额：￥150.50"));
  EXPECT_TRUE(Find<QLineEdit>(f.get(), "chongzhiEdit")->text().isEmpty());
  EXPECT_EQ(f->findChild<ui::DataGrid*>("rechargeGrid")->model()->rowCount(), 1);
}

// The lookup is case-exact, so "r8" finds nothing and the group stays disabled. An amount with two
// points is refused before anything is written.
TEST_F(RechargeFormTest, NotFoundAndBadAmount) {
  auto f = form();
  f->setCardText("r8");
  EXPECT_FALSE(f->qrymember());
  EXPECT_EQ(prompter.lastText(), bo::kCardNotFound);
  EXPECT_FALSE(Find<QGroupBox>(f.get(), "rechargeGroup")->isEnabled());
  f->setCardText("R8");
  ASSERT_TRUE(f->qrymember());
  Type(f.get(), "chongzhiEdit", "1.2.3");
  Click(f.get(), "rechargeBtn");
  EXPECT_EQ(prompter.lastText(), bo::kBadRechargeAmount);
  EXPECT_EQ(Count("recharge_his"), 0);
}

// A number typed after a lookup is looked up again before booking. So R9 is credited 10 and R8
// keeps its 50.5.
TEST_F(RechargeFormTest, ANumberTypedAfterTheLookUpIsLookedUpFirst) {
  auto f = form();
  f->setCardText("R8");
  ASSERT_TRUE(f->qrymember());
  Type(f.get(), "cardidEdit", "R9");
  Type(f.get(), "chongzhiEdit", "10");
  Click(f.get(), "rechargeBtn");
  EXPECT_EQ(conn().scalarText("SELECT balance FROM member WHERE card_id = 'R9'"), "10");
  EXPECT_EQ(Col(rowid, "balance"), "50.5");
}

// With IsOnline left as set by the fixture, the recharge is stored locally once and no request
// reaches the web API.
TEST_F(RechargeFormTest, OfflineNothingIsSent) {
  FakeWebApi fake;
  useFake(fake);
  auto f = form();
  f->setCardText("R8");
  ASSERT_TRUE(f->qrymember());
  Type(f.get(), "chongzhiEdit", "5");
  Click(f.get(), "rechargeBtn");
  WaitForTasks(5000);
  EXPECT_EQ(Count("recharge_his"), 1);
  EXPECT_EQ(fake.requestCount(), 0u);
}

// Online, two notices follow the booking, the record first and then the wx notice. The wx balance
// is 50.5 + 12.5 = 63.00 with two decimals. The amount goes out as "12.5", and the remark goes in
// the record.
TEST_F(RechargeFormTest, OnlineBothNoticesGoOutAfterTheCommit) {
  FakeWebApi fake;
  useFake(fake);
  openDm().state().IsOnline = true;
  openDm().state().ShopID = "S1";
  openDm().state().ShopName = "小店";
  auto f = form();
  f->setCardText("R8");
  ASSERT_TRUE(f->qrymember());
  Type(f.get(), "chongzhiEdit", "12.5");
  Type(f.get(), "remarkEdit", "赠");
  Click(f.get(), "rechargeBtn");
  ASSERT_TRUE(fake.waitForRequests(2, std::chrono::seconds(10)));
  const auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, bo::kRechargeRecordPath);
  EXPECT_EQ(reqs[1].path, bo::kWxRechargePath);
  const auto wx = ApiJson::parse(reqs[1].body);
  EXPECT_EQ(wx["balance"], "63.00");
  EXPECT_EQ(wx["this_excharge"], "12.5");
  EXPECT_EQ(ApiJson::parse(reqs[0].body)["remark"], "赠");
}

}  // namespace
}  // namespace shop::test
