/*
 * Builds, on the first call only, the users list's two columns: the seller field as the name, and
 * the admin field shown through LevelText.
 */
#include "backoffice/settings/user_columns.h"

namespace shop::bo {

const ui::PageColumns<UserCol>& UserColumns() {
  static const ui::PageColumns<UserCol> columns = {
      {.id = UserCol::Name, .caption = "用户名", .field = "seller", .width = 160},
      {.id = UserCol::Level,
       .caption = "用户权限",
       .field = "admin",
       .format = [](const QVariant& raw) { return LevelText(raw.toInt()); },
       .width = 140},
  };
  return columns;
}

}  // namespace shop::bo
