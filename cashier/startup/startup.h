#pragma once
// The till's start-up: one till per program folder, the data module, the
// login, then the till window.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace shop {
class SingleInstanceLock;
}

namespace shop::till {

class TDM;

struct [[nodiscard]] StartupResult {
  enum Kind { AlreadyRunning, NoDatabase, DatabaseError, LoginFailed, LoggedIn } kind;
  std::unique_ptr<SingleInstanceLock> lock;
  std::unique_ptr<TDM> dm;
  ~StartupResult();
  StartupResult(StartupResult&&) noexcept;
  StartupResult();
};

struct StartupOptions {
  QString appPath;         // program folder
  std::string lockFolder;  // of the single-instance lock; empty: the program folder
  // Shows the login dialog and returns whether it passed; tests replace it.
  std::function<bool(TDM&)> login;
};

// Steps up to a passed login; every message goes through the prompter.
StartupResult StartTill(const StartupOptions& opts);

// The whole program: start-up, then the till window and the message loop.
using TillWindowFactory = std::function<std::unique_ptr<QWidget>(TDM&)>;
int RunTallowin(int argc, char** argv, const TillWindowFactory& createTillWindow);

}  // namespace shop::till
