// The members page in the main window: its two tabs over memberTbl, the
// search, the switch of every card, edit mode, delete and the dialogs it opens.
#include "backoffice/members/member_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "backoffice/main_window/main_form.h"
#include "backoffice/members/member_columns.h"
#include "backoffice/members/member_history_dialog.h"
#include "backoffice/members/recharge_dialog.h"
#include "common/services/members/members.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/members_fixture.h"

namespace shop::test {
namespace {

using bo::MemberCol;

// Four cards: M1; M2, whose telephone equals M1's number; J1, a count card with count 3; and M3,
// whose status 0 marks it invalid. The others keep the default status.
class MemberPageTest : public MembersTest {
 protected:
  void SetUp() override {
    MembersTest::SetUp();
    AddMember("M1", "甲", "13800000001");
    AddMember("M2", "乙", "M1");
    AddMember("J1", "丙", "", 3);
    AddMember("M3", "O'Brien", "", 0, "0");
  }
  // The window is destroyed before the fixture tears down the data it was built over.
  void TearDown() override {
    w.reset();
    MembersTest::TearDown();
  }
  // Logs a user in, as full admin unless told otherwise, and builds the main window. Each dialog
  // the window runs is handed to runDialog, which records its object name and lets a test look
  // inside through onDialog. Then the members page is shown.
  bo::TmemberPage* page(bool admin = true) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = "管理员";
    d.state().IsFullAdmin = admin;
    bo::MainFormOptions o;
    o.versionText = "3.8";
    o.runDialog = [this](QDialog& dlg) {
      dialogs << dlg.objectName();
      if (onDialog) onDialog(dlg);
    };
    w = std::make_unique<bo::TmainForm>(d, o);
    auto* p = qobject_cast<bo::TmemberPage*>(w->showPage("memberSheet"));
    EXPECT_TRUE(p);
    return p;
  }
  ui::DataGrid* grid(QWidget* p, const char* name) { return p->findChild<ui::DataGrid*>(name); }
  QTabWidget* tabs(QWidget* p) { return p->findChild<QTabWidget*>("memberTabs"); }
  // Sorts the card numbers of memberTbl before joining them, so the grid's order never affects a
  // comparison.
  QString cards() {
    QStringList out;
    for (int r = 0; r < dm->memberTbl.rowCount(); ++r) out << dm->memberTbl.fieldText(r, "card_id");
    out.sort();
    return out.join(u',');
  }
  // Types the text into the search box and runs the search by clicking its button.
  void search(QWidget* p, const QString& text) {
    p->findChild<QLineEdit*>("memqryEdit")->setText(text);
    p->findChild<QPushButton*>("memqryBtn")->click();
  }

