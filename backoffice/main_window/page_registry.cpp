/*
 * Holds the main window's pages, the 选项设置 sub-tabs and the ribbon's dialogs as static tables, each
 * built on its first call and then returned by reference. PageNames lists the page names in table
 * order, and FindPageFactory and FindDialogFactory scan their tables for an exact name and return
 * the factory found, or nullptr. The settings page is itself a table entry: its factory builds a
 * TsettingSheet from SettingSubPages, whose 高级设置 tab also receives AdvancedSettingExtras. No
 * widget is built here until a factory is called.
 */
#include "backoffice/main_window/page_registry.h"

#include <QDialog>
#include <utility>
#include <vector>

#include "backoffice/card_classes/class_points_dialog.h"
#include "backoffice/card_classes/gift_settings_dialog.h"
#include "backoffice/finance/finance_page.h"
#include "backoffice/goods/goods_page.h"
#include "backoffice/goods/goods_query_page.h"
#include "backoffice/labels/label_print_dialog.h"
#include "backoffice/members/card_issue_dialog.h"
#include "backoffice/members/member_page.h"
#include "backoffice/messaging/sms_bulk_dialog.h"
#include "backoffice/messaging/sms_gateway_dialog.h"
#include "backoffice/messaging/wechat_message_dialog.h"
#include "backoffice/online/cloud_password.h"
#include "backoffice/online/member_qr_page.h"
#include "backoffice/online/payment_records_dialog.h"
#include "backoffice/online/switches_page.h"
#include "backoffice/online/wechat_page.h"
#include "backoffice/prices/offer_price_page.h"
#include "backoffice/prices/promotions_page.h"
#include "backoffice/prices/time_slot_price_page.h"
#include "backoffice/settings/advanced_settings_page.h"
#include "backoffice/settings/basic_settings_page.h"
#include "backoffice/settings/settings_page.h"
#include "backoffice/settings/tools_settings_page.h"
#include "backoffice/settings/users_page.h"
#include "backoffice/shop_analysis/vip_services_window.h"
#include "backoffice/statistics/salespeople_page.h"
#include "backoffice/statistics/stats_pages.h"
#include "backoffice/stock/stock_movements_page.h"

