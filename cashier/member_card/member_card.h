#pragma once
// The member on the sale: the look-up of a typed card text, what the card
// dialog shows, the refusals, the birthday, putting the card on the sale and
// taking it off, points exchange, pay from stored value, the WeChat card, the
// count card's uses and the member sheet. No widgets: the till window and the
// card dialogs wire their boxes to these functions.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cashier/sale/sale_engine.h"
#include "common/core/db/connection.h"
#include "common/core/text/money.h"

namespace shop::till {

// One row of `member` as the till reads it. Columns that do not read (a
// hand-edited file) give the defaults below, never an error.
struct MemberRow {
  int64_t rowid = 0;
  std::string card_id;
  std::string name;
  std::string tel;
  std::string email;
  std::string addr;
  std::string birthday;  // "3月7日"
  bool lunar = false;    // the birthday is a lunar date
  std::string mtype;     // card class name
  int discount = 100;    // the card's rate in percent; NULL or unreadable counts as none
  double addup = 0;
  double exchange = 0;
  Money balance;
  std::string fromdate;
  std::string enddate;
  std::string remark;
  bool valid = false;      // status -1
  bool countCard = false;  // cardtype -1
  int64_t count = 0;       // uses left on a count card
  int64_t count_spent = 0;
  int64_t goods_id = 0;  // the count card's service; 0 none
  std::string mbatch;
  std::string wxcardid;
  std::string wxnickname;

