/*
 * Builds the settings tab widget from the table of sub-pages and names each widget after its row
 * so that subPage can find it. Every tab is activated when the page comes up.
 */
#include "backoffice/settings/settings_page.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "common/ui/guard.h"

namespace shop::bo {

TsettingSheet::TsettingSheet(PageContext& ctx, const std::vector<SettingSubPage>& subPages, QWidget* parent)
    : PageBase(parent) {
  setObjectName("settingSheet");
  settingPages = new QTabWidget(this);
  settingPages->setObjectName("settingPageControl");
  for (const SettingSubPage& p : subPages) {
    QWidget* w = p.create(ctx, settingPages);
    w->setObjectName(QLatin1String(p.objectName));
    settingPages->addTab(w, QString::fromUtf8(p.caption));
  }
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(settingPages);
}

void TsettingSheet::settingSheetShow() {
  for (int i = 0; i < settingPages->count(); ++i) {
    QWidget* w = settingPages->widget(i);
    // Each tab gets its own Guarded call, and every tab is passed to ActivatePage in turn.
    ui::Guarded([w] { ActivatePage(w); });
  }
}

QWidget* TsettingSheet::subPage(const char* objectName) const {
  // A linear search by object name; returns nullptr when no tab has that name.
  for (int i = 0; i < settingPages->count(); ++i)
    if (settingPages->widget(i)->objectName() == QLatin1String(objectName)) return settingPages->widget(i);
  return nullptr;
}

}  // namespace shop::bo
