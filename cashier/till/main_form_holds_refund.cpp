// The return window over the sale.
#include "cashier/till/main_form.h"

namespace shop::till {

void TmainForm::refundBtnClick() {}

}  // namespace shop::till
