#include "backoffice/shared/page_base.h"

namespace shop::bo {

void PageBase::pageActivated() {}

}  // namespace shop::bo
