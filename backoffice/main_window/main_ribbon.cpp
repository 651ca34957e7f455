/*
 * Holds the ribbon's table: each entry names its tab, group, caption, button object, glyph,
 * whether it needs full rights, and an action on the main window. Small helpers turn a page name
 * or dialog class into such an action; the online variant first checks network and shop id. The
 * table is built once and read both when the ribbon is built and on every click, so its order
 * decides the layout. Tab colours and drawn tile icons give each button its look.
 */
#include "backoffice/main_window/main_ribbon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include "backoffice/goods/goods_page.h"
#include "backoffice/main_window/main_form.h"
#include "backoffice/shared/online_check.h"
#include "backoffice/shared/tdm.h"

namespace shop::bo {

namespace {

std::function<void(TmainForm&)> Page(const char* name) {
  // Only the pointer is captured; the table passes string literals, which live as long as the
  // program.
  return [name](TmainForm& w) { w.showPage(QLatin1String(name)); };
}

std::function<void(TmainForm&)> Dialog(const char* className, const char* caption) {
  return [className, caption](TmainForm& w) {
    w.openDialog(QLatin1String(className), QString::fromUtf8(caption));
  };
}

// Dialogs of the online services need the network and a shop id; without
// them the button says so.
std::function<void(TmainForm&)> OnlineDialog(const char* className, const char* caption) {
  return [className, caption](TmainForm& w) {
    // RequireOnlineShop reports the missing condition itself; the action then just stops.
    if (!RequireOnlineShop(w.dm().state())) return;
    w.openDialog(QLatin1String(className), QString::fromUtf8(caption));
  };
}

void AddGoods(TmainForm& w) {
  // While the goods page shows, its tree node decides the dialog and its class.
  auto* goods = w.currentPageName() == QLatin1String("Goodsbrwsheet")
                    ? qobject_cast<TGoodsPage*>(w.page(QStringLiteral("Goodsbrwsheet")))
                    : nullptr;
  if (goods)
    goods->addGoodsBtnClick();
  else
    w.openDialog(QStringLiteral("TaddGoodsForm"), QStringLiteral("商品录入"));
}

}  // namespace

const std::vector<RibbonEntry>& RibbonEntries() {
  // A function-local static: the vector is built on the first call and every later call returns
  // the same one.
  static const std::vector<RibbonEntry> entries = [] {
    const QString member = QStringLiteral("会员管理"), goods = QStringLiteral("消费项目"),
                  promo = QStringLiteral("促销管理"), stat = QStringLiteral("统计查询"),
                  system = QStringLiteral("系统设置"), vip = QStringLiteral("增值服务");
    auto S = [](const char* t) { return QString::fromUtf8(t); };
    // Field order is tab caption, tab object, group, button caption, button object, glyph, rights
    // flag, action. Entries of one tab and one group must stay adjacent, since the ribbon starts a
    // new tab or group whenever these change.
    return std::vector<RibbonEntry>{
        {member, "memberTab", S("会员"), S("会员浏览"), "memberBrowseBtn", u'览', false, Page("memberSheet")},
        {member, "memberTab", S("会员"), S("会员录入"), "memberAddBtn", u'卡', false,
         Dialog("TmemberaddForm", "办卡")},
        {member, "memberTab", S("积分"), S("积分设置"), "jifenSetBtn", u'积', true,
         Dialog("TjifenSetForm", "类别积分设置")},
        {member, "memberTab", S("办卡赠送"), S("赠送方案"), "cardGiftBtn", u'赠', false,
         Dialog("TFrmCardGiftSet", "卡赠送设置")},
        {goods, "goodsTab", S("商品管理"), S("商品浏览"), "goodsBrowseBtn", u'商', false,
         Page("Goodsbrwsheet")},
        {goods, "goodsTab", S("商品管理"), S("商品查询"), "goodsQueryBtn", u'查', true,
         Page("goodsquerysheet")},
        {goods, "goodsTab", S("商品管理"), S("商品录入"), "goodsAddBtn", u'录', false, AddGoods},
        {goods, "goodsTab", S("商品管理"), S("时段价格"), "timePriceBtn", u'时', false, Page("pricesheet")},
        {goods, "goodsTab", S("库存异动"), S("库存异动"), "yidongBtn", u'库', false, Page("yidongsheet")},
        {promo, "promoTab", S("高级价格"), S("特价"), "tejiaBtn", u'特', false, Page("tejiasheet")},
        {promo, "promoTab", S("促销管理"), S("促销设置"), "cuxiaoBtn", u'促', false, Page("cuxiaosheet")},
        {stat, "statTab", S("统计"), S("日统计"), "dayStatBtn", u'日', true, Page("ritongjisheet")},
        {stat, "statTab", S("统计"), S("月统计"), "monthStatBtn", u'月', true, Page("yuetongjiSheet")},
        {stat, "statTab", S("统计"), S("年统计"), "yearStatBtn", u'年', true, Page("niantongjiSheet")},
        {stat, "statTab", S("统计"), S("库存统计"), "kucunStatBtn", u'存', true, Page("kucunSheet")},
        {stat, "statTab", S("统计"), S("提成统计"), "tichengStatBtn", u'提', false, Page("tichengsheet")},
        {stat, "statTab", S("统计"), S("业绩分析"), "yejiBtn", u'绩', false,
         [](TmainForm& w) { w.openZengzhi(QStringLiteral("业绩分析"), 2); }},
        {stat, "statTab", S("财务"), S("财务支出"), "financeBtn", u'财', false, Page("financesheet")},
        {system, "systemTab", S("设置"), S("选项设置"), "settingBtn", u'设', true, Page("settingSheet")},
        {system, "systemTab", S("系统用户"), S("用户管理"), "sellerBtn", u'用', true, Page("sellerSheet")},
        {system, "systemTab", S("销售员"), S("销售人员"), "salesBtn", u'销', false, Page("SalesSheet")},
        {system, "systemTab", S("条码"), S("条码打印"), "barcodeBtn", u'码', false,
         Dialog("TFrmBarcodePrt", "条码打印（支持标签打印机）")},
        {system, "systemTab", S("店铺"), S("店铺体检"), "tijianBtn", u'检', false,
         [](TmainForm& w) { w.openZengzhi(QStringLiteral("店铺体检"), 3); }},
        {system, "systemTab", S("版权"), S("升级更新"), "upgradeBtn", u'升', false,
         [](TmainForm& w) { w.upgradeBtnClick(); }},
        {system, "systemTab", S("版权"), S("关于软件"), "aboutBtn", u'关', false,
         [](TmainForm& w) { w.aboutBtnClick(); }},
        {vip, "vipTab", S("消息"), S("短信群发"), "smsBtn", u'信', true,
         [](TmainForm& w) { w.smsBtnClick(); }},
        {vip, "vipTab", S("消息"), S("微信群发"), "wechatMsgBtn", u'微', true,
         OnlineDialog("TFrmWebChat", "微信群发")},
        {vip, "vipTab", S("增值服务"), S("VIP服务"), "vipBtn", u'V', false,
         [](TmainForm& w) { w.openZengzhi(QString(), 0); }},
        {vip, "vipTab", S("线上支付管理"), S("微信支付"), "wxPayBtn", u'付', true,
         OnlineDialog("TFrmWebChatPay", "微信支付管理")},
        {vip, "vipTab", S("线上支付管理"), S("支付宝支付"), "aliPayBtn", u'支', true,
         OnlineDialog("TFrmAliPay", "支付宝支付管理")},
    };
  }();
  return entries;
}

// Any tab object not listed gets the default blue.
QColor RibbonTabColor(const QString& tabObject) {
  if (tabObject == u"memberTab") return QColor(0x2f, 0x86, 0xd6);
  if (tabObject == u"goodsTab") return QColor(0x2e, 0xa0, 0x6b);
  if (tabObject == u"promoTab") return QColor(0xe0, 0x6c, 0x2f);
  if (tabObject == u"statTab") return QColor(0x7b, 0x5c, 0xc9);
  if (tabObject == u"systemTab") return QColor(0x4a, 0x5f, 0x7a);
  if (tabObject == u"vipTab") return QColor(0xc8, 0x3c, 0x5a);
  return QColor(0x16, 0x5c, 0xa8);
}

QIcon RibbonTileIcon(QChar glyph, const QColor& color) {
  QIcon icon;
  // Drawn at 32 and 64 pixels so QIcon can pick the sharper one for the button's size and the
  // screen's scale.
  for (int size : {32, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    // Corner radius and font scale with the tile: 32 gives a radius of about 7 and a 17-pixel
    // glyph, 64 gives about 14 and 35.
    const qreal r = size * 0.22;
    // The half-pixel offset and one-pixel-smaller size keep the antialiased edge inside the
    // pixmap.
    path.addRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), r, r);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color);
    p.fillPath(path, g);
    QFont f;
    f.setPixelSize(int(size * 0.56));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(glyph));
    // Painting is ended before the pixmap is added, so the icon takes the finished image.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace shop::bo
