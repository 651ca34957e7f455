#pragma once
// "从云备份恢复数据库": the database replaced by the shop's cloud copy. After
// the question the program's own tasks are waited for (at most 30 s, the
// window live meanwhile), the connection is closed and dat.db taken
// exclusively (another program holding it: "数据库文件被占用!请检查!", nothing
// asked of the network); the download, the replace (the old file kept as
// dat.dbbak, a stale journal settled first) and the upgrade run on the task
// pool behind the progress window. Any failure leaves dat.db as it was. Every
// path opens the connection again; when that fails the user is told in words
// of its own (a replaced file is still reported as restored) and "重新连接"
// tries again.
#include <QString>
#include <functional>

#include "common/core/net/cloud_copy.h"

class QWidget;

namespace shop::bo {

class TDM;

struct [[nodiscard]] CloudRestoreResult {
  enum Kind {
    Nothing,
    BadShopId,
    Declined,
    Busy,
    Cancelled,
    FileInUse,
    Failed,                // dat.db as it was
    Restored,              // dat.db replaced and connected again
    RestoredNotConnected,  // dat.db replaced, but the connection did not open again
  } kind = Nothing;
  QString message;        // the first box shown
  bool connected = true;  // the connection is open at the end (after any "重新连接")
};
using CloudRestoreDone = std::function<void(const CloudRestoreResult&)>;

struct CloudRestoreOptions {
  // Implicit: the download's options alone are enough for most callers.
  CloudRestoreOptions(CloudDownloadOptions d = {}) : download(std::move(d)) {}
  CloudDownloadOptions download;
  // Opens the window's connection again: TDM::reconnect unless set (a test
  // makes it fail as a till holding the file at that moment would).
  std::function<void(TDM&)> reconnect;
};

// done gets the result on the UI thread in every case (at once when nothing
// was started), after its message was shown in window (dropped when window
// has been closed meanwhile). Busy: another maintenance job runs.
void CloudRestore(TDM& dm, QWidget* window, const CloudRestoreOptions& options = {},
                  CloudRestoreDone done = {});

}  // namespace shop::bo
