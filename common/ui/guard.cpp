#include "common/ui/guard.h"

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

bool Guarded(const std::function<void()>& fn) {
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
