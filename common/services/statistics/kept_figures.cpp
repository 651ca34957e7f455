/*
 * Keeps the per-day sums of closed days, today's totals with the rowids they saw, the goods facts
 * and the member count, and lets each job's DayReader use or add to them. A DayReader applies the
 * change marks when it is made, dropping what they name, and records the mark sequence it saw; it
 * later reads or stores only while KeptFigures still holds that sequence. Each figure takes kept
 * days, reads the missing runs of days from the file in one read each, then stores what it read.
 * All access to the kept state goes through KeptFigures::lock_, but file reads run outside it.
 */
#include "common/services/statistics/kept_figures.h"

#include <algorithm>
#include <string_view>

#include "common/core/db/change_marks.h"
#include "common/core/db/connection.h"

namespace shop::bo::stats {

namespace {

// The day a mark names: its first ten characters as a date. Marks of the
// programs' own dates always have one; others name no day ("", the goods,
// the members) or an unknown one (a date written some other way).
enum class KeyKind { Day, None, Unknown };
// Writes *day only when it returns Day; a key of ten or more characters that does not start with a
// yyyy-MM-dd date is Unknown.
KeyKind KindOf(const std::string& key, QDate* day) {
  if (key.empty() || key == db::kGoodsMark || key == db::kMembersMark || key == db::kEverythingMark)
    return KeyKind::None;
  if (key.size() >= 10) {
    const QDate d =
        QDate::fromString(QString::fromStdString(key.substr(0, 10)), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) {
      *day = d;
      return KeyKind::Day;
    }
  }
  return KeyKind::Unknown;
}

// Only what the figure asked for: a month's goods are tens of thousands.
void CopyColumns(const GoodsFacts& from, unsigned columns, GoodsFacts& to) {
  // found is always copied, so a caller can tell an absent goods row from one whose columns were
  // not asked for.
  to.found = from.found;
  if (columns & kGoodsClass) to.className = from.className;
  if (columns & kGoodsNameBarcode) {
    to.barcode = from.barcode;
    to.name = from.name;
  }
  if (columns & kGoodsDetails) {
    to.guige = from.guige;
    to.goodsNo = from.goodsNo;
    to.price = from.price;
  }
}

// The first entry at or after day, from `at` on (end: not yet begun).
template <typename Map>
typename Map::iterator KeptFrom(Map& kept, typename Map::iterator at, int64_t day) {
  // A walk that ran off the end starts again by lower_bound, which then gives end as well, since
  // every key passed was below day.
  if (at == kept.end()) return kept.lower_bound(day);
  while (at != kept.end() && at->first < day) ++at;
  return at;
}

// The key must be longer than the suffix, so a key that is only the suffix is not in place.
bool InPlace(const std::string& key) {
  const std::string_view suffix(db::kChangedInPlace);
  return key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Ranges of consecutive missing days, both ends included: {1,1,0,1} gives (0,1) and (3,3).
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<char>& missing) {
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < missing.size();) {
    if (!missing[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < missing.size() && missing[j + 1]) ++j;
    runs.emplace_back(i, j);
    i = j + 1;
  }
  return runs;
}

}  // namespace

KeptFigures::KeptFigures(size_t lineBudget) : budget_(lineBudget) {}

void KeptFigures::clear() {
  const std::lock_guard<std::mutex> hold(lock_);
  dropAllLocked();
  // With seq_ at -1 the next reader drops all again, and readers made before this no longer pass
  // storable().
  seq_ = -1;
}

size_t KeptFigures::totalsDays() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return totals_.size();
}
size_t KeptFigures::salesDays() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return sales_.size();
}
size_t KeptFigures::keptLines() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return lines_;
}
bool KeptFigures::keepsGoods() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return !goods_.empty();
}
bool KeptFigures::keepsMembers() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return members_.has_value();
}

void KeptFigures::dropAllLocked() {
  today_.reset();
  totals_.clear();
  sales_.clear();
  members_.reset();
  goods_.clear();
  lines_ = 0;
}

