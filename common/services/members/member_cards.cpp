/*
 * Checks and writes new member cards. IssueCard validates the boxes with the helpers here
 * (discount, birthday, phone, service). Inside one transaction it then checks the number again,
 * inserts the member row and, for a positive amount, books an orderlist row plus an order_detail
 * line on goods -2. IssueBatch parses the range, builds the numbers with BatchCardNumbers and
 * gathers every stored number that shares the prefix in one ordered read. It refuses on any clash,
 * then inserts every row with one reused statement. Both writers catch database errors and report
 * a Kind and a message instead of throwing.
 */
#include "common/services/members/member_cards.h"

#include <QtGlobal>
#include <unordered_set>

#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"

namespace shop::bo {

namespace {

// Only kind and message are set, so rowid stays 0 and orderId stays empty on every refusal.
IssueResult Refused(IssueResult::Kind kind, const QString& message) {
  IssueResult r;
  r.kind = kind;
  r.message = message;
  return r;
}

// Trims, parses and keeps the bounds inclusive: "12" with 1..12 passes, while "13" or a text that
// is no number gives nullopt.
std::optional<int> WholeBox(const QString& text, int low, int high) {
  const auto n = ParseWholeNumber(text.trimmed().toStdString());
  if (!n || *n < low || *n > high) return std::nullopt;
  return static_cast<int>(*n);
}

// SQLite's NOCASE folds ASCII letters only; so do we.
std::string FoldAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// The width is digits less the prefix length, never below zero. Prefix "VIP", number 7 and digits
// 6 give width 3 and "VIP007". A number longer than the width is written in full, so 12345 gives
// "VIP12345".
QString PaddedNumber(const QString& prefix, int64_t number, int digits) {
  const int width = std::max(0, digits - static_cast<int>(prefix.size()));
  return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

BatchResult BatchRefused(BatchResult::Kind kind, const QString& message) {
  BatchResult r;
  r.kind = kind;
  r.message = message;
  return r;
}

}  // namespace

// Only the year of the date 60 months ahead is used, so the end is always the last millisecond of
// 31 December of that year, whatever today's month and day.
QDateTime DefaultCardEndDate(const QDate& today) {
  const int year = today.addMonths(60).year();
  return QDateTime(QDate(year, 12, 31), QTime(23, 59, 59, 999));
}

// Every field is zero-padded to a fixed width, so stored end dates sort as text in time order.
std::string EndDateText(const QDateTime& end) {
  return end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
}

// A blank number counts as free without a query. NOCASE makes "ab01" find a stored "AB01".
bool CardNumberTaken(db::Connection& conn, const QString& cardId) {
  const std::string id = cardId.trimmed().toStdString();
  if (id.empty()) return false;
  return conn.scalar("SELECT 1 FROM member WHERE card_id = ? COLLATE NOCASE LIMIT 1", id).has_value();
}

// A blank box or any text that is no number gives 100; numbers outside 0..100 give nullopt. So ""
// gives 100, "85" gives 85 and "120" is refused.
std::optional<int> CardDiscount(const QString& text) {
  const auto d = ParseWholeNumber(text.trimmed().toStdString());
  if (!d) return 100;
  if (*d < 0 || *d > 100) return std::nullopt;
  return static_cast<int>(*d);
}

// An empty QString here means "no birthday" and is accepted, unlike nullopt, which refuses the
// boxes.
std::optional<QString> CardBirthday(const QString& month, const QString& day, bool lunar) {
  if (month.trimmed().isEmpty() || day.trimmed().isEmpty()) return QString();
  const auto m = WholeBox(month, 1, 12);
  const auto d = WholeBox(day, 1, 31);
  if (!m || !d) return std::nullopt;
  // A lunar month has 29 or 30 days; a solar one what a leap year gives it.
  const int most = lunar ? 30 : QDate(2000, *m, 1).daysInMonth();
  if (*d > most) return std::nullopt;
  return db::BirthdayText(*m, *d);
}

// Name is tried before barcode, and within each column the lowest rowid wins. Only g_type 2 rows
// count, and -2 and -3 are never returned. The column name comes from the fixed list, so only the
// text is bound. A result that is not an integer is treated as not found.
std::optional<int64_t> FindCardService(db::Connection& conn, const QString& text) {
  const std::string t = text.trimmed().toStdString();
  if (t.empty()) return std::nullopt;
  for (const char* col : {"name", "barcode"}) {
    auto v = conn.scalar(
        std::string("SELECT goods_id FROM goods WHERE g_type = 2 AND goods_id NOT IN (-2, -3) AND ") + col +
            " = ? ORDER BY rowid LIMIT 1",
        t);
    if (v && std::holds_alternative<int64_t>(*v)) return std::get<int64_t>(*v);
  }
  return std::nullopt;
}

// One entry per mtype row in rowid order; an empty table gives an empty list.
std::vector<CardClass> CardClasses(db::Connection& conn) {
  std::vector<CardClass> out;
  db::Statement st = conn.prepare("SELECT type_id, mtype, mrate FROM mtype ORDER BY rowid");
  while (st.step())
    out.push_back({st.getInt(0), QString::fromStdString(st.text(1)), QString::fromStdString(st.text(2))});
  return out;
}

QStringList ClassSchemes(db::Connection& conn, int64_t typeId) {
  QStringList out;
  db::Statement st = conn.prepare("SELECT mbatch FROM card_batch WHERE type_id = ? ORDER BY rowid");
  st.bind(1, typeId);
  while (st.step()) out << QString::fromStdString(st.text(0));
  return out;
}

// One line per card_gift row of the scheme, in its rowid order, with the goods name, barcode and
// amount joined behind the three labels.
QStringList SchemeGiftLines(db::Connection& conn, const QString& mbatch) {
  QStringList out;
  db::Statement st = conn.prepare(
      "SELECT g.name, g.barcode, c.amount FROM card_gift c JOIN goods g ON g.goods_id = c.goods_id "
      "WHERE c.mbatch = ? ORDER BY c.rowid");
  st.bind(1, mbatch.toStdString());
  while (st.step()) {
    out << QStringLiteral("名称:") + QString::fromStdString(st.text(0)) + QStringLiteral("/条码:") +
               QString::fromStdString(st.text(1)) + QStringLiteral("/数量:") +
               QString::fromStdString(st.text(2));
  }
  return out;
}

// An empty text passes because the loop never runs. Only ASCII 0..9 are allowed, so a '+', '-' or
// inner blank refuses it.
bool IsPhoneDigits(const QString& tel) {
  for (QChar c : tel)
    if (c < u'0' || c > u'9') return false;
  return true;
}

IssueResult IssueCard(db::Connection& conn, const NewCard& card) {
  using K = IssueResult::Kind;
  const QString id = card.card_id.trimmed();
  if (id.isEmpty()) return Refused(K::NoNumber, {});
  if (id.size() > db::kMaxCardNumberLength)
    return Refused(K::NumberTooLong, QStringLiteral("卡编号不能超过20个字符"));
  // Count cards ignore the discount box and always carry 100.
  const bool count = card.kind == NewCard::Kind::Count;
  const std::optional<int> discount = count ? std::optional<int>(100) : CardDiscount(card.discountText);
  if (!discount) return Refused(K::BadDiscount, QStringLiteral("折扣填写不正确"));
  if (card.amount.isNegative()) return Refused(K::NegativeAmount, QStringLiteral("金额不能为负数"));
  const std::optional<QString> birthday = CardBirthday(card.birthMonth, card.birthDay, card.lunar);
  // The birthday is checked only for ordinary cards, because the count-card insert stores no
  // birthday.
  if (!count && !birthday) return Refused(K::BadBirthday, QStringLiteral("生日日期不正确"));
  if (!IsPhoneDigits(card.tel.trimmed())) return Refused(K::BadPhone, kPhoneDigitsOnly);
  if (count && card.service.trimmed().isEmpty()) {
    return Refused(K::NoService, QStringLiteral("计次卡必须绑定一项服务!"));
  }

  // One clock reading serves fromdate, the order number and the order date, so they agree.
  const QDateTime now = CurrentClock().nowLocal();
  try {
    db::Transaction tx(conn);
    // The leave check ran earlier; another program may have issued the number since.
    if (CardNumberTaken(conn, id)) return Refused(K::NumberTaken, kCardNumberTaken);
    std::optional<int64_t> service;
    if (count) {
      service = FindCardService(conn, card.service);
      if (!service) return Refused(K::ServiceUnknown, QStringLiteral("未找到该服务项目!"));
    }
    const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const double amount = card.amount.toDouble();
    const int status = db::FlagValue(card.valid);
    if (count) {
      // A uses box that is empty, not a number or negative gives 0.
      const int64_t uses =
          std::max<int64_t>(0, ParseWholeNumber(card.usesText.trimmed().toStdString()).value_or(0));
      // Count card: cardtype -1, discount fixed at 100 and goods_id set to the found service.
      // Address, email, birthday, class and scheme are not stored.
      conn.exec(
          R"(INSERT INTO member (card_id, fromdate, enddate, discount, name, tel, remark, status,
               cardtype, count, balance, goods_id)
             VALUES (?, ?, ?, 100, ?, ?, ?, ?, -1, ?, ?, ?))",
          id.toStdString(), today, EndDateText(card.enddate), card.name.toStdString(),
          card.tel.trimmed().toStdString(), card.remark.toStdString(), status, uses, amount, *service);
    } else {
      // Ordinary card: cardtype 0, count 0 and exchange 0; the amount becomes the opening balance.
      conn.exec(
          R"(INSERT INTO member (card_id, fromdate, enddate, discount, name, tel, addr, email, remark,
               birthday, lunar, mtype, exchange, status, cardtype, count, balance, mbatch)
             VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, ?, ?))",
          id.toStdString(), today, EndDateText(card.enddate), *discount, card.name.toStdString(),
          card.tel.trimmed().toStdString(), card.addr.toStdString(), card.email.toStdString(),
          card.remark.toStdString(), birthday->toStdString(), db::FlagValue(card.lunar),
          card.mtype.toStdString(), status, amount, card.mbatch.toStdString());
    }
    IssueResult r;
    // Read straight after the member insert, before the orderlist insert moves the last rowid on.
    r.rowid = conn.lastInsertRowid();
    // Only an amount above zero books an order; a zero amount leaves orderId empty.
    if (card.amount > Money()) {
      r.orderId = db::TakeOrderNo(conn, now);
      db::Statement st = conn.prepare(
          R"(INSERT INTO orderlist (order_id, card_id, total_cost, total_money, sales_id, order_date,
               yinlian, cash, send, weixin, zhifb)
             VALUES (?, ?, 0, ?, 0, ?, 0, ?, 0, 0, 0))");
      st.bind(1, r.orderId);
      if (card.tillOrder) {
        st.bind(2, "0");
      } else {
        st.bindNull(2);
      }
      // The amount goes to total_money and cash; total_cost and every other payment column are 0.
      st.bind(3, amount)
          .bind(4, now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString())
          .bind(5, amount);
      st.exec();
      // One line on barcode 'bk', goods -2, quantity 1, with the whole amount as subtotal.
      conn.exec(
          R"(INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id)
             VALUES (?, 'bk', 1, ?, -2))",
          r.orderId, amount);
    }
    tx.commit();
    return r;
  } catch (const db::DbError& e) {
    // The engine's text goes to the database log with the mapped message.
    qCWarning(lcMember) << "card issue rolled back, database error" << e.code();
    // Neither commit has run on this path; the message joins the fixed text with the mapped
    // database text.
    return Refused(K::Failed,
                   QStringLiteral("会员卡资料保存失败：") + QString::fromStdString(db::DbErrorMessage(e)));
  }
}

