#pragma once
// A save on the window's thread that finds the database busy: it is tried
// again in short tries, and between them the window says so and keeps its
// painting and timers going. Typing and clicks wait until the save is done,
// so nothing changes what is being saved.
#include <QString>
#include <functional>

#include "common/core/db/busy_retry.h"

namespace shop::ui {

inline const QString kDatabaseBusyWaiting = QStringLiteral("数据库正忙，正在等待保存……");

// showBusy gets kDatabaseBusyWaiting at the first busy try.
db::BusyRetry WindowBusyRetry(std::function<void(const QString&)> showBusy);

}  // namespace shop::ui