void KeptFigures::dropKeyLocked(const std::string& key) {
  if (key == db::kEverythingMark) return dropAllLocked();
  if (key == db::kGoodsMark) return goods_.clear();
  if (key == db::kMembersMark) return members_.reset();
  QDate day;
  switch (KindOf(key, &day)) {
    case KeyKind::None:
      return;
    case KeyKind::Unknown:
      return dropAllLocked();
    case KeyKind::Day:
      break;
  }
  // Today's totals survive marks of appended rows, since the next click reads on from their
  // rowids; a row of today changed in place makes them wrong.
  if (today_ && today_->day == day && InPlace(key)) today_.reset();
  totals_.erase(day.toJulianDay());
  const auto it = sales_.find(day.toJulianDay());
  if (it == sales_.end()) return;
  // A day kept as needing a whole count holds no lines and counts for none.
  if (it->second.sales) lines_ -= it->second.sales->lines.size();
  sales_.erase(it);
}

// Linear scan for the smallest used stamp each round; day totals, goods and members are not
// counted against the budget.
void KeptFigures::trimLocked() {
  while (lines_ > budget_ && !sales_.empty()) {
    auto oldest = sales_.begin();
    for (auto it = sales_.begin(); it != sales_.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    if (oldest->second.sales) lines_ -= oldest->second.sales->lines.size();
    sales_.erase(oldest);
  }
}

DayReader::DayReader(db::Connection& conn, KeptFigures* kept, const QDate& today)
    : conn_(conn), kept_(kept), today_(today) {
  if (!kept_) return;
  const std::lock_guard<std::mutex> hold(kept_->lock_);
  // The first read of the job's transaction: the marks and the figures after
  // them see one state of the file.
  const db::ChangeMarks marks = db::ReadChangeMarks(conn_, kept_->seq_);
  // A file without marks (not yet upgraded) keeps nothing. Marks that went
  // back (another file in its place, or a job whose read began before the
  // last one's) tell nothing of what is kept: it all goes, and this read
  // starts it again.
  if (!marks.present) return;
  // seq_ below zero means no marks applied since construction or clear(), so every kept figure is
  // of unknown age.
  if (kept_->seq_ < 0 || marks.newestSeq < kept_->seq_)
    kept_->dropAllLocked();
  else
    for (const std::string& key : marks.keys) kept_->dropKeyLocked(key);
  kept_->seq_ = marks.newestSeq;
  seq_ = marks.newestSeq;
  newestKey_ = marks.newestKey;
  // newestDay_ is set only when the newest key names a day.
  const KeyKind kind = KindOf(newestKey_, &newestDay_);
  newestNamesDay_ = kind == KeyKind::Day;
  newestInPlace_ = newestNamesDay_ && InPlace(newestKey_);
  newestUnknown_ = kind == KeyKind::Unknown;
  usable_ = true;
}

bool DayReader::mayKeep(const QDate& d) const {
  // A day is neither taken from nor stored to the kept state if it is today or later, if the
  // newest mark is unreadable, or if the newest mark names that very day.
  if (!usable_ || !today_.isValid() || d >= today_ || newestUnknown_) return false;
  return !newestNamesDay_ || newestDay_ != d;
}

// For the goods and members marks: kept unless the newest mark is that key.
bool DayReader::mayKeep(const char* key) const { return usable_ && newestKey_ != key; }

// False once another reader applied newer marks or clear() ran: this reader's view no longer
// matches what is kept.
bool DayReader::storable() const { return kept_ && kept_->seq_ == seq_; }

template <typename Each>
void DayReader::forKeptDays(const QDate& first, size_t n, Each each) {
  if (!usable_) return;
  const std::lock_guard<std::mutex> hold(kept_->lock_);
  if (!storable()) return;
  for (size_t i = 0; i < n; ++i) {
    const QDate d = first.addDays(static_cast<qint64>(i));
    // Days that may not be kept are skipped without calling each; each returning false ends the
    // walk.
    if (mayKeep(d) && !each(i, d.toJulianDay())) return;
  }
}

std::vector<std::shared_ptr<const DayTotals>> DayReader::totals(const QDate& first, const QDate& last) {
  if (!first.isValid() || !last.isValid() || last < first) return {};
  // January 1 to 31: daysTo gives 30, so n is 31.
  const size_t n = static_cast<size_t>(first.daysTo(last)) + 1;
  std::vector<std::shared_ptr<const DayTotals>> out(n);
  std::vector<char> missing(n, 1);
  auto it = kept_->totals_.end();
  forKeptDays(first, n, [&](size_t i, int64_t day) {
    // The days come in order: one walk along what is kept, not a search per day.
    it = KeptFrom(kept_->totals_, it, day);
    if (it != kept_->totals_.end() && it->first == day) {
      out[i] = it->second;
      missing[i] = 0;
    }
    return true;
  });
  // Today is read on from its kept rowids rather than stored as a closed day.
  if (today_.isValid() && first <= today_ && today_ <= last) {
    const size_t i = static_cast<size_t>(first.daysTo(today_));
    if (std::shared_ptr<const DayTotals> today = todayTotals()) {
      out[i] = std::move(today);
      missing[i] = 0;
    }
  }
  for (const auto& [a, b] : Runs(missing)) {
    std::vector<DayTotals> read =
        ReadDayTotals(conn_, first.addDays(static_cast<qint64>(a)), first.addDays(static_cast<qint64>(b)));
    // ReadDayTotals gives one entry per day of the run, so index i - a is day i.
    for (size_t i = a; i <= b; ++i) out[i] = std::make_shared<const DayTotals>(std::move(read[i - a]));
  }
  // Stores only the days read just now; today never passes mayKeep, so it is not stored here.
  forKeptDays(first, n, [&](size_t i, int64_t day) {
    if (missing[i]) kept_->totals_[day] = out[i];
    return true;
  });
  return out;
}

std::shared_ptr<const DayTotals> DayReader::todayTotals() {
  if (!usable_) return nullptr;
  // Kept only while a later change of today's rows in place leaves a mark.
  const bool keep = !newestUnknown_ && !(newestInPlace_ && newestDay_ == today_);
  std::optional<KeptFigures::Today> from;
  {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    // Copied under the lock, so the rows after it are read without holding it.
    if (storable() && kept_->today_ && kept_->today_->day == today_) from = kept_->today_;
  }
  KeptFigures::Today now;
  now.day = today_;
  if (from) {
    now.totals = std::move(from->totals);
    now.seen = AddRowsAfter(conn_, today_, from->seen, now.totals);
  } else {
    now.seen = LastRows(conn_);
    // LastRows and ReadDayTotals run in the same read transaction, so the rowids match the rows
    // the totals count.
    now.totals = std::move(ReadDayTotals(conn_, today_, today_).front());
  }
  // The caller gets its own copy, so now can be moved into the kept state.
  auto out = std::make_shared<const DayTotals>(now.totals);
  if (keep) {
    // The totals and the rowids they saw go together: kept over another
    // job's of a later read, the next click reads on from these.
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    if (storable()) kept_->today_ = std::move(now);
  }
  return out;
}

std::optional<std::vector<std::shared_ptr<const DaySales>>> DayReader::sales(const QDate& first,
                                                                             const QDate& last) {
  if (!first.isValid() || !last.isValid() || last < first)
    return std::vector<std::shared_ptr<const DaySales>>();
  // Order numbers name the year by its last digit only.
  if (first.addYears(10) <= last) return std::nullopt;
  const size_t n = static_cast<size_t>(first.daysTo(last)) + 1;
  std::vector<std::shared_ptr<const DaySales>> out(n);
  std::vector<char> missing(n, 1);
  // A kept day with null sales needs a whole count of any period that holds it.
  bool whole = false;
  auto it = kept_->sales_.end();
  forKeptDays(first, n, [&](size_t i, int64_t day) {
    it = KeptFrom(kept_->sales_, it, day);
    if (it == kept_->sales_.end() || it->first != day) return true;
    if (!it->second.sales) {
      whole = true;
      return false;
    }
    // The stamp trimLocked uses to drop the days used longest ago.
    it->second.used = ++kept_->clock_;
    out[i] = it->second.sales;
    missing[i] = 0;
    return true;
  });
  if (whole) return std::nullopt;
  std::vector<QDate> odd;
  for (const auto& [a, b] : Runs(missing)) {
    std::optional<std::vector<DaySales>> read = ReadDaySales(conn_, first.addDays(static_cast<qint64>(a)),
                                                             first.addDays(static_cast<qint64>(b)), &odd);
    // With one run needing a whole count, the later runs are not read; odd holds the days found so
    // far.
    if (!read) break;
    for (size_t i = a; i <= b; ++i) out[i] = std::make_shared<const DaySales>(std::move((*read)[i - a]));
  }
  if (!odd.empty()) {
    // Known as such, the next period that holds them is counted whole at once.
    for (const QDate& d : odd)
      forKeptDays(d, 1, [&](size_t, int64_t day) {
        KeptFigures::SalesDay& kept = kept_->sales_[day];
        if (kept.sales) kept_->lines_ -= kept.sales->lines.size();
        // Lines the day held before are taken off lines_, and the day stays kept as needing a
        // whole count.
        kept = {nullptr, ++kept_->clock_};
        return true;
      });
    return std::nullopt;
  }
  forKeptDays(first, n, [&](size_t i, int64_t day) {
    if (!missing[i]) return true;
    // A day already kept (read again after a drop elsewhere in the walk) has its old lines taken
    // off before the new ones count.
    auto [it, added] = kept_->sales_.try_emplace(day);
    if (!added && it->second.sales) kept_->lines_ -= it->second.sales->lines.size();
    it->second = {out[i], ++kept_->clock_};
    kept_->lines_ += out[i]->lines.size();
    return true;
  });
  // Trimmed only after adding, so the days just read may be the ones trimmed, but out still holds
  // them.
  if (usable_) {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    kept_->trimLocked();
  }
  return out;
}

int64_t DayReader::members() {
  // Counted fresh, and not stored, when the newest mark is the members mark.
  const bool keep = mayKeep(db::kMembersMark);
  if (keep) {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    if (storable() && kept_->members_) return *kept_->members_;
  }
  int64_t n = 0;
  {
    db::Statement st = conn_.prepare("SELECT count(*) FROM member");
    if (st.step()) n = st.getInt(0);
  }
  if (keep) {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    if (storable()) kept_->members_ = n;
  }
  return n;
}

GoodsFactsList DayReader::goods(std::vector<int64_t> ids, unsigned columns) {
  // Unsorted ids go straight to ReadGoods, so the order of the result is whatever it gives.
  if (!mayKeep(db::kGoodsMark)) return ReadGoods(conn_, std::move(ids), columns);
  // Sorted and unique, so facts line up with ids and the read can be merged in one walk.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  GoodsFactsList out;
  out.facts.resize(ids.size());
  std::vector<int64_t> missing;
  {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    const bool kept = storable();
    for (size_t i = 0; i < ids.size(); ++i) {
      // With a stale view every id is read from the file.
      const auto it = kept ? kept_->goods_.find(ids[i]) : kept_->goods_.end();
      if (it == kept_->goods_.end())
        missing.push_back(ids[i]);
      else
        CopyColumns(it->second, columns, out.facts[i]);
    }
  }
  // Every column: the next figure may ask for others.
  const GoodsFactsList read = ReadGoods(conn_, missing, kGoodsAll);
  // One walk over both lists, moving on in read only on a match; ids that read lacks keep empty
  // facts.
  for (size_t i = 0, m = 0; i < ids.size() && m < read.ids.size(); ++i)
    if (ids[i] == read.ids[m]) out.facts[i] = read.facts[m++];
  if (!missing.empty()) {
    const std::lock_guard<std::mutex> hold(kept_->lock_);
    // Stores every column read, not only those asked for.
    if (storable())
      for (size_t m = 0; m < read.ids.size(); ++m) kept_->goods_[read.ids[m]] = read.facts[m];
  }
  out.ids = std::move(ids);
  return out;
}

}  // namespace shop::bo::stats
