#include "backoffice/pages/page_registry.h"

#include "backoffice/dialogs/zengzhi_form.h"
#include "backoffice/pages/stats_pages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace shop::bo {

namespace {

struct PageInfo {
  const char* name;
  const char* caption;
  PageFactory factory;  // nullptr: the placeholder page
};

const std::vector<PageInfo>& Pages() {
  static const std::vector<PageInfo> pages = {
      {"browersheet", "首页", nullptr},
      {"memberSheet", "会员浏览", nullptr},
      {"Goodsbrwsheet", "商品浏览", nullptr},
      {"goodsquerysheet", "商品查询", nullptr},
      {"pricesheet", "时段价格", nullptr},
      {"tejiasheet", "特价", nullptr},
      {"cuxiaosheet", "促销设置", nullptr},
      {"yidongsheet", "库存异动", nullptr},
      {"ritongjisheet", "日统计", &CreateRitongjiPage},
      {"yuetongjiSheet", "月统计", &CreateYuetongjiPage},
      {"niantongjiSheet", "年统计", &CreateNiantongjiPage},
      {"kucunSheet", "库存统计", &CreateKucunPage},
      {"tichengsheet", "提成统计", &CreateTichengPage},
      {"financesheet", "财务支出", &CreateFinancePage},
      {"settingSheet", "选项设置", nullptr},
      {"sellerSheet", "用户管理", nullptr},
      {"SalesSheet", "销售人员", nullptr},
  };
  return pages;
}

struct DialogInfo {
  const char* className;
  DialogFactory factory;
};

// Dialogs opened from the ribbon; nullptr: the placeholder dialog.
const std::vector<DialogInfo>& Dialogs() {
  static const std::vector<DialogInfo> dialogs = {
      {"TmemberaddForm", nullptr}, {"TjifenSetForm", nullptr},  {"TFrmCardGiftSet", nullptr},
      {"TaddGoodsForm", nullptr},  {"TSvrEditForm", nullptr},   {"TFrmBarcodePrt", nullptr},
      {"TmsgForm", nullptr},       {"TFrmSms", nullptr},        {"TFrmWebChat", nullptr},
      {"TFrmWebChatPay", nullptr}, {"TFrmAliPay", nullptr},     {"Tzengzhifrm", &CreateZengzhiForm},
  };
  return dialogs;
}

}  // namespace

QStringList PageNames() {
  QStringList out;
  for (const PageInfo& p : Pages()) out << QString::fromLatin1(p.name);
  return out;
}

QString PageCaption(const QString& pageName) {
  for (const PageInfo& p : Pages())
    if (pageName == QLatin1String(p.name)) return QString::fromUtf8(p.caption);
  return pageName;
}

PageFactory FindPageFactory(const QString& pageName) {
  for (const PageInfo& p : Pages())
    if (pageName == QLatin1String(p.name)) return p.factory;
  return nullptr;
}

DialogFactory FindDialogFactory(const QString& className) {
  for (const DialogInfo& d : Dialogs())
    if (className == QLatin1String(d.className)) return d.factory;
  return nullptr;
}

QWidget* CreatePlaceholderPage(const QString& pageName, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(pageName);
  page->setProperty("placeholder", true);
  auto* v = new QVBoxLayout(page);
  auto* title = new QLabel(PageCaption(pageName), page);
  title->setObjectName("placeholderTitle");
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("font-size: 22px; font-weight: bold; color: #165ca8;");
  auto* note = new QLabel(QStringLiteral("页面 %1 尚在建设中").arg(pageName), page);
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet("color: #6b7a90;");
  v->addStretch();
  v->addWidget(title);
  v->addWidget(note);
  v->addStretch();
  return page;
}

QDialog* CreatePlaceholderDialog(const QString& className, const QString& caption, QWidget* parent) {
  auto* d = new QDialog(parent);
  d->setObjectName(className);
  d->setProperty("placeholder", true);
  d->setWindowTitle(caption);
  d->setMinimumSize(360, 180);
  auto* v = new QVBoxLayout(d);
  auto* l = new QLabel(QStringLiteral("“%1”（%2）尚在建设中").arg(caption, className), d);
  l->setAlignment(Qt::AlignCenter);
  v->addWidget(l, 1);
  auto* box = new QDialogButtonBox(d);
  box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  v->addWidget(box);
  return d;
}

}  // namespace shop::bo