  std::unique_ptr<bo::TmainForm> w;
  QStringList dialogs;
  std::function<void(QDialog&)> onDialog;
};

// The first tab lists ordinary cards and the second lists count cards. Each tab change reloads
// memberTbl, so J1 shows on the first tab once its count is 0.
TEST_F(MemberPageTest, TheTabsSplitOrdinaryAndCountCards) {
  auto* p = page();
  EXPECT_EQ(cards(), "M1,M2,M3");
  tabs(p)->setCurrentIndex(1);
  EXPECT_EQ(cards(), "J1");
  // The last use of the count card moves it to the first tab.
  conn().exec("UPDATE member SET count = 0 WHERE card_id = 'J1'");
  tabs(p)->setCurrentIndex(0);
  EXPECT_EQ(cards(), "J1,M1,M2,M3");
}

// Both grids read memberTbl through MemberCol indexes but differ in titles and columns. The main
// grid labels the card-id footer, counts three members in the name footer, hides Count and leaves
// Tel unsortable. The count grid retitles Balance, hides Mtype and moves Count to visual position
// 3. Balance is formatted as money with two decimals.
TEST_F(MemberPageTest, ColumnsTitlesAndFooters) {
  auto* p = page();
  ui::DataGrid* g = grid(p, "memberGrid");
  auto title = [](ui::DataGrid* g, MemberCol c) {
    return g->model()->headerData(static_cast<int>(c), Qt::Horizontal).toString();
  };
  EXPECT_EQ(title(g, MemberCol::Balance), QStringLiteral("卡余额"));
  EXPECT_EQ(g->footerText(static_cast<int>(MemberCol::CardId)), QStringLiteral("合计:"));
  EXPECT_EQ(g->footerText(static_cast<int>(MemberCol::Name)), QStringLiteral("会员数:3"));
  EXPECT_TRUE(g->isColumnHidden(static_cast<int>(MemberCol::Count)));
  EXPECT_FALSE(g->isColumnSortable(static_cast<int>(MemberCol::Tel)));
  p->findChild<QPushButton*>("memrefreshBtn")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(g->columnWidth(static_cast<int>(MemberCol::Name)), 80);  // kept across the reopen
  ui::DataGrid* c = grid(p, "DBGridEh2");
  EXPECT_EQ(title(c, MemberCol::Balance), QStringLiteral("金额"));
  EXPECT_TRUE(c->isColumnHidden(static_cast<int>(MemberCol::Mtype)));
  EXPECT_EQ(c->horizontalHeader()->visualIndex(static_cast<int>(MemberCol::Count)), 3);
  EXPECT_EQ(dm->memberTbl.index(0, static_cast<int>(MemberCol::Balance)).data().toString(),
            QStringLiteral("￥0.00"));
}

struct SearchRow {
  const char* name;
  const char* text;
  const char* expected;
};

class MemberSearchTable : public MemberPageTest, public ::testing::WithParamInterface<SearchRow> {};

// The card number is tried before the telephone, so "M1" finds card M1 and not M2, whose telephone
// is "M1". A search finds count cards as well, and empty text lists every card of both kinds.
TEST_P(MemberSearchTable, Search) {
  auto* p = page();
  search(p, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(cards().toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberSearchTable,
                         ::testing::Values(SearchRow{"a_telephone_that_is_a_card_number_finds_the_card", "M1",
                                                     "M1"},
                                           SearchRow{"telephone", "13800000001", "M1"},
                                           SearchRow{"name_with_a_quote", "O'Brien", "M3"},
                                           SearchRow{"count_cards_too", "丙", "J1"},
                                           SearchRow{"nothing_found_leaves_an_empty_grid", "无此人", ""},
                                           SearchRow{"empty_lists_every_card", "", "J1,M1,M2,M3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A search on the count tab still lists ordinary cards, and refresh keeps that filter. Only
// leaving and re-showing the tab brings back the count cards.
TEST_F(MemberPageTest, SearchOnTheCountTabListsOrdinaryCardsUntilTheTabIsShownAgain) {
  auto* p = page();
  tabs(p)->setCurrentIndex(1);
  search(p, "甲");
  EXPECT_EQ(cards(), "M1");
  p->findChild<QPushButton*>("memrefreshBtn")->click();  // the filter stays
  EXPECT_EQ(cards(), "M1");
  tabs(p)->setCurrentIndex(0);
  tabs(p)->setCurrentIndex(1);
  EXPECT_EQ(cards(), "J1");
}

// After yes, the three valid cards become 0 and M3 becomes -1. After no, nothing changes.
TEST_F(MemberPageTest, TheValidTitleSwitchesEveryCardAfterYes) {
  auto* p = page();
  prompter.answerYes();
  p->statusTitleClick();
  EXPECT_EQ(prompter.lastText(), QStringLiteral("是否全部改变状态？"));
  EXPECT_EQ(Count("member", "status = 0"), 3);
  EXPECT_EQ(Count("member", "status = -1"), 1);
  prompter.answerNo();
  p->statusTitleClick();
  EXPECT_EQ(Count("member", "status = 0"), 3);
}

// Edit mode makes the grid editable, and Post runs the same check as PostMember. Status 1 is
// stored as -1, and discount 101 is refused, leaving the stored 100. The balance cell is never
// editable.
TEST_F(MemberPageTest, EditModePostsThroughTheMemberCheck) {
  auto* p = page();
  ui::DataGrid* g = grid(p, "memberGrid");
  p->findChild<QAction*>("editModeAction")->setChecked(true);
  EXPECT_FALSE(g->isReadOnly());
  const int row = 2;  // M3, invalid
  ASSERT_EQ(dm->memberTbl.fieldText(row, "card_id"), QStringLiteral("M3"));
  ASSERT_TRUE(dm->memberTbl.setData(dm->memberTbl.index(row, static_cast<int>(MemberCol::Status)), 1));
  p->findChild<QToolButton*>("navPost")->click();
  EXPECT_EQ(conn().scalarText("SELECT status FROM member WHERE card_id = 'M3'"), "-1");
  ASSERT_TRUE(dm->memberTbl.setData(dm->memberTbl.index(row, static_cast<int>(MemberCol::Discount)), "101"));
  p->findChild<QToolButton*>("navPost")->click();
  EXPECT_EQ(prompter.lastText(), QStringLiteral("折扣填写不正确"));
  EXPECT_EQ(conn().scalarText("SELECT discount FROM member WHERE card_id = 'M3'"), "100");
  EXPECT_FALSE(dm->memberTbl.flags(dm->memberTbl.index(row, static_cast<int>(MemberCol::Balance))) &
               Qt::ItemIsEditable);
}

// After yes, row 0 (M1) is deleted. The grid lists the other ordinary cards, and the table keeps
// the other three rows.
TEST_F(MemberPageTest, DeleteAsksThenRemovesTheRow) {
  auto* p = page();
  grid(p, "memberGrid")->selectRowAt(0);
  prompter.answerYes();
  p->findChild<QToolButton*>("navDelete")->click();
  EXPECT_EQ(cards(), "M2,M3");
  EXPECT_EQ(Count("member"), 3);
}

// Without full admin rights the button shows a message and runs no dialog.
TEST_F(MemberPageTest, RechargeNeedsAllRights) {
  auto* p = page(false);
  p->findChild<QPushButton*>("rechargeBtn")->click();
  EXPECT_EQ(prompter.lastText(), QStringLiteral("您没有权限！"));
  EXPECT_TRUE(dialogs.isEmpty());
}

// Row 1 is M2. The dialog arrives with that card already looked up, so its info line is filled
// before it runs.
TEST_F(MemberPageTest, TheMenuOpensTheRechargeWithTheRowLookedUp) {
  auto* p = page();
  grid(p, "memberGrid")->selectRowAt(1);
  QString info;
  onDialog = [&](QDialog& d) { info = d.findChild<QLabel*>("infoLbl")->text(); };
  p->findChild<QAction*>("rechargeAction")->trigger();
  EXPECT_EQ(dialogs, QStringList{"TrechargeForm"});
  EXPECT_EQ(info, QStringLiteral("姓名：乙  累计充值：￥0.00  余额：￥0.00"));
}

// The button passes the selected card's number into the dialog's card box and looks it up, like
// the menu action.
TEST_F(MemberPageTest, TheButtonOpensTheRechargeWithTheSelectedRowLookedUp) {
  auto* p = page();
  grid(p, "memberGrid")->selectRowAt(1);
  QString card, info;
  onDialog = [&](QDialog& d) {
    card = d.findChild<QLineEdit*>("cardidEdit")->text();
    info = d.findChild<QLabel*>("infoLbl")->text();
  };
  p->findChild<QPushButton*>("rechargeBtn")->click();
  EXPECT_EQ(dialogs, QStringList{"TrechargeForm"});
  EXPECT_EQ(card, QStringLiteral("M2"));
  EXPECT_EQ(info, QStringLiteral("姓名：乙  累计充值：￥0.00  余额：￥0.00"));
}

// With no sales the history grid has no rows. The amount footer shows a plain "0" while the
// subtotal footer shows money.
TEST_F(MemberPageTest, HistoryOfAMemberWithoutSalesIsEmptyWithZeroSums) {
  auto* p = page();
  grid(p, "memberGrid")->selectRowAt(0);
  QStringList seen;
  onDialog = [&](QDialog& d) {
    auto* g = d.findChild<ui::DataGrid*>("memviewGrid");
    seen << d.findChild<QLabel*>("infoLbl")->text() << QString::number(g->model()->rowCount())
         << g->footerText(static_cast<int>(bo::MemviewCol::Amount))
         << g->footerText(static_cast<int>(bo::MemviewCol::Subtotal));
  };
  p->findChild<QPushButton*>("memviewBtn")->click();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("会员信息：[卡号M1 姓名:甲 会员类型: 积分：0]"), "0", "0",
                               "￥0.00"}));
}

// openEditor takes a row index; row 1 opens the editor on M2.
TEST_F(MemberPageTest, DoubleClickOpensTheEditorForTheRow) {
  auto* p = page();
  QString shown;
  onDialog = [&](QDialog& d) { shown = d.findChild<QLineEdit*>("cardIDEdit")->text(); };
  p->openEditor(1);
  EXPECT_EQ(dialogs, QStringList{"TmemberEditfrm"});
  EXPECT_EQ(shown, QStringLiteral("M2"));
}

}  // namespace
}  // namespace shop::test
