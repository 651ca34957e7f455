/*
 * Checks the shop widgets through their visible behaviour. RibbonBar builds tabs, groups and
 * buttons that are found by object name, and it signals the index of a newly current tab. The shop
 * style sheet must draw the current entry of an open combo box highlighted, with its text still
 * legible. MoneyEdit filters each keystroke and reads the text as fixed-point units. FlagIsSet
 * decides which raw values count as a checked flag.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "common/ui/display.h"
#include "common/ui/moneyedit.h"
#include "common/ui/ribbon.h"
#include "common/ui/style.h"

namespace shop::ui {
namespace {

TEST(RibbonBarTest, TabsGroupsAndButtonsAreFoundByName) {
  RibbonBar ribbon;
  RibbonTab* members = ribbon.addTab(QStringLiteral("会员管理"), QStringLiteral("memberTab"));
  RibbonTab* goods = ribbon.addTab(QStringLiteral("消费项目"), QStringLiteral("goodsTab"));
  QToolButton* browse = members->addGroup(QStringLiteral("会员"))
                            ->addButton(QStringLiteral("会员浏览"), QStringLiteral("memberBrowseBtn"));
  goods->addGroup(QStringLiteral("商品管理"))
      ->addButton(QStringLiteral("商品浏览"), QStringLiteral("goodsBrowseBtn"));

  EXPECT_EQ(ribbon.findChild<QToolButton*>(QStringLiteral("memberBrowseBtn")), browse);
  EXPECT_EQ(browse->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(members->groups().front()->caption(), QStringLiteral("会员"));

  // The spy records the argument of each currentTabChanged emission.
  QSignalSpy changed(&ribbon, &RibbonBar::currentTabChanged);
  ribbon.setCurrentTab(QStringLiteral("消费项目"));
  EXPECT_EQ(ribbon.currentTab(), goods);
  ASSERT_EQ(changed.count(), 1);
  // The signal carries the new tab's index: the second tab added is 1.
  EXPECT_EQ(changed.front().front().toInt(), 1);
}

TEST(ShopStyleTest, AnOpenDropDownDrawsItsCurrentEntryHighlighted) {
  QComboBox box;
  box.setStyleSheet(ShopStyleSheet());
  box.addItems({QStringLiteral("管理员"), QStringLiteral("收银员"), QStringLiteral("店长")});
  box.setCurrentIndex(1);
  box.resize(200, 28);
  box.show();
  box.showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = box.view();
  // The area of entry 1, the current one, inside the popup list.
  const QRect row = view->visualRect(view->model()->index(1, 0));
  ASSERT_FALSE(row.isEmpty());
  const QImage shot = view->viewport()->grab(row).toImage();
  int highlight = 0, light = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Counts pixels within 24 of the highlight colour on every channel; more than half the row
      // must be highlight.
      if (qAbs(c.red() - 0x3b) < 24 && qAbs(c.green() - 0x82) < 24 && qAbs(c.blue() - 0xd6) < 24) ++highlight;
      // Light pixels stand for the text drawn on the highlight; more than 10 rules out a plain
      // coloured row.
      if (qGray(c.rgb()) > 200) ++light;
    }
  // A highlighted row with its text on it, not an empty white one.
  EXPECT_GT(highlight, shot.width() * shot.height() / 2);
  EXPECT_GT(light, 10);
  box.hidePopup();
}

TEST(MoneyEditTest, TakesTwoDecimalsAndReadsExactly) {
  struct Case {
    const char* name;
    const char* typed;
    bool negativeAllowed;
    QString shown;
    int64_t units;
  };
  // Units are the amount times 10000: 12.5 gives 125000 and -3.10 gives -31000. A keystroke that
  // would break the format is dropped: a third decimal, a letter, or a minus when negatives are
  // off. A lone minus reads as 0.
  const Case cases[] = {
      {"plain", "12.5", false, QStringLiteral("12.5"), 125000},
      {"third decimal refused", "0.125", false, QStringLiteral("0.12"), 1200},
      {"letters refused", "1a2", false, QStringLiteral("12"), 120000},
      {"minus refused", "-3", false, QStringLiteral("3"), 30000},
      {"minus allowed", "-3.10", true, QStringLiteral("-3.10"), -31000},
      {"unfinished", "-", true, QStringLiteral("-"), 0},
      {"no whole digits", ".5", false, QStringLiteral(".5"), 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoneyEdit edit;
    edit.setAllowNegative(c.negativeAllowed);
    // Keys are typed one at a time, so filtering acts per character: typing 1a2 drops the a and
    // shows 12.
    QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit.text(), c.shown);
    EXPECT_EQ(edit.money().units(), c.units);
  }
}

}  // namespace
}  // namespace shop::ui

// A flag is set only for -1, whether it arrives as an integer, a real or text; 0, 1, empty text
// and NULL are all unset.
TEST(FlagCells, OnlyMinusOneIsChecked) {
  struct Row {
    const char* name;
    QVariant raw;
    bool checked;
  } rows[] = {
      {"-1", QVariant(qlonglong(-1)), true},
      {"-1.0 real", QVariant(-1.0), true},
      {"text -1", QVariant(QString("-1")), true},
      {"0", QVariant(qlonglong(0)), false},
      {"1", QVariant(qlonglong(1)), false},
      {"empty", QVariant(QString()), false},
      {"NULL", QVariant(), false},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::ui::FlagIsSet(r.raw), r.checked) << r.name;
}
