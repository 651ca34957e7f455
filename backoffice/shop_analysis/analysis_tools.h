#pragma once
// The shop analysis window's hooks onto the database tools: "一键优化" on the
// health-check page and the cloud restore on the services page.
#include "backoffice/shop_analysis/vip_services_window.h"

namespace shop::bo {

class TDM;

// The window's options with the program's own tools wired in.
ZengzhiOptions ZengzhiToolOptions(TDM& dm);

}  // namespace shop::bo
