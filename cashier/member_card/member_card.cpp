/*
 * Implements the member-card rules of the till over the MemberData interface, with no widgets. A
 * typed text goes through LookUpMember, ViewMember builds what the card dialog shows, and
 * ApplyMemberCard or ApplyCountCard put the card on a Sale. Putting a card or a count-card use on
 * or off works on a copy of the sale, which replaces the caller's sale only after the SaleEngine
 * returns. ApplyMemberCard checks its refusal before it writes any WeChat binding. Points exchange
 * and stored-value pay read the database at the moment they run, not the row on screen.
 */
#include "cashier/member_card/member_card.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "cashier/lunar/trans_date.h"
#include "common/core/db/conventions.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/commission_rule.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/core/text/textfile.h"

namespace shop::till {

namespace {

// Trimming follows QString::trimmed. An all-blank text comes back empty, which the look-ups treat
// as no text.
std::string Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// The date part of a stored date or date-and-time text.
std::optional<QDate> StoredDate(const std::string& text) {
  // Blank text gives none before any parsing is tried.
  const QString t = QString::fromStdString(text).trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Only the first ten characters are parsed, so a date-and-time text keeps its yyyy-MM-dd part.
  // Any other layout gives an invalid QDate and so none.
  const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace

// Available points come from db::AvailablePoints over the added-up and exchanged totals.
double MemberRow::points() const { return db::AvailablePoints(addup, exchange); }
int64_t MemberRow::jifen() const {
  const double p = points();
  // The fraction is cut toward zero: 12.7 gives 12 and -3.5 gives -3. A NaN or infinite result
  // gives 0 rather than going into the cast.
  return std::isfinite(p) ? static_cast<int64_t>(std::trunc(p)) : 0;
}

// ---- look-up ----

MemberLookup LookUpMember(MemberData& data, const std::string& boxText, LookupBox box) {
  MemberLookup out;
  // The trimmed text is kept in the result even when nothing is found.
  out.text = Trimmed(boxText);
  // Blanks are no text: a pattern of "%%" would list every member.
  if (out.text.empty()) return out;
  // The exact search comes first. One exact row is taken as the member, while two or more exact
  // rows go to the pick list instead of one being chosen.
  out.rows =
      data.Members(box == LookupBox::Till ? MemberMatch::TillExact : MemberMatch::DialogExact, out.text);
  if (!out.rows.empty()) {
    out.found = out.rows.size() == 1 ? MemberLookup::Found::One : MemberLookup::Found::PickList;
    return out;
  }
  // The contains search runs only when no exact row exists. Any row it finds, even a single one,
  // goes to the pick list, so a partial match is never taken without a pick.
  out.rows = data.Members(MemberMatch::Contains, out.text);
  out.found = out.rows.empty() ? MemberLookup::Found::None : MemberLookup::Found::PickList;
  return out;
}

// ---- checks ----

bool CardExpired(const MemberRow& row, const QDate& today) {
  const auto end = StoredDate(row.enddate);
  // Only an end date strictly before today expires, so a card ending today still passes. A missing
  // or unreadable end date never expires.
  return end && *end < today;
}

std::optional<QString> CountCardRefusal(const MemberRow& row, const QDate& today) {
  // Validity is checked before expiry, so a card that is both invalid and past its date gets the
  // invalid text.
  if (!row.valid) return kCardInvalid;
  if (CardExpired(row, today)) return kCardExpired;
  return std::nullopt;
}

std::optional<QString> CardRefusal(const MemberRow& row, const QDate& today) {
  // The count-card checks run first. A count card is then refused here, since it goes on the sale
  // only through ApplyCountCard.
  if (auto r = CountCardRefusal(row, today)) return r;
  if (row.countCard) return kCountCardRefused;
  return std::nullopt;
}

int DiscountByPoints(const std::vector<PointsLevel>& levels, double points) {
  // The rate starts at 100, which is what comes back when no level is at or below the points.
  int rate = 100;
  std::optional<double> best;
  for (const PointsLevel& l : levels) {
    if (l.jifen > points) continue;
    // A level replaces the best one unless its jifen is lower, so a later level with equal jifen
    // wins. Example: levels 100→95 and 500→90 give 95 for 300 points (500 is skipped) and 90 for
    // 600 points.
    if (best && l.jifen < *best) continue;
    best = l.jifen;
    rate = l.discount_rate;
  }
  return rate;
}

int MemberRate(MemberData& data, const MemberRow& row, bool discountPolicyOn) {
  // With the policy off, the card's own discount is returned and the points table is not read.
  if (!discountPolicyOn) return row.discount;
  return DiscountByPoints(data.PointsLevels(), row.points());
}

bool IsBirthday(const MemberRow& row, const QDate& today) {
  const QString birthday = ToQString(row.birthday).trimmed();
  if (birthday.isEmpty() || !today.isValid()) return false;
  // The birthdays are compared as texts, so a stored birthday spelled in any other form than
  // db::BirthdayText gives never matches.
  if (!row.lunar) return birthday == db::BirthdayText(today.month(), today.day());
  // A lunar birthday converts today to its lunar date and compares that month and day instead.
  lunar::TTransDate trans(today);
  const lunar::TLunarDate& ld = trans.LunarDate();
  if (!ld.isValid()) return false;
  return birthday == db::BirthdayText(ld.lMonth(), ld.lDay());
}

// ---- the card dialog's view ----

std::vector<DetailRow> MemberDetails(const MemberRow& row, int disrate) {
  // Captions and values come in the dialog's order. Points show one decimal, and the rate shown is
  // the one passed in, not the card's own discount.
  return {
      {QStringLiteral("姓名"), ToQString(row.name)},
      {QStringLiteral("电话"), ToQString(row.tel)},
      {QStringLiteral("积分"), QString::number(row.points(), 'f', 1)},
      {QStringLiteral("余额"), QStringLiteral("￥") + ToQString(row.balance.text2())},
      {QStringLiteral("类型"), ToQString(row.mtype)},
      {QStringLiteral("折扣"), QString::number(disrate)},
      {QStringLiteral("地址"), ToQString(row.addr)},
      {QStringLiteral("生日"), ToQString(row.birthday)},
      {QStringLiteral("办卡日期"), ToQString(row.fromdate)},
      {QStringLiteral("卡状态"), row.valid ? QStringLiteral("有效") : QStringLiteral("无效")},
      {QStringLiteral("备注"), ToQString(row.remark)},
  };
}

CardView ViewMember(MemberData& data, const MemberRow& row, bool discountPolicyOn, const QDate& today) {
  CardView v;
  v.row = row;
  v.okEnabled = true;
  // Both notices can be pushed, invalid first, and either one turns OK off. The rest of the view
  // is still filled so the dialog can show the card.
  if (!row.valid) {
    v.notices.push_back(kCardInvalid);
    v.okEnabled = false;
  }
  if (CardExpired(row, today)) {
    v.notices.push_back(kCardExpired);
    v.okEnabled = false;
  }
  v.disrate = MemberRate(data, row, discountPolicyOn);
  v.details = MemberDetails(row, v.disrate);
  // Exchange and stored-value pay need a valid card with something to use. Expiry does not disable
  // them.
  v.jifenEnabled = row.points() > 0 && row.valid;
  v.cardcashEnabled = row.balance > Money() && row.valid;
  // Gifts are fetched for every card shown, refused or not.
  v.gifts = data.CardGifts(row);
  return v;
}

// ---- on the sale ----

ApplyResult ApplyMemberCard(MemberData& data, SaleEngine& engine, Sale& sale, MemberRow row,
                            const QDateTime& now, const WxBinding* binding) {
  ApplyResult out;
  const QDate today = now.date();
  // The refusal comes before the binding, so a card that cannot go on the sale never has a WeChat
  // code written to it.
  out.refusal = CardRefusal(row, today);
  if (out.refusal) return out;
  // A binding with an empty code is skipped, as if none were given.
  if (binding && !binding->code.empty()) {
    switch (data.BindWxCard(row.rowid, *binding)) {
      case WxBindResult::Bound:
        // row is a copy, so the new code lands only here. It makes OfferWxCardQr below false for
        // this sale.
        row.wxcardid = binding->code;
        row.wxnickname = binding->nickname;
        break;
      case WxBindResult::TakenElsewhere:
        qCInfo(lcMember) << "WeChat card already bound to another card; member row" << row.rowid;
        // The refusal returns before the sale copy is made, so the sale stays as it was.
        out.refusal = kWxCardTaken;
        return out;
      case WxBindResult::CardGone:
        qCWarning(lcMember) << "member row gone before the WeChat binding:" << row.rowid;
        out.refusal = QStringLiteral("此会员卡已不存在");
        return out;
    }
  }
  // The rate is worked out after any binding, using the engine's discount-policy setting.
  const int disrate = MemberRate(data, row, engine.settings().discountPolicyOn);
  // On a copy: should the member's prices take the sale past a bound, the
  // sale stays as it was, without the card.
  Sale work = sale;
  work.ismember = true;
  work.memberRowid = row.rowid;
  work.card_id = row.card_id;
  work.mtype = row.mtype;
  work.mbatch = row.mbatch;
  work.jifen = row.jifen();
  work.kayuE = row.balance;
  work.mem_tel = row.tel;
  // The rate goes on the sale as text: 95 becomes "95".
  work.zhekou = std::to_string(disrate);
  work.isbirthday = IsBirthday(row, today);
  work.OfferWxCardQr = row.wxcardid.empty();
  // A member card replaces any count-card use on the sale.
  work.cika = false;
  work.countUse.reset();
  // The stored-value box is typed anew for this card.
  work.pay.stored.clear();
  out.quantityText = engine.ApplyMember(work, now);
  // The sale is replaced only after ApplyMember has returned. If ApplyMember throws, the caller's
  // sale is left untouched.
  sale = std::move(work);
  return out;
}

ApplyResult ApplyMemberCardText(MemberData& data, SaleEngine& engine, Sale& sale, const std::string& cardId,
                                const QDateTime& now) {
  const std::string id = Trimmed(cardId);
  std::vector<MemberRow> rows;
  // An empty id skips the query. Like zero or several rows, it gives the not-found refusal, while
  // a single row is applied with no WeChat binding.
  if (!id.empty()) rows = data.Members(MemberMatch::Card, id);
  if (rows.size() != 1) {
    ApplyResult out;
    out.refusal = QStringLiteral("此会员卡不存在");
    return out;
  }
  return ApplyMemberCard(data, engine, sale, rows.front(), now);
}

std::string TakeMemberOff(SaleEngine& engine, Sale& sale, const QDateTime& now) {
  // The member is cleared on a copy, and the copy is repriced before it replaces the sale.
  Sale work = sale;
  ClearMember(work);
  std::string q = engine.ApplyMember(work, now);
  sale = std::move(work);
  return q;
}

// ---- points and stored value ----

ExchangeOutcome ExchangePoints(MemberData& data, int64_t rowid, const std::optional<QString>& input) {
  ExchangeOutcome out;
  // No input means the box was cancelled, giving the default Cancelled kind with no message.
  if (!input) return out;
  const auto n = ParseDecimal(input->toStdString());
  if (!n) {
    out.kind = ExchangeOutcome::Kind::NotANumber;
    out.message = QStringLiteral("数量输入不正确，请返回");
    return out;
  }
  // The fraction is dropped, so "12.9" exchanges 12.
  const double whole = std::trunc(*n);
  // Anything below 1 (including negatives and NaN, which fail the >= test) or above 1e15 does
  // nothing and shows nothing. The upper bound keeps the cast to int64_t in range.
  if (!(whole >= 1) || whole > 1e15) {
    out.kind = ExchangeOutcome::Kind::NothingToDo;
    return out;
  }
  out.points = static_cast<int64_t>(whole);
  // The points shown may be stale: the write itself checks what is available.
  if (!data.AddExchange(rowid, out.points)) {
    qCInfo(lcMember) << "points exchange refused, not enough available; member row" << rowid;
    out.kind = ExchangeOutcome::Kind::Insufficient;
    out.message = kPointsShort;
    return out;
  }
  out.kind = ExchangeOutcome::Kind::Done;
  return out;
}

StoredValuePay PayFromStoredValue(MemberData& data, SaleEngine& engine, Sale& sale, const MemberRow& row,
                                  const QDateTime& now, const StoredBackHook& storedBack) {
  StoredValuePay out;
  // The card is applied first. On a refusal, stored stays zero and the sale is unchanged.
  out.apply = ApplyMemberCard(data, engine, sale, row, now);
  if (!out.apply.applied()) return out;
  // The balance of this moment, not the one on screen: a purchase elsewhere
  // may have spent it since.
  Money balance;
  if (auto fresh = data.MemberByRowid(row.rowid)) balance = fresh->balance;
  // A row no longer found leaves the balance at zero, and a negative balance also counts as zero.
  if (balance.isNegative()) balance = Money();
  sale.kayuE = balance;
  const Money due = sale.totals.due;
  if (due.isNegative()) {
    // A refund takes nothing off the card: only a receipt's own stored part
    // goes back onto it, and the rest is cash.
    out.stored = storedBack ? storedBack(sale) : Money();
    // On a refund, coversDue holds only when the hook gives back exactly the negative amount due.
    out.coversDue = out.stored == due;
  } else {
    // The smaller of balance and due is taken. Due 50 with balance 80 takes 50 and covers the due;
    // with balance 30 it takes 30 and the rest stays due.
    out.coversDue = balance >= due;
    out.stored = out.coversDue ? due : balance;
  }
  // The amount goes into the box as text, refilling what ApplyMemberCard cleared.
  sale.pay.stored = out.stored.text2();
  return out;
}

// ---- count cards ----

CountCardView ViewCountCard(PricingData& goods, const MemberRow& row) {
  CountCardView v;
  v.card_id = row.card_id;
  v.name = row.name;
  v.count = row.count;
  v.count_spent = row.count_spent;
  // With no service, or when GoodsById finds nothing, perUse stays the default Money. Otherwise it
  // is the commission rule of the goods applied to their price.
  if (row.goods_id != 0) {
    if (auto g = goods.GoodsById(row.goods_id, true))
      v.perUse = CommissionPerUse(ParseCommissionRule(g->ticheng), g->price);
  }
  return v;
}

std::optional<QString> CheckUses(const QString& text, int64_t usesLeft) {
  const auto n = ParseWholeNumber(text.toStdString());
  // The checks run in a fixed order: a whole number above 0, then some uses left, then not more
  // than left. For example, "3" with 2 left gives the shortage text naming 2.
  if (!n || *n <= 0) return QStringLiteral("输入错误，请返回");
  if (usesLeft <= 0) return QStringLiteral("此计次卡已没有剩余次数");
  if (*n > usesLeft) return QStringLiteral("剩余次数不足，本卡还剩%1次").arg(usesLeft);
  return std::nullopt;
}

ApplyResult ApplyCountCard(SaleEngine& engine, Sale& sale, const MemberRow& row, const QString& usesText,
                           Money perUse, const QDateTime& now) {
  ApplyResult out;
  out.refusal = CountCardRefusal(row, now.date());
  // CheckUses runs only when the card passes, so the first refusal found is the one shown.
  if (!out.refusal) out.refusal = CheckUses(usesText, row.count);
  if (out.refusal) return out;
  // The parse cannot fail here, because CheckUses has just accepted the same text.
  const int64_t uses = *ParseWholeNumber(usesText.toStdString());
  Sale work = sale;
  // All the uses go on one line priced per use times uses, so 15 per use and 3 uses gives 45.
  work.lines.push_back(MakeCountCardLine(std::to_string(uses), perUse.times(static_cast<double>(uses))));
  // The new line, being last, becomes the selected one.
  work.selected = static_cast<int>(work.lines.size()) - 1;
  work.card_id = row.card_id;
  work.memberRowid = row.rowid;
  work.ismember = true;
  work.cika = true;
  work.countUse = Sale::CountCardUse{row.card_id, uses};
  // The copy replaces the sale only after the recount returns.
  out.quantityText = engine.Recount(work, now);
  sale = std::move(work);
  return out;
}

ApplyResult ReapplyCountCard(MemberData& data, SaleEngine& engine, Sale& sale, const std::string& cardId,
                             int64_t uses, const QDateTime& now) {
  ApplyResult out;
  const std::string id = Trimmed(cardId);
  std::vector<MemberRow> rows;
  if (!id.empty()) rows = data.Members(MemberMatch::Card, id);
  if (rows.size() != 1) {
    out.refusal = QStringLiteral("此会员卡不存在");
    return out;
  }
  const MemberRow& row = rows.front();
  out.refusal = CountCardRefusal(row, now.date());
  // The card must still be a count card.
  if (!out.refusal && !row.countCard) out.refusal = QStringLiteral("此卡已不是计次卡");
  // The uses may have been spent meanwhile, at another till.
  if (!out.refusal) out.refusal = CheckUses(QString::number(uses), row.count);
  // A held count of 0 or less fails CheckUses as bad input, and one above the uses left now fails
  // as a shortage.
  if (out.refusal) return out;
  // No line is added here, only the count-card marks from the fresh row and the held count.
  Sale work = sale;
  work.card_id = row.card_id;
  work.memberRowid = row.rowid;
  work.ismember = true;
  work.cika = true;
  work.countUse = Sale::CountCardUse{row.card_id, uses};
  out.quantityText = engine.Recount(work, now);
  sale = std::move(work);
  return out;
}

std::string TakeCountCardUseOff(SaleEngine& engine, Sale& sale, const QDateTime& now) {
  Sale work = sale;
  // Every count-card line is removed, not just one.
  std::erase_if(work.lines, [](const SaleLine& l) { return IsCountCardLine(l); });
  // Selection moves to the last remaining line, or to -1 when no lines remain.
  work.selected = static_cast<int>(work.lines.size()) - 1;
  work.cika = false;
  work.countUse.reset();
  std::string q = engine.Recount(work, now);
  sale = std::move(work);
  return q;
}

// ---- the member sheet and the WeChat card ----

std::string MemberInfoText(const std::vector<DetailRow>& rows, const QDate& today) {
  QStringList lines;
  // The sheet starts with a title and a ruler of 32 dashes. Then comes one caption-value line per
  // detail, a second ruler and the print date.
  lines << QStringLiteral("会员信息") << QString(32, QLatin1Char('-'));
  for (const DetailRow& r : rows) lines << r.caption + QStringLiteral("：  ") + r.value;
  lines << QString(32, QLatin1Char('-'));
  lines << QStringLiteral("打印日期：") + today.toString(QStringLiteral("yyyy-MM-dd"));
  // Five lines holding a single space each follow, and a final newline is added after the join.
  for (int i = 0; i < 5; ++i) lines << QStringLiteral(" ");
  return lines.join(QLatin1Char('\n')).toStdString() + "\n";
}

bool PrintMemberInfo(const QString& folder, const std::vector<DetailRow>& rows, const QDate& today,
                     bool noPrint, const PrintFileHook& print) {
  const QString path = QDir(folder).filePath(QStringLiteral("memberinfo.txt"));
  // A failed write returns false before the removal guard exists, so nothing is deleted then.
  if (!WriteTextFile(path.toStdString(), MemberInfoText(rows, today))) return false;
  // The sheet is only a print job: it goes whether printing worked or not.
  struct RemoveAfter {
    QString path;
    // The destructor removes the file whenever the function leaves, including when print throws.
    ~RemoveAfter() { QFile::remove(path); }
  } remove{path};
  // An empty hook skips printing, like noPrint does, and the file is still written and removed.
  if (!noPrint && print) print(path);
  return true;
}

std::optional<WxCardDetail> QueryWxCardDetail(bool online, const std::string& shopId, const std::string& code,
                                              std::chrono::milliseconds timeout) {
  // Offline, with no shop id, or with an empty code, no request is sent at all.
  if (!online || shopId.empty() || code.empty()) return std::nullopt;
  ApiJson body;
  body["code"] = code;
  HttpOptions opts;
  // One timeout serves for both connecting and receiving.
  opts.postConnectTimeout = timeout;
  opts.postReceiveTimeout = timeout;
  const std::string reply = HttpPost(ApiUrl("/wx/card/query_card_detail"), RequestBody(body), opts);
  if (!ReplySucceeded(reply)) {
    // Not a WeChat card, or no answer: either way the code counts as none.
    qCInfo(lcMember) << "WeChat card query:" << (reply.empty() ? "no reply" : "not a card");
    return std::nullopt;
  }
  const auto json = ParseReply(reply);
  // A success reply that does not parse also gives none.
  if (!json) return std::nullopt;
  return WxCardDetail{ReplyField(*json, "nickname"), ReplyField(*json, "headimgurl")};
}

}  // namespace shop::till
