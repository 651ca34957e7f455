#pragma once
// The till window over the sample shop, driven as a cashier with a scanner
// drives it: key events only, each sent where the focus is at that moment
// (a scanner types the digits, then Return). The member card dialog, the
// count-card dialog, the held list and the return window are the real ones,
// shown modally; the keys for each are given beforehand with inDialog() and
// typed once it is up. A modal dialog nobody expected fails the test and is
// closed, so a walk never hangs on it. As on the desktop, the window under a
// dialog becomes the active one again after the dialog has closed.
//
// Every key carries its time, as a keyboard's does (timed_keys.h): a
// person's keys and a scanner's, on a clock of the walks' own, so no walk
// waits on the wall clock. A key held back by the scanner rule is typed by
// the key after it, never by a timer.
// Message boxes are the test's ScriptedPrompter unless a walk asks for the
// real ones (realBoxes()), shown modally and driven by keys like the dialogs
// ("infoBox", "warningBox", "errorBox", "questionBox").
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashier/member_card/card_dialog.h"
#include "tests/support/till/sale_window_fixture.h"
#include "tests/support/timed_keys.h"

namespace shop::test {

class KeyboardTill : public SaleWindow {
 public:
  KeyboardTill() { qApp->installEventFilter(&watch_); }
  ~KeyboardTill() {
    qApp->removeEventFilter(&watch_);
    // The window first: it may still hold dialogs of its own.
    w.reset();
  }
  KeyboardTill(const KeyboardTill&) = delete;
  KeyboardTill& operator=(const KeyboardTill&) = delete;

  till::TillWindowOptions options() {
    till::TillWindowOptions o = SaleWindow::options();
    // The real card, count-card and return dialogs; the held list and the
    // other till windows shown modally.
    o.cardDialog = nullptr;
    o.countDialog = nullptr;
    o.refundDialog = nullptr;
    runTillDialogs = true;
    // Held keys are typed by the next key.
    o.keyEchoDelay = std::chrono::hours(1);
    o.wxCardQuery = [](const std::string&) { return std::optional<till::WxCardDetail>(); };
    o.newCardDialog = [this](QWidget*, db::Connection&, const QString& no) -> std::optional<QString> {
      newCardAsked.push_back(no);
      return std::nullopt;
    };
    o.settle.payModeDialog = [this](QWidget*, const till::ServiceSwitches&) {
      ++payModeAsked;
      if (payModeAnswer.empty()) return till::PayModeAnswer{};
      return till::PayModeAnswer{true, payModeAnswer};
    };
    return o;
  }

  // Shows the window as the program does: the focus is where the window puts it.
  till::TmainForm& start() { return start(options()); }
  till::TmainForm& start(till::TillWindowOptions o) {
    w = std::make_unique<till::TmainForm>(*dm, std::move(o));
    w->show();
    QApplication::setActiveWindow(w.get());
    (void)QTest::qWaitForWindowActive(w.get());
    QApplication::processEvents();
    return *w;
  }

  // The real message boxes for the rest of the walk, in place of the scripted ones.
  void realBoxes() { ui::SetPrompter(nullptr); }

  // Keys typed and pressed where the focus is (the active window when nothing has it).
  static QWidget* target() { return TimedKeys::target(); }
  // Typed by hand.
  static void type(const QString& text) { keys_.type(text); }
  static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    keys_.key(k, mods);
    // What a key started once the focus had moved (a look-up's questions) comes now.
    QApplication::processEvents();
  }
  // A scanner: the digits, then Return.
  static void scan(const QString& code) {
    keys_.scan(code);
    QApplication::processEvents();
  }

  // The keys for the next modal dialog of this name, typed once it is up.
  void inDialog(const char* objectName, std::function<void(QDialog&)> keys) {
    watch_.expected.push_back({objectName, std::move(keys)});
  }
  bool dialogsDone() const { return watch_.expected.empty(); }
  const std::vector<QString>& dialogsSeen() const { return watch_.seen; }

  QString box(const char* name) const { return Part<QLineEdit>(*w, name)->text(); }
  QString focusName() const {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("<none>");
  }
  std::string savedOrders() { return conn().scalarText("SELECT count(*) FROM orderlist"); }

  std::vector<QString> newCardAsked;
  int payModeAsked = 0;
  // What the payment-mode dialog answers; empty: closed without OK.
  std::string payModeAnswer;

 private:
  // The walks' clock of key times.
  static inline TimedKeys keys_;

  struct Expected {
    QString name;
    std::function<void(QDialog&)> keys;
  };
  // Catches each modal dialog as it is shown and types its keys once the
  // dialog's own event loop runs.
  class Watch : public QObject {
   public:
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
      auto* d = qobject_cast<QDialog*>(o);
      if (!d || !d->isModal() || !d->isWindow()) return false;
      if (e->type() == QEvent::Hide) {
        // As the desktop does: the window under a dialog that closed becomes
        // the active one again, once the till has done what follows the close.
        if (QWidget* under = d->parentWidget() ? d->parentWidget()->window() : nullptr) {
          QPointer<QWidget> back(under);
          QTimer::singleShot(0, under, [back] {
            if (back && back->isVisible() && !QApplication::activeModalWidget())
              QApplication::setActiveWindow(back);
          });
        }
        return false;
      }
      // A wait for the task pool closes itself.
      if (d->objectName() == QLatin1String("TNetWaitForm")) return false;
      seen.push_back(d->objectName());
      QPointer<QDialog> dialog(d);
      if (expected.empty() || expected.front().name != d->objectName()) {
        ADD_FAILURE() << "dialog not expected: " << d->objectName().toStdString();
        QTimer::singleShot(0, d, [dialog] {
          if (dialog) dialog->reject();
        });
        return false;
      }
      auto keys = std::move(expected.front().keys);
      expected.pop_front();
      QTimer::singleShot(0, d, [dialog, keys] {
        if (!dialog) return;
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        QApplication::processEvents();
        keys(*dialog);
        // Keys that left it open: closed here, so the walk goes on and says so.
        if (dialog && dialog->isVisible()) {
          ADD_FAILURE() << "dialog left open: " << dialog->objectName().toStdString();
          dialog->reject();
        }
      });
      return false;
    }
    std::deque<Expected> expected;
    std::vector<QString> seen;
  };
  Watch watch_;
};

}  // namespace shop::test
