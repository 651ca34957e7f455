#include "common/ui/guard.h"

#include <utility>
#include <vector>

#include "common/core/db/db_errors.h"
#include "common/ui/prompter.h"

namespace shop::ui {

QString ExceptionText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    // Our own words only: an engine's or a library's text goes to the log.
    return QString::fromStdString(db::ErrorMessage(ex));
  } catch (...) {
    return QStringLiteral("发生未知错误");
  }
}

namespace {

thread_local int t_depth = 0;
thread_local std::vector<std::function<void()>> t_afterHandlers;

// One guarded handler in progress; the last to end runs what waited for it.
class HandlerScope {
 public:
  HandlerScope() { ++t_depth; }
  ~HandlerScope() {
    if (--t_depth > 0) return;
    while (!t_afterHandlers.empty()) {
      std::vector<std::function<void()>> due = std::exchange(t_afterHandlers, {});
      for (auto& fn : due) (void)Guarded(fn);
    }
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};

}  // namespace

void WhenHandlersDone(std::function<void()> fn) {
  if (t_depth == 0) {
    (void)Guarded(fn);
    return;
  }
  t_afterHandlers.push_back(std::move(fn));
}

int GuardedDepth() { return t_depth; }

bool Guarded(const std::function<void()>& fn) {
  HandlerScope scope;
  QString text;
  try {
    fn();
    return true;
  } catch (...) {
    text = ExceptionText(std::current_exception());
  }
  // Shown outside the handler: the box runs an event loop of its own.
  ShowErrorBox(text);
  return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace shop::ui
