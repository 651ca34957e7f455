#pragma once
// The back office's road to its main window: data module, splash, login, the
// wizard of a new shop, then the main window and the message loop.
#include <QString>
#include <functional>
#include <memory>

namespace shop::bo {

class TDM;

struct StartupSteps {
  // Each shows its window modally; tests replace them.
  std::function<void(TDM&)> splash;
  std::function<void(TDM&)> login;
  std::function<void(TDM&)> wizard;
};

enum class StartupEnd { SplashNotDone, LoginFailed, Ready };

// Splash, login and (for a new shop) the wizard, in that order. ShopName is
// read again after the login and after the wizard.
StartupEnd RunStartup(TDM& dm, const StartupSteps& steps = {});

// The program body.
int RunDunmere(int argc, char** argv);

}  // namespace shop::bo
