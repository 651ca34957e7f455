#pragma once
// Keys with their times, as a keyboard or a scanner sends them, on a clock
// of the test's own: a person's keys kHandGapMs apart, a scanner's
// kScanGapMs (its code, then Return). The scanner rule reads the times
// (common/ui/scanner_run.h); no test waits on the wall clock for them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace shop::test {

class TimedKeys {
 public:
  static constexpr quint64 kHandGapMs = 150;
  static constexpr quint64 kScanGapMs = 5;

  // Keys go where the focus is (the active window when nothing has it).
  static QWidget* target() {
    if (QWidget* f = QApplication::focusWidget()) return f;
    return QApplication::activeWindow();
  }

  // Typed by hand.
  void type(const QString& text) { typeAt(text, kHandGapMs); }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { press(k, QString(), mods, kHandGapMs); }
  // A scanner's run after a person's pause: the code, then Return.
  void scan(const QString& code) {
    now_ += kHandGapMs;
    typeAt(code, kScanGapMs);
    press(Qt::Key_Return, QString(), Qt::NoModifier, kScanGapMs);
  }
  // Characters `gap` apart.
  void typeAt(const QString& text, quint64 gap) {
    for (const QChar c : text) press(QTest::asciiToKey(c.toLatin1()), QString(c), Qt::NoModifier, gap);
  }
  // A press and its release, `gap` after the key before, as QTest sends them
  // (the shortcut check first) but with their time; the release goes where
  // the focus is then, as a keyboard's does.
  void press(Qt::Key k, QString text, Qt::KeyboardModifiers mods, quint64 gap) {
    QWidget* t = target();
    if (!t) {
      ADD_FAILURE() << "nothing takes keys";
      return;
    }
    if (text.isEmpty() && QTest::keyToAscii(k)) text = QString(QChar::fromLatin1(QTest::keyToAscii(k)));
    now_ += gap;
    if (qt_sendShortcutOverrideEvent(t, static_cast<ulong>(now_), k, mods, text)) return;
    QKeyEvent down(QEvent::KeyPress, k, mods, text);
    down.setTimestamp(now_);
    QSpontaneKeyEvent::setSpontaneous(&down);
    qApp->notify(t, &down);
    QWidget* up = target();
    if (!up) return;
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    release.setTimestamp(now_ + 1);
    QSpontaneKeyEvent::setSpontaneous(&release);
    qApp->notify(up, &release);
  }

 private:
  // Far from 0, the time of a key made up without one.
  quint64 now_ = 1'000'000;
};

}  // namespace shop::test
