/*
 * Pages do nothing on activation unless they override it; ActivatePage skips other widgets.
 */
#include "backoffice/shared/page_base.h"

namespace shop::bo {

void PageBase::pageActivated() {}

void ActivatePage(QWidget* w) {
  if (auto* p = qobject_cast<PageBase*>(w)) p->pageActivated();
}

}  // namespace shop::bo
