// Settling the sale at the till, and the cash drawer.
#include "cashier/till/main_form.h"

namespace shop::till {

void TmainForm::printBtnClick() {}
void TmainForm::OpenCashDrawer() {}

}  // namespace shop::till