  // Points available, and the same with the fraction dropped.
  double points() const;
  int64_t jifen() const;
};

// A row of the points table `discount`.
struct PointsLevel {
  double jifen = 0;
  int discount_rate = 100;
};

// A gift of the member's scheme with the units given so far.
struct CardGiftRow {
  std::string barcode;
  std::string name;
  double amount = 0;           // 总共
  std::optional<double> used;  // 已赠; none when nothing was given yet
};

// What a WeChat card brings to the local card it is bound to.
struct WxBinding {
  std::string code;
  std::string nickname;
  std::optional<db::Blob> headPicture;  // 32 x 32 BMP; none without an address
};

enum class MemberMatch {
  Card,  // the card number alone
  // The first of card number or WeChat code, name, phone that finds any row
  // (the till's card box), and the same without the WeChat code (the dialog's).
  TillExact,
  DialogExact,
  // Rows whose name contains the text; when none does, rows whose phone does.
  Contains,
};

enum class WxBindResult { Bound, TakenElsewhere, CardGone };

// What the member look-ups and writes ask the shop database. DbMemberData
// answers it from dat.db. Every write runs in its own transaction.
class MemberData {
 public:
  virtual ~MemberData() = default;
  // Rows in table order. Card and WeChat codes compare without regard to
  // case; Contains takes "%" and "_" literally.
  virtual std::vector<MemberRow> Members(MemberMatch how, const std::string& text) = 0;
  virtual std::optional<MemberRow> MemberByRowid(int64_t rowid) = 0;
  virtual std::vector<PointsLevel> PointsLevels() = 0;
  // The gifts of the member's scheme with what this card was given of each.
  virtual std::vector<CardGiftRow> CardGifts(const MemberRow& member) = 0;
  // Adds `points` to the exchanged points when at least that many are
  // available at this moment; false (nothing written) otherwise.
  virtual bool AddExchange(int64_t rowid, int64_t points) = 0;
  // Binds the code unless another card has it (any letter case).
  virtual WxBindResult BindWxCard(int64_t rowid, const WxBinding& binding) = 0;
};

// ---- look-up ----

// Which card box the text came from: the till's also finds WeChat codes.
enum class LookupBox { Till, Dialog };

struct MemberLookup {
  enum class Found {
    Empty,     // the box was empty or blanks only
    One,       // one row by card, WeChat code, name or phone
    PickList,  // several rows, or rows that contain the text: the pick list shows them
    None,      // nothing found: the WeChat query and the questions follow
  };
  Found found = Found::Empty;
  std::string text;  // the trimmed box text
  std::vector<MemberRow> rows;
};

// The card box's look-up: card number (or WeChat code in the till's box),
// then name, then phone, exactly; then name and phone containing the text.
MemberLookup LookUpMember(MemberData& data, const std::string& boxText, LookupBox box);

// ---- checks ----

// The end date lies before today. An empty or unreadable end date is none.
bool CardExpired(const MemberRow& row, const QDate& today);
// Why a card cannot go on the sale, or none.
[[nodiscard]] std::optional<QString> CardRefusal(const MemberRow& row, const QDate& today);
// The same for a count card's uses (a count card is what is wanted there).
[[nodiscard]] std::optional<QString> CountCardRefusal(const MemberRow& row, const QDate& today);

// The rate of the points table for `points`: 100, or the rate of the level
// with the highest jifen not above the points (the last such row on a tie).
int DiscountByPoints(const std::vector<PointsLevel>& levels, double points);
// The member's rate on the sale: the card's own, or the points table's when
// the discount policy is on.
int MemberRate(MemberData& data, const MemberRow& row, bool discountPolicyOn);

// Today is the member's birthday: the solar month and day, or for a lunar
// birthday the lunar ones (a day outside the lunar calendar matches none).
bool IsBirthday(const MemberRow& row, const QDate& today);

// ---- the card dialog's view ----

struct DetailRow {
  QString caption;
  QString value;
};

// What the dialog shows for a found member, and the boxes it tells first.
struct CardView {
  MemberRow row;
  int disrate = 100;
  bool okEnabled = false;
  bool jifenEnabled = false;     // points exchange
  bool cardcashEnabled = false;  // pay from stored value
  std::vector<QString> notices;  // info boxes, in order
  std::vector<DetailRow> details;
  std::vector<CardGiftRow> gifts;
};
CardView ViewMember(MemberData& data, const MemberRow& row, bool discountPolicyOn, const QDate& today);
std::vector<DetailRow> MemberDetails(const MemberRow& row, int disrate);

// ---- on the sale ----

struct [[nodiscard]] ApplyResult {
  std::optional<QString> refusal;  // the warning box; the sale is unchanged then
  std::string quantityText;        // the recomputation's total quantity
  bool applied() const { return !refusal; }
};

// Puts the card on the sale (binding a waiting WeChat card to it first) and
// reprices every line for it. `now` is the till's clock at this apply.
ApplyResult ApplyMemberCard(MemberData& data, SaleEngine& engine, Sale& sale, MemberRow row,
                            const QDateTime& now, const WxBinding* binding = nullptr);
// The same from a card number alone (a held order coming back), as if it were
// typed again: refused when no card has exactly that number.
ApplyResult ApplyMemberCardText(MemberData& data, SaleEngine& engine, Sale& sale, const std::string& cardId,
                                const QDateTime& now);
// Takes the member off and reprices the sale for a customer without a card.
std::string TakeMemberOff(SaleEngine& engine, Sale& sale, const QDateTime& now);

// ---- points and stored value in the dialog ----

struct [[nodiscard]] ExchangeOutcome {
  enum class Kind { Cancelled, NotANumber, NothingToDo, Insufficient, Done };
  Kind kind = Kind::Cancelled;
  std::optional<QString> message;  // the info box to show
  int64_t points = 0;              // exchanged
};
// The input box's answer (none: cancelled) for the member row.
ExchangeOutcome ExchangePoints(MemberData& data, int64_t rowid, const std::optional<QString>& input);

struct StoredValuePay {
  ApplyResult apply;
  Money stored;            // into the stored-value box
  bool coversDue = false;  // the whole amount due is paid from the card
};
// The stored-value part a refund of the sale puts back onto its card.
using StoredBackHook = std::function<Money(const Sale& sale)>;
// F8: applies the card, then takes at most the balance read now (not the
// one shown) towards the amount due. On a refund the part is what
// `storedBack` gives back onto the card (none unset), never the refund whole.
StoredValuePay PayFromStoredValue(MemberData& data, SaleEngine& engine, Sale& sale, const MemberRow& row,
                                  const QDateTime& now, const StoredBackHook& storedBack = {});

// ---- count cards ----

struct CountCardView {
  std::string card_id;
  std::string name;
  int64_t count = 0;
  int64_t count_spent = 0;
  Money perUse;  // the commission of one use of the card's service
};
CountCardView ViewCountCard(PricingData& goods, const MemberRow& row);
// The uses typed: a whole number above 0, and no more than the card has left.
[[nodiscard]] std::optional<QString> CheckUses(const QString& text, int64_t usesLeft);
// Puts the uses on the sale as one count-card line and marks the sale for
// the settle at once. Refused like CheckUses and CountCardRefusal.
ApplyResult ApplyCountCard(SaleEngine& engine, Sale& sale, const MemberRow& row, const QString& usesText,
                           Money perUse, const QDateTime& now);

// A held count-card use back on the card of that number: the uses it takes at
// the settle, as when they were put on. Refused like ApplyCountCard, and when
// the card is no count card now; the sale is unchanged then.
ApplyResult ReapplyCountCard(MemberData& data, SaleEngine& engine, Sale& sale, const std::string& cardId,
                             int64_t uses, const QDateTime& now);
// The count-card use off the sale: its line and its mark; the recount's
// total quantity.
std::string TakeCountCardUseOff(SaleEngine& engine, Sale& sale, const QDateTime& now);

// ---- the member sheet and the WeChat card ----

// memberinfo.txt as text (lines joined by "\n").
std::string MemberInfoText(const std::vector<DetailRow>& rows, const QDate& today);
// Writes memberinfo.txt into the folder, hands it to `print` unless printing
// is off, and deletes it afterwards in every case. False when it could not be
// written.
using PrintFileHook = std::function<void(const QString& path)>;
[[nodiscard]] bool PrintMemberInfo(const QString& folder, const std::vector<DetailRow>& rows,
                                   const QDate& today, bool noPrint, const PrintFileHook& print);

struct WxCardDetail {
  std::string nickname;
  std::string headimgurl;
};
// Asks the web API whether the code is a WeChat membership card. Offline,
// without a shop id, or on any failed or unreadable answer: none.
// The card box waits for it, so it gives up sooner than other requests.
std::optional<WxCardDetail> QueryWxCardDetail(bool online, const std::string& shopId, const std::string& code,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The texts the member Parts of the till share.
inline const QString kCardInvalid = QStringLiteral("此会员卡目前状态为无效");
inline const QString kCardExpired = QStringLiteral("此会员卡已超过有效期");
inline const QString kCountCardRefused = QStringLiteral("此卡为计次卡");
inline const QString kPointsShort = QStringLiteral("可兑换积分不足");
inline const QString kWxCardTaken = QStringLiteral("此微信会员卡已绑定其他会员卡");
inline const QString kBindQuestion =
    QStringLiteral("您使用的是微信会员卡,必须绑定后才能使用!是否绑定本地会员卡?");
inline const QString kCardNotFound = QStringLiteral("未找到此会员卡");
inline const QString kNewCardQuestion = QStringLiteral("此会员卡尚未录入到数据库中,是否现在录入?");

}  // namespace shop::till
