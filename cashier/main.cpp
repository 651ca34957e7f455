// Tallowin: the till.
#include <QApplication>

#include "cashier/settle/till_settle_steps.h"
#include "cashier/shared/tdm.h"
#include "cashier/startup/startup.h"
#include "cashier/till/floating_icon.h"
#include "cashier/till/main_form.h"
#include "common/core/background.h"
#include "common/core/net/object_store.h"

int main(int argc, char** argv) {
  using namespace shop::till;
  const int rc = RunTallowin(argc, argv, [](TDM& dm) -> std::unique_ptr<QWidget> {
    // The window hides to the floating icon instead of closing; the program
    // ends only when the window says so.
    QApplication::setQuitOnLastWindowClosed(false);
    TillWindowOptions options;
    options.settle.steps = std::make_shared<TillSettleSteps>();
    auto w = std::make_unique<TmainForm>(dm, std::move(options));
    QObject::connect(w.get(), &TmainForm::closedForGood, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    w->createTopForm();
    return w;
  });
  // Background checks still under way must not outlive the program's data.
  shop::AbortObjectStoreTransfers();  // a cloud upload gives up rather than hold the exit
  shop::WaitForTasks(5000);
  return rc;
}
