#pragma once
// The owner's tools on the database file as jobs of the window that asks:
// the work runs on the task pool behind the progress window
// (maintenance_job.h), the data module's connection is closed and opened
// again on the UI thread, and the outcome is shown in the window that asked
// (dropped, only logged, when it has been closed meanwhile). One job at a
// time: starting one while another runs brings that one's window forward and
// returns false.
#include <QString>
#include <array>
#include <functional>

#include "backoffice/shared/maintenance/database_tools.h"

class QWidget;

namespace shop::bo {

class TDM;

// Called on the UI thread once the job has ended and its outcome was shown.
using ToolDone = std::function<void(const ToolOutcome&)>;
using InitDone = std::function<void(const InitOutcome&)>;

// 手工备份数据库 to target; the connection stays open.
[[nodiscard]] bool StartManualBackup(TDM& dm, QWidget* window, const QString& target, ToolDone done = {});

// 从备份中恢复数据库: the copy is checked, the program's own tasks are waited
// for (at most 30 s), the connection is closed, the file replaced and
// brought up to date, and the connection opened again. The till holding the
// file: "数据库文件正在使用，请先关闭收银台", nothing changed. Every path ends
// connected.
[[nodiscard]] bool StartRestore(TDM& dm, QWidget* window, const QString& source, ToolDone done = {});

// 开始数据初始化 with the ticked boxes; the shared tables are opened again
// afterwards.
[[nodiscard]] bool StartInitialisation(TDM& dm, QWidget* window, const std::array<bool, 7>& ticked,
                                       InitDone done = {});

// 一键优化: asks first (OptimiseQuestion); no: nothing happens. Without the
// backup folder nothing happens either.
[[nodiscard]] bool StartOptimise(TDM& dm, QWidget* window, ToolDone done = {});

}  // namespace shop::bo
