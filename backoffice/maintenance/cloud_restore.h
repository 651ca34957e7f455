#pragma once
// "从云备份恢复数据库": the database replaced by the shop's cloud copy. After
// the question the connection is closed and dat.db taken exclusively
// (another program holding it: "数据库文件被占用!请检查!", nothing asked of
// the network); the download runs on the task pool behind a busy dialog and
// hands back a verified temporary file, never writing dat.db; the replace
// keeps the old file as dat.dbbak and settles a stale journal first. Every
// path ends connected; any failure leaves dat.db as it was.
#include <QString>

#include "common/net/cloud_copy.h"

class QWidget;

namespace shop::bo {

class TDM;

struct CloudRestoreResult {
  enum Kind { Nothing, BadShopId, Declined, FileInUse, Failed, Restored } kind = Nothing;
  QString message;  // what was shown
};

CloudRestoreResult CloudRestore(TDM& dm, QWidget* window, const CloudDownloadOptions& options = {});

}  // namespace shop::bo
