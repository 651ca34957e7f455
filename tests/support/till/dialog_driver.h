#pragma once
// Drives a dialog as the keyboard would: shown and active, keys sent to the
// widget that has the focus, so Enter moving on is part of what is tested.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace shop::test {

// Table rows print as their name in test output.
template <typename Row>
requires requires(const Row& r) { r.name; }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

inline void ShowActive(QDialog& d) {
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
}

inline QWidget* Focused() { return QApplication::focusWidget(); }

// Types text into whatever has the focus, one key at a time.
inline void Type(const QString& text) {
  for (const QChar c : text) {
    QWidget* w = Focused();
    ASSERT_NE(w, nullptr) << "nothing has the focus";
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      // QTest maps keys only for Latin-1; other characters come as text.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
}

inline void Press(Qt::Key key) {
  QWidget* w = Focused();
  ASSERT_NE(w, nullptr) << "nothing has the focus";
  QTest::keyClick(w, key);
}

template <typename T = QWidget>
T* Child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

inline QString TextOf(QWidget& parent, const char* name) {
  auto* e = Child<QLineEdit>(parent, name);
  return e ? e->text() : QString();
}

}  // namespace shop::test
