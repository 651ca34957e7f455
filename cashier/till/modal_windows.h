#pragma once
// The till's own modal windows go through the window options, so tests can
// answer them without an event loop of their own.
#include <QDialog>

#include "cashier/till/main_form.h"

namespace shop::till {

inline int RunTillDialog(const TillWindowOptions& o, QDialog& dialog) {
  return o.runDialog ? o.runDialog(dialog) : dialog.exec();
}

}  // namespace shop::till
