// Holding the sale and taking a held one back.
#include "cashier/till/main_form.h"

namespace shop::till {

void TmainForm::HoldOrder() {}
void TmainForm::HeldOrdersKey() {}

}  // namespace shop::till
