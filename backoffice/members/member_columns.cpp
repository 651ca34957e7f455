/*
 * Defines the column lists for the members grid and for a card's purchase history, giving each
 * column's caption, field, kind, footer and width. Each list is built once, in a static
 * initializer on the first call, and is returned by reference afterwards. The members list relies
 * on each MemberCol's numeric value matching its position in the list, because the widths and the
 * date formats are looked up by that value.
 */
#include "backoffice/members/member_columns.h"

#include "backoffice/shared/tdm.h"

namespace shop::bo {

using ui::ColumnKind;
using ui::FooterKind;

namespace {

// Defaults are a plain text column with no footer that can be edited.
ui::PageColumn<MemberCol> Col(MemberCol id, const char* caption, const char* field,
                              ColumnKind kind = ColumnKind::Text, ui::FooterSpec footer = {},
                              bool readOnly = false) {
  ui::PageColumn<MemberCol> c;
  c.id = id;
  c.caption = caption;
  c.field = field;
  c.kind = kind;
  c.footer = footer;
  c.readOnly = readOnly;
  return c;
}

}  // namespace

const ui::PageColumns<MemberCol>& MemberColumns() {
  static const ui::PageColumns<MemberCol> columns = [] {
    ui::PageColumns<MemberCol> c;
    c.push_back(Col(MemberCol::CardId, "会员卡号", "card_id", ColumnKind::Text, {FooterKind::Text, "合计:"}));
    // This footer counts rows rather than summing them, and its caption carries a %1 placeholder.
    c.push_back(Col(MemberCol::Name, "姓名", "name", ColumnKind::Text, {FooterKind::Count, "会员数:%1"}));
    c.push_back(Col(MemberCol::Tel, "电话", "tel"));
    c.push_back(Col(MemberCol::Mtype, "卡类别", "mtype"));
    c.push_back(Col(MemberCol::Mbatch, "赠送方案", "mbatch"));
    c.push_back(Col(MemberCol::Discount, "折扣", "discount", ColumnKind::Number));
    c.push_back(
        Col(MemberCol::BuyTimes, "消费次数", "buy_times", ColumnKind::Number, {FooterKind::Sum, QString()}));
    c.push_back(Col(MemberCol::Addup, "积分", "addup", ColumnKind::Number, {FooterKind::Sum, QString()}));
    // Has no stored field and is read-only. Its value is computed from addup and exchange by
    // JfRemain, and reads names those two fields as the ones the value depends on.
    auto jf = Col(MemberCol::Jfremain, "可用积分", nullptr, ColumnKind::Number, {}, true);
    jf.calculate = [](const ui::RowView& row) -> QVariant {
      return JfRemain(row.value(QStringLiteral("addup")), row.value(QStringLiteral("exchange")));
    };
    jf.reads = {QStringLiteral("addup"), QStringLiteral("exchange")};
    c.push_back(jf);
    c.push_back(Col(MemberCol::Totalrecharge, "累计充值", "totalrecharge", ColumnKind::Money, {}, true));
    c.push_back(Col(MemberCol::Balance, "卡余额", "balance", ColumnKind::Money, {}, true));
    c.push_back(Col(MemberCol::Birthday, "生日", "birthday"));
    c.push_back(Col(MemberCol::Email, "邮箱", "email"));
    c.push_back(Col(MemberCol::Addr, "地址", "addr"));
    c.push_back(Col(MemberCol::Fromdate, "办卡日期", "fromdate"));
    c.push_back(Col(MemberCol::Enddate, "有效期", "enddate"));
    c.push_back(Col(MemberCol::Remark, "备注", "remark"));
    c.push_back(Col(MemberCol::Status, "有效", "status", ColumnKind::Flag));
    c.push_back(Col(MemberCol::Wxnickname, "微信昵称", "wxnickname"));
    c.push_back(Col(MemberCol::Count, "剩余次数", "count", ColumnKind::Number));
    // Indexed by MemberCol value, with one entry for each of the 20 columns above in enum order. A
    // new column needs a new width here.
    const int widths[] = {100, 80, 110, 70,  80, 50, 70,  60, 70, 90,
                          90,  70, 120, 140, 90, 90, 120, 45, 90, 70};
    for (auto& col : c) {
      // Number and Money columns are right-aligned; all others keep their default alignment.
      if (col.kind == ColumnKind::Number || col.kind == ColumnKind::Money)
        col.alignment = Qt::AlignRight | Qt::AlignVCenter;
      col.width = widths[static_cast<int>(col.id)];
    }
    // The dates are shown as days; an end date may carry the time of day it ends.
    for (MemberCol d : {MemberCol::Fromdate, MemberCol::Enddate})
      c[static_cast<size_t>(d)].format = [](const QVariant& raw) { return raw.toString().left(10); };
    return c;
  }();
  return columns;
}

const ui::PageColumns<MemviewCol>& MemviewColumns() {
  static const ui::PageColumns<MemviewCol> columns = [] {
    // The six slots are filled with designated initializers, so any member that is not named keeps
    // its default value.
    ui::PageColumns<MemviewCol> c(6);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    c[0] = {.id = MemviewCol::OrderId,
            .caption = "流水号",
            .field = "order_id",
            .footer = {FooterKind::Text, "合计:"}};
    c[1] = {.id = MemviewCol::GoodsNo, .caption = "货号", .field = "goods_no"};
    c[2] = {.id = MemviewCol::GoodsName, .caption = "商品名称", .field = "goods_name"};
    c[3] = {.id = MemviewCol::Amount,
            .caption = "数量",
            .field = "amount",
            .kind = ColumnKind::Number,
            .alignment = right,
            .footer = {FooterKind::Sum, QString()}};
    // The sale-price footer is a money sum, while the quantity column above uses a plain Sum.
    c[4] = {.id = MemviewCol::Subtotal,
            .caption = "销售价",
            .field = "subtotal",
            .kind = ColumnKind::Money,
            .alignment = right,
            .footer = {FooterKind::MoneySum, QString()}};
    c[5] = {.id = MemviewCol::OrderDate, .caption = "日期", .field = "order_date"};
    return c;
  }();
  return columns;
}

}  // namespace shop::bo