// Prefix "A", 1..3 and digits 4 give "A001", "A002", "A003". The reserve is capped at a million
// entries so a huge range cannot ask for a huge allocation up front.
QStringList BatchCardNumbers(const QString& prefix, int64_t start, int64_t end, int digits) {
  QStringList out;
  if (start < 0 || start > end) return out;
  out.reserve(static_cast<qsizetype>(std::min<int64_t>(end - start + 1, 1'000'000)));
  for (int64_t n = start; n <= end; ++n) {
    out << PaddedNumber(prefix, n, digits);
    // Leaving before ++n means an end at the int64 maximum never overflows n.
    if (n == end) break;  // no wrap at the top of the range
  }
  return out;
}

QString BatchExample(const QString& prefix, int digits, int64_t number) {
  return QStringLiteral("例:") + PaddedNumber(prefix, number, digits);
}

BatchResult IssueBatch(db::Connection& conn, const NewBatch& batch) {
  using K = BatchResult::Kind;
  const auto start = ParseWholeNumber(batch.startText.trimmed().toStdString());
  const auto end = ParseWholeNumber(batch.endText.trimmed().toStdString());
  const auto digits = ParseWholeNumber(batch.digitsText.trimmed().toStdString());
  // A batch this size is a typing mistake, not a stack of cards.
  constexpr int64_t kMostCards = 1'000'000;
  // The range is inclusive, so end - start must stay below a million, which allows at most
  // 1,000,000 cards. Digits may run from 0 to the maximum card length.
  if (!start || !end || !digits || *start < 0 || *start > *end || *end - *start >= kMostCards ||
      *digits < 0 || *digits > db::kMaxCardNumberLength)
    return BatchRefused(K::BadNumbers, kBatchBadNumbers);
  const QString prefix = batch.prefix.trimmed();
  const QStringList numbers = BatchCardNumbers(prefix, *start, *end, static_cast<int>(*digits));
  // Numbers rise and share one pad width, so the last one is the longest; checking it covers the
  // whole batch.
  if (numbers.isEmpty() || numbers.last().size() > db::kMaxCardNumberLength)
    return BatchRefused(K::BadNumbers, kBatchBadNumbers);
  // Unlike IssueCard, a count-card batch also takes its discount from the box.
  const std::optional<int> discount = CardDiscount(batch.discountText);
  if (!discount) return BatchRefused(K::BadDiscount, QStringLiteral("折扣填写不正确"));
  // Uses apply only to count-card batches; other batches store 0.
  const int64_t uses =
      batch.countCard
          ? std::max<int64_t>(0, ParseWholeNumber(batch.usesText.trimmed().toStdString()).value_or(0))
          : 0;

  const QDateTime now = CurrentClock().nowLocal();
  const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  const std::string enddate = EndDateText(batch.enddate);
  // Holds the number being inserted so the catch can name it. It is cleared before commit, so a
  // failed commit gets the generic message.
  QString current;
  try {
    db::Transaction tx(conn);
    // One ordered read of the numbers that begin with the prefix, on the
    // NOCASE index, instead of one look-up per card.
    std::unordered_set<std::string> taken;
    {
      // Rows arrive in NOCASE order from the prefix upward, so the first folded id that does not
      // start with the folded prefix ends the scan. With an empty prefix, every number is read.
      const std::string folded = FoldAscii(prefix.toStdString());
      db::Statement st = conn.prepare(
          "SELECT card_id FROM member WHERE card_id >= ? COLLATE NOCASE ORDER BY card_id COLLATE NOCASE");
      st.bind(1, prefix.toStdString());
      while (st.step()) {
        std::string id = FoldAscii(st.getString(0));
        if (id.compare(0, folded.size(), folded) != 0) break;
        taken.insert(std::move(id));
      }
    }
    // Each new number is folded the same way; one clash refuses the whole batch before any insert.
    for (const QString& n : numbers)
      if (taken.count(FoldAscii(n.toStdString()))) return BatchRefused(K::NumberTaken, kBatchNumberTaken);

    // Prepared once for the whole batch. Batch cards get no name, and lunar is 0.
    db::Statement ins = conn.prepare(
        R"(INSERT INTO member (card_id, fromdate, enddate, discount, lunar, remark, mtype, status,
             cardtype, count, mbatch)
           VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?))");
    const std::string remark = batch.remark.toStdString(), mtype = batch.mtype.toStdString(),
                      mbatch = batch.mbatch.toStdString();
    for (const QString& n : numbers) {
      current = n;
      // Reset before rebinding so the statement can run again after the previous card's exec.
      ins.reset();
      ins.bindAll(n.toStdString(), today, enddate, *discount, remark, mtype, db::FlagValue(batch.valid),
                  db::FlagValue(batch.countCard), uses, mbatch);
      ins.exec();
    }
    current.clear();
    tx.commit();
  } catch (const db::DbError& e) {
    qWarning("card batch failed at %s: %s", qPrintable(current), e.what());
    // The whole batch rolled back; a full disk says so as every save does.
    const QString own = current.isEmpty() ? QStringLiteral("批量录入失败，请重试")
                                          : QStringLiteral("保存\"%1\"出错！").arg(current);
    return BatchRefused(K::Failed, QString::fromStdString(db::SaveErrorMessage(e, own.toStdString())));
  }
  // cards lists every inserted number, in insertion order.
  BatchResult r;
  r.cards = numbers;
  return r;
}

}  // namespace shop::bo
