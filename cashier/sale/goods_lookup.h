#pragma once
// Turning a scanned or typed code into goods rows.
#include <string>
#include <vector>

#include "cashier/sale/pricing_data.h"
#include "cashier/sale/till_settings.h"

namespace shop::till {

// Visible goods whose barcode equals the code; when there are none, those
// whose goods number equals it. Services are found like goods; the hidden
// built-in rows never are.
std::vector<GoodsRow> LookupGoodsByCode(PricingData& data, const std::string& code);

// Visible goods whose goods number contains the text; when none, whose
// barcode contains it; when none, whose name does. Nothing for an empty text.
std::vector<GoodsRow> FuzzyGoodsSearch(PricingData& data, const std::string& text);

// What Enter in the code box leads to.
struct [[nodiscard]] CodeResult {
  enum class Kind {
    Nothing,   // empty text, or a fuzzy search that found nothing
    NotFound,  // show `message`, clear the code box
    Add,       // exactly one goods: rows[0]
    Pick,      // let the cashier choose from rows
  };
  Kind kind = Kind::Nothing;
  std::vector<GoodsRow> rows;
  std::string message;
};
CodeResult EnterCode(PricingData& data, const TillSettings& settings, const std::string& text);

}  // namespace shop::till
