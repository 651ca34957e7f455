#pragma once
// "Check when a box is left": runs a check when a box loses the focus to
// another control of its window. On failure it shows the message once, may
// clear the box, and gives the focus back to it. It never loops: from the
// failure until the focus is back no check of any box runs, and focus lost
// to a box, a popup or another window does not count as leaving.
//
// The check runs at once, so the click that moved the focus can be stopped
// before it presses a button; the message and the return of the focus follow
// as soon as the focus change is over (on the next turn of the event loop),
// never from inside the focus event.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "common/ui/prompter.h"

namespace shop::ui {

struct LeaveFailure {
  QString message;                  // empty: no box, only the focus goes back
  BoxKind kind = BoxKind::Warning;  // Info, Warning or Error
  bool clear = false;               // empty the box (a QLineEdit) first
  bool keepFocus = true;            // give the focus back to the box
};

using LeaveCheckFn = std::function<std::optional<LeaveFailure>()>;

class LeaveCheck : public QObject {
  Q_OBJECT

 public:
  // Watches box for as long as it lives (the check is its child).
  LeaveCheck(QWidget* box, LeaveCheckFn check);
  ~LeaveCheck() override;
  // Leaving to one of these (a "取消" button, say) is not checked.
  void exempt(QWidget* w);
  // True while some check's box is up or its focus is being returned.
  static bool busy();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run();
  void report(const LeaveFailure& failure);

  QWidget* box_;
  bool pending_ = false;  // a failure waits to be reported
  LeaveCheckFn check_;
  QList<QPointer<QWidget>> exempt_;
};

// Installs a check on box; returns it (owned by box).
LeaveCheck* CheckWhenLeft(QWidget* box, LeaveCheckFn check);

}  // namespace shop::ui
