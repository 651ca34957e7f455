#pragma once
// The columns of the card-class lists (the data module's mtypeTbl).
#include "common/services/card_classes/card_classes.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class CardClassCol { Name, Rate };
const ui::PageColumns<CardClassCol>& CardClassColumns();

}  // namespace shop::bo
