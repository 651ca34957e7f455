#pragma once
// The columns of the gift settings' scheme list and its gifts.
#include "common/services/card_classes/gift_schemes.h"
#include "common/ui/page_model.h"

namespace shop::bo {

// The upper grid: every scheme with its class name (empty when the class is gone).
enum class SchemeCol { Name, ClassName, CreateDate, Remark, EndDate };
const ui::PageColumns<SchemeCol>& SchemeColumns();

// The lower grid: the gifts of one scheme with their goods.
enum class SchemeGiftCol { Name, Barcode, Amount };
const ui::PageColumns<SchemeGiftCol>& SchemeGiftColumns();

}  // namespace shop::bo
