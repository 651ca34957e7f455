/*
 * Runs the till's start in order: take the single-instance lock, open the data module, show any
 * start notice, clear held-sale litter, then log in. StartTill returns at the first failure with a
 * kind that records why. RunTallowin sets up the Qt application around that and creates the till
 * window only after a successful login. It exits with 0 when the login fails, 1 for the other
 * failures, and otherwise with the event loop's result.
 */
#include "cashier/startup/startup.h"

#include <QApplication>
#include <QWidget>

#include "cashier/held/held_orders.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/login_dialog.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/owner_only.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/style.h"
#include "platform/single_instance.h"

namespace shop::till {

StartupResult::StartupResult() = default;
StartupResult::~StartupResult() = default;
StartupResult::StartupResult(StartupResult&&) noexcept = default;

StartupResult StartTill(const StartupOptions& opts) {
  StartupResult r;
  // An empty lockFolder means the program folder. The lock is stored in the result so it stays
  // held as long as the caller keeps the result.
  r.lock = std::make_unique<SingleInstanceLock>(opts.lockFolder.empty() ? opts.appPath.toStdString()
                                                                        : opts.lockFolder);
  if (r.lock->otherInstanceRunning()) {
    ui::ShowInfoBox(QStringLiteral("已有前台在运行!"));
    r.kind = StartupResult::AlreadyRunning;
    return r;
  }
  TDM::OpenError err = TDM::OpenError::None;
  try {
    // Database errors from the checks and the upgrade arrive here as exceptions; a missing file
    // arrives as a null return instead.
    r.dm = TDM::Create(opts.appPath, &err);
  } catch (const std::exception& e) {
    // Which file, why in our words, and the newest backup to restore.
    const QString folder = opts.appPath.endsWith('/') ? opts.appPath : opts.appPath + '/';
    ui::ShowErrorBox(QString::fromStdString(db::OpenFailureMessage((folder + "dat.db").toStdString(), e)));
    r.kind = StartupResult::DatabaseError;
    return r;
  }
  if (!r.dm) {
    ui::ShowInfoBox(QStringLiteral("数据库文件不存在"));
    r.kind = StartupResult::NoDatabase;
    return r;
  }
  if (!r.dm->startNotice().isEmpty()) ui::ShowWarningBox(r.dm->startNotice());
  // What a crash left of held sales goes quietly (the log keeps it).
  (void)RemoveHeldLitter(r.dm->state().AppPath, CurrentClock().nowLocal());
  bool passed = false;
  ui::Guarded([&] {
    // opts.login replaces the dialog; its answer still has to agree with state().IsLoggedIn.
    if (opts.login) {
      passed = opts.login(*r.dm);
    } else {
      TloginForm form(*r.dm, TloginForm::Mode::Startup);
      form.exec();
      passed = r.dm->state().IsLoggedIn;
    }
  });
  // Both must hold: a login hook that returns true without setting IsLoggedIn still gives
  // LoginFailed.
  r.kind = passed && r.dm->state().IsLoggedIn ? StartupResult::LoggedIn : StartupResult::LoginFailed;
  return r;
}

int RunTallowin(int argc, char** argv, const TillWindowFactory& createTillWindow) {
  KeepNewFilesPrivate();
  ui::ChineseSystemLocaleForQt qtLocale;
  ui::GuardedApplication app(argc, argv);
  qtLocale.restore();
  QApplication::setApplicationName(QStringLiteral("Tallowin"));
  InstallLogHandler(QCoreApplication::applicationName());
  QApplication::setApplicationDisplayName(QStringLiteral("收银台"));
  ui::UseChineseLocale(app);
  ui::ApplyShopStyle(app);
  StartupOptions opts;
  opts.appPath = QCoreApplication::applicationDirPath() + "/";
  StartupResult r = StartTill(opts);
  // A failed login exits with 0; AlreadyRunning, NoDatabase and DatabaseError exit with 1.
  if (r.kind != StartupResult::LoggedIn) return r.kind == StartupResult::LoginFailed ? 0 : 1;
  std::unique_ptr<QWidget> window;
  ui::Guarded([&] { window = createTillWindow(*r.dm); });
  // The window is still null when the factory returned null or did not finish, and the till exits
  // with 1.
  if (!window) return 1;
  window->show();
  return app.exec();
}

}  // namespace shop::till
