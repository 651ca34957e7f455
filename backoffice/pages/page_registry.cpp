/*
 * Maps the back office's page and dialog names to the functions that build them. Two static
 * tables, built on first use, hold the entries. PageNames() lists the page names in table order.
 * Each lookup scans its table for an exact, case-sensitive name and returns the first match's
 * factory, or nullptr when none matches.
 */
#include "backoffice/pages/page_registry.h"

#include "backoffice/dialogs/cardgiftset_form.h"
#include "backoffice/dialogs/jifenset_form.h"
#include "backoffice/dialogs/memberadd_form.h"
#include "backoffice/dialogs/payment_records_form.h"
#include "backoffice/dialogs/sms_bulk_form.h"
#include "backoffice/dialogs/sms_msg_form.h"
#include "backoffice/dialogs/wechat_msg_form.h"
#include "backoffice/dialogs/zengzhi_form.h"
#include "backoffice/pages/cuxiao_page.h"
#include "backoffice/pages/goods_page.h"
#include "backoffice/pages/goods_query_page.h"
#include "backoffice/pages/member_page.h"
#include "backoffice/pages/price_page.h"
#include "backoffice/pages/sales_page.h"
#include "backoffice/pages/settings/setting_sheet.h"
#include "backoffice/pages/stats_pages.h"
#include "backoffice/pages/tejia_page.h"
#include "backoffice/pages/users_page.h"
#include "backoffice/pages/yidong_page.h"

#include <QDialog>
#include <utility>
#include <vector>

namespace shop::bo {

namespace {

// name is the key the lookups match; caption is the tab text.
struct PageInfo {
  const char* name;
  const char* caption;
  PageFactory factory;  // nullptr: the start page, which the main window builds
};

// A function-local static is built once, on the first call, and shared after that.
const std::vector<PageInfo>& Pages() {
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
  static const std::vector<DialogInfo> dialogs = {
      {"TmemberaddForm", &CreateMemberaddForm},
      {"TjifenSetForm", &CreateJifenSetForm},
      {"TFrmCardGiftSet", &CreateCardGiftSetForm},
      {"TaddGoodsForm", &CreateAddGoodsDialog},
      {"TSvrEditForm", &CreateSvrEditDialog},
      {"TFrmBarcodePrt", &CreateBarcodePrtDialog},
      {"TmsgForm", &CreateMsgForm},       {"TFrmSms", &CreateSmsForm},        {"TFrmWebChat", &CreateWebChatForm},
      {"TFrmWebChatPay", &CreateWebChatPayForm}, {"TFrmAliPay", &CreateAliPayForm},     {"Tzengzhifrm", &CreateZengzhiForm},
  };
  return dialogs;
}

}  // namespace

QStringList PageNames() {
  QStringList out;
  // The names are plain ASCII, so Latin-1 conversion keeps them as they are.
  for (const PageInfo& p : Pages()) out << QString::fromLatin1(p.name);
  return out;
}

PageFactory FindPageFactory(const QString& pageName) {
  for (const PageInfo& p : Pages())
    if (pageName == QLatin1String(p.name)) return p.factory;
  // An unknown name returns nullptr, the same as the start page's entry, so the result alone does
  // not tell them apart.
  return nullptr;
}

DialogFactory FindDialogFactory(const QString& className) {
  for (const DialogInfo& d : Dialogs())
    if (className == QLatin1String(d.className)) return d.factory;
  // Unknown class names return nullptr.
  return nullptr;
}

}  // namespace shop::bo
