#pragma once
// A till window over a fresh shop, with the devices and the network check
// replaced and no desktop integration.
#include <QDialog>
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fake_sms_gateway.h"

namespace shop::test {

// A component of a window by its name; a missing one (or one of another
// type) fails the test that asked for it.
template <typename T>
T* Part(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error(std::string("no component ") + name);
  return found;
}

class TillHarness {
 public:
  TillHarness() : TillHarness(TempShop::Options{}) {}
  explicit TillHarness(TempShop::Options shopOptions) : shop(shopOptions) {
    till::TDM::OpenError err;
    dm = till::TDM::Create(shop.dir(), &err);
    dm->state().CurrentUser = QStringLiteral("收银员");
    dm->state().IsLoggedIn = true;
    // No start-up backup unless a test asks for one.
    conn().exec("UPDATE setting SET backup_every=9");
  }

  db::Connection& conn() { return dm->conn(); }
  QString iniPath() const { return shop.file("Tallowin.ini"); }
  // INI lines of section "cash", ASCII keys.
  void writeIni(const QByteArray& lines) const { shop.writeFile("Tallowin.ini", "[cash]\r\n" + lines); }

  till::TillWindowOptions options() {
    till::TillWindowOptions o;
    o.iniPath = iniPath();
    o.onlineCheck = [] { return false; };
    o.desktopIntegration = false;
    auto gateway = std::make_unique<FakeSmsGateway>();
    sms = gateway.get();
    o.smsGateway = std::move(gateway);
    auto display = std::make_unique<FakeSerialPort>();
    this->display = display.get();
    o.display = std::move(display);
    auto fakePrinter = std::make_shared<FakePrinter>();
    // A machine without a default queue, unless a test names one.
    fakePrinter->defaultPrinter.clear();
    printer = fakePrinter.get();
    o.printer = std::move(fakePrinter);
    // The till's own windows are recorded, not shown, unless a test answers
    // them itself.
    o.runDialog = [this](QDialog& d) {
      dialogsShown.push_back(d.objectName());
      return runTillDialogs ? d.exec() : 0;
    };
    return o;
  }

  std::unique_ptr<till::TmainForm> make() { return make(options()); }
  std::unique_ptr<till::TmainForm> make(till::TillWindowOptions o) {
    return std::make_unique<till::TmainForm>(*dm, std::move(o));
  }

  TempShop shop;
  std::unique_ptr<till::TDM> dm;
  FakeSmsGateway* sms = nullptr;      // owned by the window made last
  FakeSerialPort* display = nullptr;  // owned by the window made last
  FakePrinter* printer = nullptr;     // owned by the window made last (and a call under way)
  std::vector<QString> dialogsShown;  // objectName of each window the till opened
  bool runTillDialogs = false;        // show them modally (the test closes them from a timer)
};

}  // namespace shop::test
