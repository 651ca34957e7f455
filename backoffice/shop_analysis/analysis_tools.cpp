#include "backoffice/shop_analysis/analysis_tools.h"

#include "backoffice/shared/maintenance/cloud_restore.h"
#include "backoffice/shared/maintenance/maintenance_jobs.h"

namespace shop::bo {

ZengzhiOptions ZengzhiToolOptions(TDM& dm) {
  ZengzhiOptions o;
  o.optimise = [&dm](QWidget& window) {
    // false: declined or no backup folder; the job has said which.
    (void)StartOptimise(dm, &window);
  };
  o.cloudRestore = [&dm](QWidget& window) { CloudRestore(dm, &window); };
  return o;
}

}  // namespace shop::bo
