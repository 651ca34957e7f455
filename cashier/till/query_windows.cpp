// The windows the till opens over the sale to look things up: the day
// statistics behind the view password, the goods query, the birthday list.
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "common/core/db/stored_password.h"
#include "common/ui/prompter.h"

namespace shop::till {

namespace {
const QString kViewPasswordPrompt = QStringLiteral("密码：  ");
}  // namespace

bool TmainForm::ViewPasswordPassed(const QString& caption) {
  if (!settings_.needpsw) return true;
  const std::optional<QString> typed = ui::InputText(caption, kViewPasswordPrompt, QString(), true);
  if (!typed) return false;
  if (!db::CheckAndUpgradePassword(dm_.conn(), "setting", "viewpsw", settings_.settingRowid,
                                   settings_.viewpsw, typed->toStdString())) {
    ShowInfoBox(QStringLiteral("密码错误！"));
    return false;
  }
  return true;
}

void TmainForm::DayStatistics(const QString& passwordCaption) {
  if (ViewPasswordPassed(passwordCaption)) OpenDayStatistics();
}

}  // namespace shop::till
