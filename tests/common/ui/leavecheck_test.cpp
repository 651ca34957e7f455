/*
 * Exercises CheckWhenLeft, which checks a line edit when focus leaves it. When the check fails,
 * one warning box shows the failure's text, focus goes back to the edit with its text selected,
 * and the click that moved focus away does not reach its button. While that box is up, no other
 * check may run: neither the same one again nor a neighbour's. exempt() names widgets that can
 * take the focus without a check. Tests use a ScriptedPrompter or a real QMessageBox closed by a
 * timer.
 */
#include "common/ui/leavecheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "tests/support/scripted_prompter.h"

namespace shop::ui {
namespace {

using test::ScriptedPrompter;

// A month box that refuses 13, a day box whose check always fails (it must
// never run while the month box's message is up), and two buttons.
class LeaveCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* lay = new QVBoxLayout(&window);
    month = new QLineEdit(&window);
    day = new QLineEdit(&window);
    save = new QPushButton(QStringLiteral("保存"), &window);
    cancel = new QPushButton(QStringLiteral("取消"), &window);
    for (QWidget* w : {static_cast<QWidget*>(month), static_cast<QWidget*>(day), static_cast<QWidget*>(save),
                       static_cast<QWidget*>(cancel)})
      lay->addWidget(w);
    // The LeaveCheck returned here is kept so a test can call exempt() on it.
    monthCheck = CheckWhenLeft(month, [this]() -> std::optional<LeaveFailure> {
      ++monthRuns;
      // After five runs the check passes, so a loop of checks ends and shows up as a wrong count.
      if (monthRuns > 5) return std::nullopt;  // a loop fails the test instead of hanging it
      if (month->text().toInt() > 12) return LeaveFailure{QStringLiteral("月份填写不正确")};
      return std::nullopt;
    });
    // The day check fails every time, so any run of it would add a box and a dayRuns count.
    CheckWhenLeft(day, [this]() -> std::optional<LeaveFailure> {
      ++dayRuns;
      return LeaveFailure{QStringLiteral("日期填写不正确")};
    });
    QObject::connect(save, &QPushButton::clicked, [this] { ++saves; });
    QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancels; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts in the month box holding 13, so any move away fails the month check.
    month->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(month->hasFocus());
    month->setText(QStringLiteral("13"));
  }

  QWidget window;
  QLineEdit* month = nullptr;
  QLineEdit* day = nullptr;
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
  LeaveCheck* monthCheck = nullptr;
  int monthRuns = 0, dayRuns = 0, saves = 0, cancels = 0;
};

TEST_F(LeaveCheckTest, OneMessageAndTheFocusGoesBack) {
  ScriptedPrompter prompter;
  // While a real box is up the window loses the focus, and anything may
  // move it meanwhile; neither may start another check.
  prompter.whileShown = [this](const test::RecordedBox&) {
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(day, &out);
    day->setFocus(Qt::OtherFocusReason);
  };
  day->setFocus(Qt::TabFocusReason);
  // The check runs after the focus change has been handled, so pending events are flushed before
  // counting.
  QApplication::processEvents();  // the message follows the focus change
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.last().kind, BoxKind::Warning);
  EXPECT_EQ(prompter.last().text, QStringLiteral("月份填写不正确"));
  EXPECT_TRUE(month->hasFocus());
  // The refused text is selected, ready to be typed over.
  EXPECT_EQ(month->selectedText(), QStringLiteral("13"));
  EXPECT_EQ(dayRuns, 0);
  EXPECT_EQ(monthRuns, 1);
}

TEST_F(LeaveCheckTest, RealBoxShowsOnceWithoutLooping) {
  int boxes = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++boxes;
      box->accept();
    }
  });
  // A zero-interval timer fires on every turn of the event loop, including the real box's own
  // loop, and accepts the box as soon as it is the active modal widget.
  closer.start(0);
  day->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The closer is stopped before the last flush, so no late box can be counted.
  closer.stop();
  QApplication::processEvents();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(monthRuns, 1);
  EXPECT_EQ(dayRuns, 0);
  EXPECT_EQ(window.focusWidget(), month);
}

TEST_F(LeaveCheckTest, TheClickThatLeftTheBoxDoesNotPressTheButton) {
  ScriptedPrompter prompter;
  // The press moves focus to Save, the month check fails with 13, and the click is swallowed.
  QTest::mouseClick(save, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(prompter.count(), 1);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(month->hasFocus());
  month->setText(QStringLiteral("12"));
  // With 12 the check passes, so the click presses Save and no new box appears.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(prompter.count(), 1);
}

TEST_F(LeaveCheckTest, LeavingToAnExemptButtonIsNotChecked) {
  ScriptedPrompter prompter;
  // Cancel is exempt, so moving focus to it with 13 still in the month box runs no check and the
  // click goes through.
  monthCheck->exempt(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(prompter.count(), 0);
  EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace shop::ui
