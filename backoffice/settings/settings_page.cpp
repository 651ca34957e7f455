#include "backoffice/settings/settings_page.h"

#include <QMetaObject>
#include <QTabWidget>
#include <QVBoxLayout>

#include "backoffice/online/member_qr_page.h"
#include "backoffice/online/switches_page.h"
#include "backoffice/online/wechat_page.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/settings/advanced_settings_page.h"
#include "backoffice/settings/basic_settings_page.h"
#include "backoffice/settings/tools_settings_page.h"
#include "common/ui/guard.h"

namespace shop::bo {

const std::vector<SettingSubPage>& SettingSubPages() {
  static const std::vector<SettingSubPage> pages = {
      {"basicSheet", "基本设置", &CreateSettingBasicPage},
      {"advancedSheet", "高级设置", &CreateSettingAdvancedPage},
      {"weixinSheet", "微信设置", [](PageContext& c, QWidget* p) -> QWidget* { return new TwxSettingsPage(c.dm, p); }},
      {"paySheet", "支付设置", [](PageContext& c, QWidget* p) { return CreatePaySettingsPage(c.dm, p); }},
      {"vipMemberSheet", "专属会员",
       [](PageContext& c, QWidget* p) -> QWidget* { return new TmemberQrPage(c.dm, c.main.memberCardQr(), p); }},
      {"functionSheet", "功能选项", &CreateSettingToolsPage},
  };
  return pages;
}

TsettingSheet::TsettingSheet(PageContext& ctx, QWidget* parent) : PageBase(parent) {
  setObjectName("settingSheet");
  settingPages = new QTabWidget(this);
  settingPages->setObjectName("settingPageControl");
  for (const SettingSubPage& p : SettingSubPages()) {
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
    ui::Guarded([w] {
      if (w->metaObject()->indexOfMethod("pageShown()") >= 0) QMetaObject::invokeMethod(w, "pageShown");
    });
  }
}

QWidget* TsettingSheet::subPage(const char* objectName) const {
  for (int i = 0; i < settingPages->count(); ++i)
    if (settingPages->widget(i)->objectName() == QLatin1String(objectName)) return settingPages->widget(i);
  return nullptr;
}

QWidget* CreateSettingSheet(PageContext& ctx, QWidget* parent) { return new TsettingSheet(ctx, parent); }

}  // namespace shop::bo
