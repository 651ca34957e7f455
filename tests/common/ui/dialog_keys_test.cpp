// Keys in dialogs: Enter presses the focused button when nothing else took
// it, and which keys type text.
#include "common/ui/dialog_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace shop::ui {
namespace {

// A dialog with a box, a button kept off auto-default (as the program's
// dialogs keep theirs), a second one (auto-default when asked) and a check box.
struct EnterDialog {
  explicit EnterDialog(bool secondAutoDefault = true) {
    qApp->installEventFilter(&enter);
    auto* lay = new QVBoxLayout(&d);
    for (QWidget* w : std::initializer_list<QWidget*>{box, plain, autoDefault, check}) lay->addWidget(w);
    plain->setAutoDefault(false);
    autoDefault->setAutoDefault(secondAutoDefault);
    d.show();
    QApplication::setActiveWindow(&d);
    (void)QTest::qWaitForWindowActive(&d);
  }
  ~EnterDialog() { qApp->removeEventFilter(&enter); }
  EnterDialog(const EnterDialog&) = delete;
  EnterDialog& operator=(const EnterDialog&) = delete;

  void enterOn(QWidget* w) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
  }

  EnterPressesButton enter;
  QDialog d;
  QLineEdit* box = new QLineEdit(&d);
  QPushButton* plain = new QPushButton(QStringLiteral("确认"), &d);
  QPushButton* autoDefault = new QPushButton(QStringLiteral("取消"), &d);
  QCheckBox* check = new QCheckBox(QStringLiteral("农历"), &d);
};

TEST(DialogKeys, EnterPressesTheFocusedButtonOnce) {
  EnterDialog t;
  QSignalSpy plain(t.plain, &QPushButton::clicked);
  QSignalSpy autoDefault(t.autoDefault, &QPushButton::clicked);
  t.enterOn(t.plain);
  EXPECT_EQ(plain.count(), 1);
  t.enterOn(t.autoDefault);  // it presses itself; no second press
  EXPECT_EQ(autoDefault.count(), 1);
  EXPECT_EQ(plain.count(), 1);
}

TEST(DialogKeys, EnterInABoxOrOnACheckBoxPressesNothing) {
  EnterDialog t(false);
  QSignalSpy plain(t.plain, &QPushButton::clicked);
  QSignalSpy other(t.autoDefault, &QPushButton::clicked);
  t.enterOn(t.box);
  t.enterOn(t.check);
  EXPECT_FALSE(t.check->isChecked());
  EXPECT_EQ(plain.count(), 0);
  EXPECT_EQ(other.count(), 0);
}

TEST(DialogKeys, AnEnterTheDialogTookForItselfPressesNothing) {
  EnterDialog t;
  // A dialog's own filter on its button, as the card dialog takes a scan's Enter.
  struct Takes : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return;
    }
  } takes;
  t.plain->installEventFilter(&takes);
  QSignalSpy plain(t.plain, &QPushButton::clicked);
  t.enterOn(t.plain);
  EXPECT_EQ(plain.count(), 0);
}

TEST(DialogKeys, KeysThatTypeText) {
  struct Row {
    const char* name;
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers mods;
    bool types;
  };
  const Row rows[] = {
      {"digit", Qt::Key_6, "6", Qt::NoModifier, true},
      {"keypad digit", Qt::Key_6, "6", Qt::KeypadModifier, true},
      {"capital letter", Qt::Key_A, "A", Qt::ShiftModifier, true},
      {"blank", Qt::Key_Space, " ", Qt::NoModifier, false},
      {"Enter", Qt::Key_Return, "\r", Qt::NoModifier, false},
      {"Ctrl+C", Qt::Key_C, "\x03", Qt::ControlModifier, false},
      {"Alt+L", Qt::Key_L, "l", Qt::AltModifier, false},
      {"F8", Qt::Key_F8, "", Qt::NoModifier, false},
  };
  for (const Row& r : rows) {
    const QKeyEvent e(QEvent::KeyPress, r.key, r.mods, r.text);
    EXPECT_EQ(TypesText(e), r.types) << r.name;
  }
}

}  // namespace
}  // namespace shop::ui
