// Tallowin: the till.
#include <QLabel>
#include <QMainWindow>

#include "cashier/startup.h"
#include "cashier/tdm.h"

int main(int argc, char** argv) {
  return shop::till::RunTallowin(argc, argv, [](shop::till::TDM& dm) -> std::unique_ptr<QWidget> {
    auto w = std::make_unique<QMainWindow>();
    w->setWindowTitle(QStringLiteral("收银台 - ") + dm.state().CurrentUser);
    w->setCentralWidget(new QLabel(QStringLiteral("收银台")));
    return w;
  });
}
