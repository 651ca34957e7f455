#include "backoffice/startup/startup.h"

#include <QApplication>
#include <QLocale>

#include "backoffice/main_window/main_form.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/startup/login_form.h"
#include "backoffice/startup/splash_form.h"
#include "backoffice/startup/wizard_form.h"
#include "common/core/background.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/owner_only.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/style.h"

namespace shop::bo {

StartupEnd RunStartup(TDM& dm, const StartupSteps& steps) {
  BackOfficeState& s = dm.state();
  // What the start did to the shop file, before anything else is shown.
  if (!dm.startNotice().isEmpty()) ui::ShowWarningBox(dm.startNotice());
  s.IsSplashDone = false;
  if (steps.splash) {
    steps.splash(dm);
  } else {
    TFrmSplash splash(dm);
    splash.exec();
  }
  if (!s.IsSplashDone) return StartupEnd::SplashNotDone;

  ui::Guarded([&] {
    if (steps.login) {
      steps.login(dm);
    } else {
      TloginForm login(dm);
      login.exec();
    }
  });
  if (!s.IsLoggedIn) return StartupEnd::LoginFailed;

  ui::Guarded([&] { dm.readShopState(); });
  if (NeedsWizard(s.ShopName)) {
    ui::Guarded([&] {
      if (steps.wizard) {
        steps.wizard(dm);
      } else {
        TwizardForm wizard(dm);
        wizard.exec();
      }
    });
    // Requests that send the shop name should send the one just typed.
    ui::Guarded([&] { dm.readShopState(); });
  }
  return StartupEnd::Ready;
}

int RunDunmere(int argc, char** argv) {
  KeepNewFilesPrivate();
  ui::ChineseSystemLocaleForQt qtLocale;
  ui::GuardedApplication app(argc, argv);
  qtLocale.restore();
  QApplication::setApplicationName(QStringLiteral("Dunmere"));
  InstallLogHandler(QCoreApplication::applicationName());
  // Dates are written and shown year first everywhere.
  ui::UseChineseLocale(app);
  ui::ApplyShopStyle(app);

  std::unique_ptr<TDM> dm;
  const QString appPath = QCoreApplication::applicationDirPath() + QStringLiteral("/");
  try {
    dm = TDM::Create(appPath);
  } catch (const std::exception& e) {
    ui::ShowErrorBox(QString::fromStdString(db::OpenFailureMessage((appPath + "dat.db").toStdString(), e)));
    return 1;
  }

  int rc = 0;
  if (RunStartup(*dm) == StartupEnd::Ready) {
    // While the main window comes up, not on the first statistics click.
    dm->warmStatistics();
    std::unique_ptr<TmainForm> main;
    if (ui::Guarded([&] { main = std::make_unique<TmainForm>(*dm); }) && main) {
      main->showMaximized();
      rc = app.exec();
    } else {
      rc = 1;
    }
  }
  // Quitting waits a little for the background requests.
  WaitForTasks(5000);
  return rc;
}

}  // namespace shop::bo
