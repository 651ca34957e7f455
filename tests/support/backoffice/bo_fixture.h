#pragma once
// Shared set-up of the back-office tests: a fresh shop folder with its data
// module, a scripted prompter, and every online address pointed at a closed
// port on 127.0.0.1 unless a test points it at a FakeWebApi.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

namespace shop::test {

class BoTest : public ::testing::Test {
 protected:
  static constexpr const char* kClosed = "http://127.0.0.1:1";

  void SetUp() override {
    for (const char* name : {"SHOP_API_BASE", "SHOP_API_CHECK_BASE", "SHOP_WEB_BASE"}) env.set(name, kClosed);
    env.set("SHOP_PUSH_HOST", "127.0.0.1");
    env.set("SHOP_PUSH_PORT", "1");
    // No gateway plug-in is looked for in the system's folders.
    env.set("SHOP_SMS_PLUGIN", shop.file("no-such-sms-plugin.so").toStdString());
  }

  void TearDown() override {
    // No request of this test may reach the next one's fake.
    WaitForTasks(20000);
    QCoreApplication::processEvents();
    dm.reset();
  }

  bo::TDM& openDm() {
    if (!dm) dm = bo::TDM::Create(shop.dir());
    return *dm;
  }

  // Points the web API and the web host at the fake.
  void useFake(FakeWebApi& fake) {
    env.set("SHOP_API_BASE", fake.baseUrl());
    env.set("SHOP_API_CHECK_BASE", fake.baseUrl());
    env.set("SHOP_WEB_BASE", fake.baseUrl());
  }

  static bool WaitFor(const std::function<bool()>& pred, int ms = 10000) { return QTest::qWaitFor(pred, ms); }

  EnvGuard env;
  TempShop shop;
  ScriptedPrompter prompter;
  std::unique_ptr<bo::TDM> dm;
};

}  // namespace shop::test
