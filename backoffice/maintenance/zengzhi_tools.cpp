/*
 * Builds the maintenance window's 一键优化 and cloud-restore callbacks; both capture dm by reference,
 * so dm must outlive the returned options.
 */
#include "backoffice/maintenance/zengzhi_tools.h"

#include "backoffice/maintenance/cloud_restore.h"
#include "backoffice/maintenance/database_tools.h"
#include "common/ui/prompter.h"

namespace shop::bo {

ZengzhiOptions ZengzhiToolOptions(TDM& dm) {
  ZengzhiOptions o;
  o.optimise = [&dm](QWidget&) {
    const ToolOutcome r = OptimiseBackups(dm);
    if (!r.ok) ShowErrorBox(r.message);
    else if (!r.message.isEmpty()) ShowInfoBox(r.message);
  };
  // CloudRestore shows its own message boxes, so its result is discarded.
  o.cloudRestore = [&dm](QWidget& window) { (void)CloudRestore(dm, &window); };
  return o;
}

}  // namespace shop::bo
