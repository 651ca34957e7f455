#pragma once
// dat.db alone is the whole shop within seconds of every save. A shop owner
// copies dat.db and nothing beside it, so a program does not leave its
// writes in the write-ahead log: once the file has been quiet for a moment
// after a commit it folds the log into dat.db and empties it (a TRUNCATE
// checkpoint). The fold never waits: while a reader still reads from the
// log, or another program writes, it does what it can at once and is tried
// again a little later. It runs on the pool on a connection of its own, so
// the window's thread never waits on its syncs, and a window's connection
// in the middle of a read never stands in its own way.
//
// Every commit through a program's connection (OpenShopDatabase) is reported
// in one place, the connection's log hook; the data module's LogFold turns
// those reports into a timer.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace shop::db {

class Connection;
class KeptConnection;

enum class FoldOutcome {
  Folded,  // the log is in dat.db and empty
  Pinned,  // a reader or a writer holds the log: not now (what could be copied was)
  Failed   // the engine refused (logged)
};

// One TRUNCATE checkpoint of conn's file that gives up at once on any lock,
// never in the busy time-out. conn must be outside a transaction; a file
// that is not in the log has nothing to fold (Folded).
[[nodiscard]] FoldOutcome FoldLog(Connection& conn);

// From now on every commit through conn to a file in the log is reported to
// the watches of that file. Keeps SQLite's own checkpoint at 1,000 pages of
// log, which the hook would otherwise replace.
void ReportCommits(Connection& conn);

// Hears of the commits to one file from then on, on the committing thread.
class CommitWatch {
 public:
  CommitWatch(const std::string& dbPath, std::function<void()> onCommit);
  ~CommitWatch();
  CommitWatch(const CommitWatch&) = delete;
  CommitWatch& operator=(const CommitWatch&) = delete;

  struct Entry;

 private:
  std::unique_ptr<Entry> entry_;
};

struct FoldTiming {
  // After the last commit.
  std::chrono::milliseconds quiet{1500};
  // After a fold that the log's readers or another writer held off.
  std::chrono::milliseconds retry{2000};
  // From the first commit not folded in, however closely commits follow.
  std::chrono::milliseconds atMost{10000};
};

// A program's fold of its shop file's log: a single-shot timer that each
// commit starts again, a fold on the pool when it runs out, and another try
// while the log is pinned. Lives on the thread that made it (the window's).
class LogFold : public QObject {
  Q_OBJECT
 public:
  using Timing = FoldTiming;
  struct Counts {
    int folded = 0;
    int pinned = 0;
    int failed = 0;
  };
  using Opener = std::function<std::unique_ptr<Connection>()>;

  // open gives the fold's own connection (kept between folds).
  LogFold(const std::string& dbPath, Opener open, Timing timing = {});
  ~LogFold() override;

  void setTiming(Timing timing) { timing_ = timing; }
  // No fold from now on, and the fold's connection is let go (before the
  // file is copied over or replaced); commits meanwhile are not forgotten.
  void suspend();
  void resume();

  // A fold is waiting for its moment, or running.
  bool pending() const;
  Counts counts() const { return counts_; }

 Q_SIGNALS:
  // Each fold's outcome, on this object's thread.
  void foldEnded(shop::db::FoldOutcome outcome);

 private:
  void committed();
  void schedule(std::chrono::milliseconds wait);
  void startFold();
  void foldDone(FoldOutcome outcome);

  Timing timing_;
  std::shared_ptr<KeptConnection> conn_;
  std::unique_ptr<CommitWatch> watch_;
  QTimer timer_;
  bool suspended_ = false;
  bool running_ = false;
  bool unfolded_ = false;  // a commit since the last fold that emptied the log
  bool committedMeanwhile_ = false;
  std::chrono::steady_clock::time_point firstUnfolded_{};
  Counts counts_;
  int failedInARow_ = 0;
  int pinnedInARow_ = 0;
  static constexpr int kPinnedWorthALine = 30;
};

}  // namespace shop::db
