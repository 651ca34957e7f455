/*
 * Checks that Guarded and ConnectGuarded turn an exception thrown from work or from a slot into
 * one error box through the installed prompter. A UserRefusal shows its own text, any other
 * standard exception shows a generic internal-error text, and a non-standard throw shows an
 * unknown-error text. Each test installs a ScriptedPrompter, which records the boxes, and Guarded
 * reports false when it caught something and true when the call finished.
 */
#include "common/ui/guard.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <stdexcept>

#include "common/core/user_error.h"
#include "tests/support/scripted_prompter.h"

namespace shop::ui {
namespace {

using test::ScriptedPrompter;

// Saver supplies a throwing member slot, so connecting through a member-function pointer is
// covered too.
class Saver : public QObject {
 public:
  void save() { throw UserRefusal("保存时出错"); }
};

TEST(GuardTest, ThrownExceptionFromASlotBecomesOneErrorBox) {
  ScriptedPrompter prompter;
  QPushButton button;
  int runs = 0;
  ConnectGuarded(&button, &QPushButton::clicked, &button, [&] {
    ++runs;
    throw UserRefusal("编辑商品信息发生错误");
  });
  button.click();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.last().kind, BoxKind::Error);
  EXPECT_EQ(prompter.last().caption, QStringLiteral("错误"));
  EXPECT_EQ(prompter.last().text, QStringLiteral("编辑商品信息发生错误"));
}

TEST(GuardTest, MemberSlotAndSignalArgumentsPassThrough) {
  ScriptedPrompter prompter;
  QPushButton button;
  button.setCheckable(true);
  Saver saver;
  ConnectGuarded(&button, &QPushButton::clicked, &saver, &Saver::save);
  bool seen = false;
  // This connection carries the toggled bool argument through the guard to the lambda.
  ConnectGuarded(&button, &QPushButton::toggled, &button, [&](bool on) { seen = on; });
  button.click();
  EXPECT_TRUE(seen);
  // The only box comes from Saver::save, because the toggled slot does not throw.
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.lastText(), QStringLiteral("保存时出错"));
}

TEST(GuardTest, OnlyATextMeantForTheUserIsShownAsItIs) {
  ScriptedPrompter prompter;
  EXPECT_FALSE(Guarded([] { throw std::runtime_error("vector::_M_range_check: __n (which is 3)"); }));
  // A readable text in a plain runtime_error still gets the generic text. Only a UserRefusal's
  // text is shown as it is.
  EXPECT_FALSE(Guarded([] { throw std::runtime_error("权限不够"); }));  // not marked as ours
  ASSERT_EQ(prompter.count(), 2);
  EXPECT_EQ(prompter.boxes().at(0).text, QStringLiteral("操作失败，发生内部错误"));
  EXPECT_EQ(prompter.boxes().at(1).text, QStringLiteral("操作失败，发生内部错误"));
}

TEST(GuardTest, NonStandardExceptionGetsAGenericText) {
  ScriptedPrompter prompter;
  EXPECT_FALSE(Guarded([] { throw 42; }));
  // A call that throws nothing returns true and adds no box.
  EXPECT_TRUE(Guarded([] {}));
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.lastText(), QStringLiteral("发生未知错误"));
}

}  // namespace
}  // namespace shop::ui
