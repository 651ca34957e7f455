#pragma once
// The back office's windows of classes, schemes and prices over a fresh shop:
// a logged-in main window whose modal dialogs run through onDialog (recorded
// by default), and small helpers to find and type into widgets.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "backoffice/main_window/main_form.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {

// The main window over the data module, logged in as the full administrator
// ("管理员"); its modal dialogs go to runDialog instead of running.
inline std::unique_ptr<bo::TmainForm> LoggedInMainForm(bo::TDM& d, std::function<void(QDialog&)> runDialog,
                                                       bool online = false, const QString& shopId = {}) {
  d.state().IsLoggedIn = true;
  d.state().CurrentUser = "管理员";
  d.state().IsFullAdmin = true;
  d.state().IsOnline = online;
  d.state().ShopID = shopId;
  bo::MainFormOptions o;
  o.versionText = "3.8";
  o.runDialog = std::move(runDialog);
  return std::make_unique<bo::TmainForm>(d, o);
}

class CardWindowTest : public BoTest {
 protected:
  void TearDown() override {
    main.reset();
    BoTest::TearDown();
  }

  bo::TmainForm& mainForm(bool online = false, const QString& shopId = {}) {
    if (main) return *main;
    main = LoggedInMainForm(
        openDm(),
        [this](QDialog& dlg) {
          dialogs << dlg.objectName() + ":" + dlg.windowTitle();
          if (onDialog) onDialog(dlg);
        },
        online, shopId);
    return *main;
  }

  // Shows a window and makes it the active one, so focus moves count.
  static void ShowActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }

  template <typename T = QWidget>
  static T* Find(QObject& in, const char* name) {
    T* w = in.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Types into a box and then moves the focus to another control, as a user
  // leaving the box does; the check's message follows on the next turn.
  static void TypeAndLeave(QLineEdit* box, const QString& text, QWidget* next) {
    box->setFocus(Qt::OtherFocusReason);
    box->setText(text);
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }

  std::string rows(const std::string& sql) { return RowsText(shop.conn(), sql); }

  std::function<void(QDialog&)> onDialog;
  QStringList dialogs;
  std::unique_ptr<bo::TmainForm> main;
};

}  // namespace shop::test
