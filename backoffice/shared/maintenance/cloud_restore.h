#pragma once
// "从云备份恢复数据库": the database replaced by the shop's cloud copy. After
// the question the program's own tasks are waited for (at most 30 s, the
// window live meanwhile), the connection is closed and dat.db taken
// exclusively (another program holding it: "数据库文件被占用!请检查!", nothing
// asked of the network); the download, the replace (the old file kept as
// dat.dbbak, a stale journal settled first) and the upgrade run on the task
// pool behind the progress window. Every path ends connected; any failure
// leaves dat.db as it was.
#include <QString>
#include <functional>

#include "common/core/net/cloud_copy.h"

class QWidget;

namespace shop::bo {

class TDM;

struct [[nodiscard]] CloudRestoreResult {
  enum Kind { Nothing, BadShopId, Declined, Busy, Cancelled, FileInUse, Failed, Restored } kind = Nothing;
  QString message;  // what was shown
};
using CloudRestoreDone = std::function<void(const CloudRestoreResult&)>;

// done gets the result on the UI thread in every case (at once when nothing
// was started), after its message was shown in window (dropped when window
// has been closed meanwhile). Busy: another maintenance job runs.
void CloudRestore(TDM& dm, QWidget* window, const CloudDownloadOptions& options = {},
                  CloudRestoreDone done = {});

}  // namespace shop::bo
