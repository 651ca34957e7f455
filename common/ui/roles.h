#pragma once
// Item roles shared by our models and grids.
#include <Qt>

namespace shop::ui {

// The value as stored (number, text or null) beside the shown text; sorting,
// filtering and footer sums use it, never the display string.
inline constexpr int RawRole = Qt::UserRole + 1;

}  // namespace shop::ui
