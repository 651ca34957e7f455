#include "common/ui/busy_save.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace shop::ui {

db::BusyRetry WindowBusyRetry(std::function<void(const QString&)> showBusy) {
  db::BusyRetry r;
  // Short enough that the window never looks hung between two tries.
  r.perTry = std::chrono::milliseconds(100);
  r.onBusy = [show = std::move(showBusy), shown = false](std::chrono::milliseconds) mutable {
    if (!shown && show) show(kDatabaseBusyWaiting);
    shown = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  };
  return r;
}

}  // namespace shop::ui
