#pragma once
// The members page's service: the columns of memberTbl the grids show (their
// table is backoffice/members/member_columns.h), the tab and search filters
// (values bound), the grid's post and delete of a member row (by rowid), the
// switch of every card's status and the purchase history of a card. No widgets.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/row_edit.h"
#include "common/core/db/row_source.h"

namespace shop::bo {

// Every member column the two grids show, in the order of memberGrid; the
// count-card grid shows some of them in its own order.
enum class MemberCol {
  CardId,
  Name,
  Tel,
  Mtype,
  Mbatch,
  Discount,
  BuyTimes,
  Addup,
  Jfremain,
  Totalrecharge,
  Balance,
  Birthday,
  Email,
  Addr,
  Fromdate,
  Enddate,
  Remark,
  Status,
  Wxnickname,
  Count,
};

// The columns of memberGrid and of DBGridEh2, each in its order.
const std::vector<MemberCol>& MemberGridColumns();
const std::vector<MemberCol>& CountGridColumns();
// Titles that sort on a click.
const std::vector<MemberCol>& MemberGridSortable();
const std::vector<MemberCol>& CountGridSortable();

// A filter of memberTbl: a fragment written here, its values bound.
struct MemberFilter {
  QString where;
  std::vector<db::Value> params;
};

enum class MemberTab { Ordinary, CountCards };
MemberFilter TabFilter(MemberTab tab);
// The search box: the exact card number when some row has it, else the exact
// telephone when some row has it, else the exact name; none for an empty text.
std::optional<MemberFilter> SearchFilter(db::Connection& conn, const QString& text);

// The grid's post: a member row edited in place. The number stays unique in
// any letter case and within 20 characters, the discount within 0..100, a
// status of 1 is stored as -1; the money columns cannot be edited.
ui::RowWriteResult PostMember(db::Connection& conn, const ui::RowEdit& edit);
// Deletes the member row; nothing else is touched.
ui::RowWriteResult DeleteMember(db::Connection& conn, int64_t rowid);

// "是否全部改变状态？": valid cards become invalid and invalid ones valid (a
// card without a status counts as invalid). Returns the rows changed.
int SwitchAllMemberStatus(db::Connection& conn);

// ---- the purchase history (TmemviewForm) ----

// Every line of the card's orders, each once even when two orders share a
// number (under the first of them), order by order in the order they were
// saved.
ui::RowSource MemberHistory(const QString& cardId);
// "会员信息：[卡号… 姓名:… 会员类型:… 积分：…]" of the member row; empty when it is gone.
QString MemberInfoLine(db::Connection& conn, int64_t rowid);

inline const QString kMemberGone = QStringLiteral("该会员卡已不存在，请刷新后再试");

}  // namespace shop::bo
