#pragma once
// Statistics that stay warm while the till sells. Every commit into the log
// makes a reading connection drop its whole page cache, so with a till
// saving every few seconds each click would decrypt its period's pages
// again. The figures of closed days (before today) are therefore kept, once
// read, as the sums each day holds (day_figures.h), with the goods facts and
// the member count beside them. Today's totals are kept with the last rowids
// they saw, and each click reads on from there (the till adds rows at the
// end); today's lines are read fresh on every click.
//
// What a write touched comes from the file's change marks
// (common/core/db/change_marks.h), which every writer leaves inside its own
// transaction: at the start of each read the marks since the last one drop
// the days (or the goods facts, or the member count) they name, and a mark
// of everything drops all; today's totals go with a mark that a row of
// today changed in place. What the newest mark names is never kept: a
// writer leaves no new mark for a key that is the newest already.
//
// KeptFigures lives as long as the back office's connection to the file (the
// data module clears it before a copy, a restore or a reset). A DayReader is
// one job's view: made inside the job's read transaction, on any thread.
#include <QDate>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/services/statistics/day_figures.h"
#include "common/services/statistics/statistics.h"

namespace shop::db {
class Connection;
}

namespace shop::bo::stats {

class KeptFigures {
 public:
  // At most this many line sums are kept (about 50 bytes each); the days
  // used longest ago go first.
  static constexpr size_t kDefaultLineBudget = 1'500'000;
  explicit KeptFigures(size_t lineBudget = kDefaultLineBudget);
  KeptFigures(const KeptFigures&) = delete;
  KeptFigures& operator=(const KeptFigures&) = delete;

  // Forgets everything: the file is about to be closed, copied or replaced.
  void clear();

  // What is kept now (tests, bench).
  size_t totalsDays() const;
  size_t salesDays() const;
  size_t keptLines() const;
  bool keepsGoods() const;
  bool keepsMembers() const;

 private:
  friend class DayReader;
  struct SalesDay {
    std::shared_ptr<const DaySales> sales;  // null: the day holds an order whose number names another day
    uint64_t used = 0;
  };
  struct Today {
    QDate day;
    DayTotals totals;
    RowsSeen seen;  // what the totals hold
  };
  void dropAllLocked();
  void dropKeyLocked(const std::string& key);
  void trimLocked();

  mutable std::mutex lock_;
  int64_t seq_ = -1;                                            // the marks applied up to; -1: none read yet
  std::map<int64_t, std::shared_ptr<const DayTotals>> totals_;  // by Julian day
  std::map<int64_t, SalesDay> sales_;
  std::optional<int64_t> members_;
  std::optional<Today> today_;
  std::unordered_map<int64_t, GoodsFacts> goods_;
  size_t lines_ = 0;
  size_t budget_;
  uint64_t clock_ = 0;
};

class DayReader {
 public:
  // Inside the caller's read transaction on conn. kept: null keeps nothing
  // (every day is read now, the same way). today: the first day that is not
  // closed; days from it on are always read now. An invalid today closes no day.
  explicit DayReader(db::Connection& conn, KeptFigures* kept = nullptr, const QDate& today = QDate());
  DayReader(const DayReader&) = delete;
  DayReader& operator=(const DayReader&) = delete;

  db::Connection& conn() { return conn_; }

  // first..last, one per day.
  std::vector<std::shared_ptr<const DayTotals>> totals(const QDate& first, const QDate& last);
  // first..last, one per day; nullopt when the period must be counted whole
  // (ten years or more, or a day holding an order whose number names another day).
  std::optional<std::vector<std::shared_ptr<const DaySales>>> sales(const QDate& first, const QDate& last);
  // The rows of table member.
  int64_t members();
  // The goods rows of these ids (the columns asked for at least).
  GoodsFactsList goods(std::vector<int64_t> ids, unsigned columns);

 private:
  // Whether what a job read of d may be kept (closed, not named by the newest mark).
  bool mayKeep(const QDate& d) const;
  // Today's totals: what is kept read on, or read whole and kept.
  std::shared_ptr<const DayTotals> todayTotals();
  bool mayKeep(const char* key) const;
  bool storable() const;
  // Under the lock, while what is kept may be used: each(i, Julian day) for
  // the days from first on, of n, that may be kept, until it returns false.
  template <typename Each>
  void forKeptDays(const QDate& first, size_t n, Each each);

  db::Connection& conn_;
  KeptFigures* kept_;
  QDate today_;
  int64_t seq_ = -1;
  std::string newestKey_;
  // What the newest mark names: no day, one day, or one it cannot tell (none kept).
  bool newestNamesDay_ = false;
  bool newestInPlace_ = false;  // ... and that a row of that day changed in place
  bool newestUnknown_ = false;
  QDate newestDay_;
  bool usable_ = false;
};

}  // namespace shop::bo::stats
