#pragma once
// The columns of the users page's list.
#include "common/services/settings/users.h"
#include "common/ui/page_model.h"

namespace shop::bo {

// The users page's list: name and level shown by its three texts.
enum class UserCol { Name, Level };
const ui::PageColumns<UserCol>& UserColumns();

}  // namespace shop::bo