namespace shop::bo {

namespace {

// The boxes of other areas below "高级设置"'s own: the WeChat notice switches
// and the cloud back office's password.
const std::vector<AdvancedSettingExtra>& AdvancedSettingExtras() {
  // Each entry pairs an object name with a lambda that builds a new box under the given parent
  // from the shared context's data module.
  static const std::vector<AdvancedSettingExtra> extras = {
      {"noticeSwitches", [](PageContext& c, QWidget* p) { return CreateNoticeSwitches(c.dm, p); }},
      {"cloudPasswordBox",
       [](PageContext& c, QWidget* p) -> QWidget* { return new TcloudPasswordBox(c.dm, p); }},
  };
  return extras;
}

// The tabs of 选项设置, in tab order.
const std::vector<SettingSubPage>& SettingSubPages() {
  static const std::vector<SettingSubPage> pages = {
      {"basicSheet", "基本设置", &CreateSettingBasicPage},
      {"advancedSheet", "高级设置",
       [](PageContext& c, QWidget* p) -> QWidget* {
         // The advanced tab gets the extras table, so the notice switches and the cloud password
         // box are placed in it without that page depending on those areas.
         return new TsettingAdvancedPage(c, AdvancedSettingExtras(), p);
       }},
      {"weixinSheet", "微信设置",
       [](PageContext& c, QWidget* p) -> QWidget* { return new TwxSettingsPage(c.dm, p); }},
      {"paySheet", "支付设置", [](PageContext& c, QWidget* p) { return CreatePaySettingsPage(c.dm, p); }},
      {"vipMemberSheet", "专属会员",
       [](PageContext& c, QWidget* p) -> QWidget* {
         // Besides the data module, this page takes the member card QR that the main window hands
         // out through the context.
         return new TmemberQrPage(c.dm, c.main.memberCardQr(), p);
       }},
      {"functionSheet", "功能选项", &CreateSettingToolsPage},
  };
  return pages;
}

// The factory of the "settingSheet" page; the sheet builds its tabs from SettingSubPages in that
// table's order.
QWidget* CreateSettingSheet(PageContext& ctx, QWidget* parent) {
  return new TsettingSheet(ctx, SettingSubPages(), parent);
}

// name is the object name that FindPageFactory compares against; caption is the text shown for the
// page.
struct PageInfo {
  const char* name;
  const char* caption;
  PageFactory factory;  // nullptr: the start page, which the main window builds
};

const std::vector<PageInfo>& Pages() {
  // PageNames returns this order, so the start page must stay first; names are compared
  // case-sensitively, so odd spellings such as "Goodsbrwsheet" or "yuetongjiSheet" must match the
  // callers exactly.
  static const std::vector<PageInfo> pages = {
      {"browersheet", "首页", nullptr},
      {"memberSheet", "会员浏览", &CreateMemberPage},
      {"Goodsbrwsheet", "商品浏览", &CreateGoodsPage},
      {"goodsquerysheet", "商品查询", &CreateGoodsQueryPage},
      {"pricesheet", "时段价格", &CreatePricePage},
      {"tejiasheet", "特价", &CreateTejiaPage},
      {"cuxiaosheet", "促销设置", &CreateCuxiaoPage},
      {"yidongsheet", "库存异动", &CreateYidongPage},
      {"ritongjisheet", "日统计", &CreateRitongjiPage},
      {"yuetongjiSheet", "月统计", &CreateYuetongjiPage},
      {"niantongjiSheet", "年统计", &CreateNiantongjiPage},
      {"kucunSheet", "库存统计", &CreateKucunPage},
      {"tichengsheet", "提成统计", &CreateTichengPage},
      {"financesheet", "财务支出", &CreateFinancePage},
      {"settingSheet", "选项设置", &CreateSettingSheet},
      {"sellerSheet", "用户管理", &CreateSellerSheet},
      {"SalesSheet", "销售人员", &CreateSalesSheet},
  };
  return pages;
}

struct DialogInfo {
  const char* className;
  DialogFactory factory;
};

// Dialogs opened from the ribbon. The first entry of a name counts.
const std::vector<DialogInfo>& Dialogs() {
  // The scan in FindDialogFactory returns on the first match, so a repeated class name would never
  // reach its later factory.
  static const std::vector<DialogInfo> dialogs = {
      {"TmemberaddForm", &CreateMemberaddForm},
      {"TjifenSetForm", &CreateJifenSetForm},
      {"TFrmCardGiftSet", &CreateCardGiftSetForm},
      {"TaddGoodsForm", &CreateAddGoodsDialog},
      {"TSvrEditForm", &CreateSvrEditDialog},
      {"TFrmBarcodePrt", &CreateBarcodePrtDialog},
      {"TmsgForm", &CreateMsgForm},
      {"TFrmSms", &CreateSmsForm},
      {"TFrmWebChat", &CreateWebChatForm},
      {"TFrmWebChatPay", &CreateWebChatPayForm},
      {"TFrmAliPay", &CreateAliPayForm},
      {"Tzengzhifrm", &CreateZengzhiForm},
  };
  return dialogs;
}

}  // namespace

// The names are plain ASCII literals, so Latin-1 conversion keeps them unchanged.
QStringList PageNames() {
  QStringList out;
  for (const PageInfo& p : Pages()) out << QString::fromLatin1(p.name);
  return out;
}

// Returns nullptr both for an unknown name and for "browersheet", whose factory is null; PageNames
// is what tells the two apart.
PageFactory FindPageFactory(const QString& pageName) {
  for (const PageInfo& p : Pages())
    if (pageName == QLatin1String(p.name)) return p.factory;
  return nullptr;
}

// A linear scan of a dozen entries; an unknown class name gives nullptr.
DialogFactory FindDialogFactory(const QString& className) {
  for (const DialogInfo& d : Dialogs())
    if (className == QLatin1String(d.className)) return d.factory;
  return nullptr;
}

}  // namespace shop::bo
