#pragma once
// The columns of the label queue.
#include "common/services/labels/label_queue.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class LabelCol { Code, Name, Price };
const ui::PageColumns<LabelCol>& LabelColumns();

}  // namespace shop::bo
