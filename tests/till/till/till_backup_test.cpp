/*
 * Tests the till's database backup: the schedule rule for a copy at start-up, how the daily and
 * latest targets in the "数据库备份" folder are chosen, how the status line joins the cashier's message
 * with the copy's text, and TillShopCopy's copy. A copy reports its Outcome through the callback
 * given to start(), so tests wait for it with QTest::qWaitFor. HeldCopy wraps the real
 * db::CopyShopFile and parks it on another thread after its first progress report. That lets a
 * test see a copy running, try a second start, or close the window mid-copy. The TillCopyWindow
 * fixture opens the main window over such a copy to show that sales go on while it runs.
 */
#include "cashier/till/till_backup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "tests/support/core/block_writer.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/till/sale_window_fixture.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;
using shop::test::TillHarness;
using namespace std::chrono_literals;

namespace {

const QDate kMonday(2024, 3, 4);
const QDate kTuesday(2024, 3, 5);
const QDate kFirstOfMonth(2024, 5, 1);  // a Wednesday

QString BackupFile(const TillHarness& h, const QString& name) { return h.shop.file("数据库备份/" + name); }

void MakeBackupFolder(const TillHarness& h) { QDir(h.shop.dir()).mkpath("数据库备份"); }

// Opens the file read-only with db::DatabaseKey() and returns the first value of the query as
// text, so tests can check a backup file's contents directly.
std::string TextOf(const QString& file, const std::string& sql) {
  db::Connection c(file.toStdString(), db::DatabaseKey(), {.readOnly = true});
  return c.scalarText(sql);
}

// Sorted by name and without "." and "..", so the expected lists compare in order and any leftover
// temporary file would show up.
QStringList FolderEntries(const TillHarness& h) {
  return QDir(h.shop.file("数据库备份")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs one copy through TillShopCopy and waits for its outcome.
TillShopCopy::Outcome CopyAndWait(TillShopCopy& copy, const QString& target) {
  // The receiver and outcome are locals; the wait is up to 20 s, and if it times out the result is
  // Failed.
  QObject receiver;
  std::optional<TillShopCopy::Outcome> outcome;
  EXPECT_TRUE(copy.start(&receiver, target, {}, [&](TillShopCopy::Outcome o) { outcome = o; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
  return outcome.value_or(TillShopCopy::Outcome::Failed);
}

// The real copy, held after its first chunk until the test lets it go on
// (or the copy is told to stop).
class HeldCopy {
 public:
  // Counts each call, then runs the real copy with a progress hook that forwards every report and
  // blocks only on the first one.
  TillShopCopy::CopyFunction function() {
    return [this](const std::string& dbPath, const std::string& target, const std::string& key,
                  const db::ShopCopyOptions& o) {
      {
        std::lock_guard<std::mutex> lock(m_);
        ++calls_;
      }
      db::ShopCopyOptions mine = o;
      bool first = true;
      // Capturing o and first by reference is sound because the hook is only called while
      // CopyShopFile below is running.
      mine.progress = [this, &o, &first](int64_t done, int64_t total) {
        if (o.progress) o.progress(done, total);
        if (!first) return;
        first = false;
        std::unique_lock<std::mutex> lock(m_);
        held_ = true;
        // The stop comes as a flag only: look at it now and then.
        while (!release_ && !(o.cancel && o.cancel->load())) cv_.wait_for(lock, 5ms);
        held_ = false;
      };
      // The returned string is kept, so a test can check it, as with kShopCopyCancelled when the
      // window closes.
      const std::string r = db::CopyShopFile(dbPath, target, key, mine);
      std::lock_guard<std::mutex> lock(m_);
      results_.push_back(r);
      return r;
    };
  }
  bool held() const {
    std::lock_guard<std::mutex> lock(m_);
    return held_;
  }
  void letGo() {
    std::lock_guard<std::mutex> lock(m_);
    release_ = true;
    cv_.notify_all();
  }
  int calls() const {
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
  }
  std::vector<std::string> results() const {
    std::lock_guard<std::mutex> lock(m_);
    return results_;
  }

 private:
  // Mutable so that the const getters can lock it while the copy thread writes the fields.
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  bool release_ = false;
  int calls_ = 0;
  std::vector<std::string> results_;
};

}  // namespace

TEST(TillBackup, ScheduleTable) {
  struct Case {
    const char* name;
    int every;
    QDate day;
    bool due;
  };
  // Values taken from the table: 0 means every start, 1 means Mondays only, 2 means the 1st of the
  // month only, and any other value, including negative ones, means never.
  const Case cases[] = {
      {"every start, Tuesday", 0, kTuesday, true},
      {"Mondays, on a Monday", 1, kMonday, true},
      {"Mondays, on a Tuesday", 1, kTuesday, false},
      {"first of month, on the 1st", 2, kFirstOfMonth, true},
      {"first of month, on the 2nd", 2, kFirstOfMonth.addDays(1), false},
      {"first of month, on a Monday", 2, kMonday, false},
      {"other value", 3, kMonday, false},
      {"negative", -1, kFirstOfMonth, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BackupDueAtStart(c.every, c.day), c.due);
  }
}

TEST(TillBackup, ManualCopyOfTheDayMeansNoStartupCopy) {
  // Both spellings of the manual suffix must count as that day's manual copy.
  for (const char* name : {"2024-03-04.sBAK", "2024-03-04.sBak"}) {
    SCOPED_TRACE(name);
    TillHarness h;
    MakeBackupFolder(h);
    // With no manual copy, the day's target is the date plus ".nBAK"; once a manual file for that
    // date exists, there is no target.
    EXPECT_EQ(DailyBackupTarget(h.shop.dir(), kMonday).value_or(""), BackupFile(h, "2024-03-04.nBAK"));
    h.shop.writeFile(QStringLiteral("数据库备份/") + name, "");
    EXPECT_FALSE(DailyBackupTarget(h.shop.dir(), kMonday));
    // Another day's manual copy changes nothing.
    EXPECT_TRUE(DailyBackupTarget(h.shop.dir(), kTuesday));
  }
}

TEST(TillBackup, LatestBackupIsRefreshedOnlyWhenItExists) {
  TillHarness h;
  MakeBackupFolder(h);
  // There is no latest target until the file exists, so the latest copy is only ever refreshed,
  // never created. The "stale" text is then replaced by a sound database.
  EXPECT_FALSE(LatestBackupTarget(h.shop.dir()));
  h.shop.writeFile("数据库备份/最新备份.nBAK", "stale");
  ASSERT_EQ(LatestBackupTarget(h.shop.dir()).value_or(""), BackupFile(h, "最新备份.nBAK"));
  TillShopCopy copy(h.shop.dbPath(), db::DatabaseKey());
  EXPECT_EQ(CopyAndWait(copy, *LatestBackupTarget(h.shop.dir())), TillShopCopy::Outcome::Done);
  EXPECT_EQ(TextOf(BackupFile(h, "最新备份.nBAK"), "PRAGMA integrity_check"), "ok");
}

TEST(TillBackup, StatusLineKeepsTheCashiersMessageBesideTheCopys) {
  struct Case {
    const char* name;
    QString shown;
    QString copy;
    QString expected;
  };
  // -1 gives the running text with no percentage, as the "a settle message" case shows.
  const QString running = CopyRunningText(-1);
  // The start hint, an empty line, the clock and any earlier copy text give way to the copy text.
  // Any other message is kept, and the copy text follows it after "；", replacing an earlier copy
  // suffix.
  const Case cases[] = {
      {"the start hint", "提示：请使用键盘操作", running, running},
      {"nothing", "", kBackupDoneText, kBackupDoneText},
      {"the clock", "03月04日 08:05", kBackupDoneText, kBackupDoneText},
      {"the running text", CopyRunningText(35), kBackupDoneText, kBackupDoneText},
      {"running with percent", running, CopyRunningText(40), "正在备份数据库……40%"},
      {"a settle message", "处理完毕，等待下一位顾客", running, "处理完毕，等待下一位顾客；正在备份数据库……"},
      {"a settle message and the copy", "处理完毕，等待下一位顾客；正在备份数据库……12%", kBackupFailedText,
       "处理完毕，等待下一位顾客；备份出错，请检查数据库！"},
      {"a warning", "小票失败：打印机未连接", kBackupDoneText, "小票失败：打印机未连接；数据库备份成功"},
      {"an earlier outcome", "数据库备份成功", running, running},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusWithCopyText(c.shown, c.copy), c.expected);
  }
  EXPECT_EQ(CopyRunningText(100), "正在备份数据库……100%");
}

TEST(TillBackup, CopyOverwritesOneOfTheSameDay) {
  TillHarness h;
  MakeBackupFolder(h);
  const QString target = BackupFile(h, "2024-03-04.nBAK");
  h.shop.writeFile("数据库备份/2024-03-04.nBAK", "an older copy of the day");
  TillShopCopy copy(h.shop.dbPath(), db::DatabaseKey());
  EXPECT_EQ(CopyAndWait(copy, target), TillShopCopy::Outcome::Done);
  EXPECT_EQ(TextOf(target, "PRAGMA integrity_check"), "ok");
  // Reading the seller row shows that the file now holds the shop's database, not the older text.
  EXPECT_EQ(TextOf(target, "SELECT seller FROM seller WHERE admin=0"), "收银员");
  // Only one entry is left, so the copy left no temporary file beside the target.
  EXPECT_EQ(FolderEntries(h), QStringList{"2024-03-04.nBAK"});
}

TEST(TillBackup, FailedCopyLeavesTheEarlierBackup) {
  TillHarness h;
  MakeBackupFolder(h);
  const QString target = BackupFile(h, "2024-03-04.nBAK");
  TillShopCopy copy(h.shop.dbPath(), db::DatabaseKey());
  ASSERT_EQ(CopyAndWait(copy, target), TillShopCopy::Outcome::Done);
  // Recorded so the failed copy can be shown to have left the earlier backup untouched.
  const qint64 size = QFileInfo(target).size();
  // The copy is written beside the target first; a folder in its way makes it fail.
  QDir(h.shop.dir()).mkpath("数据库备份/2024-03-04.nBAK.tmp/blocked");
  // A row added now would show as a count of 1 if the failed copy had reached the target anyway.
  h.conn().exec("INSERT INTO sales (sales_No, sales_name) VALUES ('01', '小王')");

  EXPECT_EQ(CopyAndWait(copy, target), TillShopCopy::Outcome::Failed);
  EXPECT_EQ(QFileInfo(target).size(), size);
  EXPECT_EQ(TextOf(target, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(TextOf(target, "SELECT count(*) FROM sales"), "0");
  // Without the folder the copy fails and the folder is not made.
  TillHarness bare;
  TillShopCopy other(bare.shop.dbPath(), db::DatabaseKey());
  EXPECT_EQ(CopyAndWait(other, BackupFile(bare, "2024-03-04.nBAK")), TillShopCopy::Outcome::Failed);
  EXPECT_FALSE(QFileInfo::exists(bare.shop.file("数据库备份")));
}

TEST(TillBackup, CopyTakenWhileAnotherProgramWritesIsSound) {
  TillHarness h;
  MakeBackupFolder(h);
  // The writer adds rows in blocks of 20 to the same file while the copies run; waiting for two
  // blocks makes sure writing is already under way.
  shop::test::BlockWriter writer(h.shop.dbPath(),
                                 "INSERT INTO goods (barcode, name, price) VALUES (?, '商品', 1.5)", 20);
  writer.waitForBlocks(2);
  TillShopCopy copy(h.shop.dbPath(), db::DatabaseKey());
  for (int week = 0; week < 2; ++week) {
    const QDate d = kMonday.addDays(week * 7);
    SCOPED_TRACE(d.toString().toStdString());
    const int before = writer.blocks();
    const QString file = BackupFile(h, d.toString("yyyy-MM-dd") + ".nBAK");
    EXPECT_EQ(CopyAndWait(copy, file), TillShopCopy::Outcome::Done);
    const int after = writer.blocks();
    EXPECT_EQ(TextOf(file, "PRAGMA integrity_check"), "ok");
    // Whole transactions only, from while the copy ran: blocks of 20 rows.
    const int rows = std::stoi(TextOf(file, "SELECT count(*) FROM goods WHERE name='商品'"));
    // For example, with before = 3 and after = 5, a file with 80 rows passes: 80 % 20 is 0 and 4
    // blocks lie within 3..6. A count of 90 would mean half a transaction was copied.
    EXPECT_EQ(rows % 20, 0) << rows;
    EXPECT_GE(rows / 20, before);
    EXPECT_LE(rows / 20, after + 1);
  }
}

TEST(TillBackup, OneCopyAtATimeASecondIsNotStarted) {
  TillHarness h;
  MakeBackupFolder(h);
  HeldCopy held;
  // The third argument replaces the copy function with the held one.
  TillShopCopy copy(h.shop.dbPath(), db::DatabaseKey(), held.function());
  QObject receiver;
  std::vector<TillShopCopy::Outcome> outcomes;
  std::vector<int> percents;
  const auto record = [&](TillShopCopy::Outcome o) { outcomes.push_back(o); };
  ASSERT_TRUE(copy.start(
      &receiver, BackupFile(h, "2024-03-04.nBAK"), [&](int p) { percents.push_back(p); }, record));
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.held(); }, 10000));
  EXPECT_TRUE(copy.running());
  // Refused while the first copy runs; its callback never fires, since outcomes ends with only one
  // Done.
  EXPECT_FALSE(copy.start(&receiver, BackupFile(h, "最新备份.nBAK"), {}, record));
  held.letGo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !copy.running(); }, 20000));
  EXPECT_EQ(outcomes, std::vector<TillShopCopy::Outcome>{TillShopCopy::Outcome::Done});
  // One call shows the refused start never reached the copy function.
  EXPECT_EQ(held.calls(), 1);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 99);  // the end itself is the outcome
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Once it has ended the next one starts.
  EXPECT_EQ(CopyAndWait(copy, BackupFile(h, "最新备份.nBAK")), TillShopCopy::Outcome::Done);
  EXPECT_EQ(FolderEntries(h), (QStringList{"2024-03-04.nBAK", "最新备份.nBAK"}));
}

TEST(TillBackup, ClosingTheTillStopsTheCopyAndLeavesNoFile) {
  TillHarness h;
  MakeBackupFolder(h);
  // The clock is fixed on a Monday morning, and backup_every=0 makes a copy due at every start, so
  // showing the window starts one.
  shop::test::FixedClock clock(QDateTime(kMonday, QTime(8, 0)));
  h.conn().exec("UPDATE setting SET backup_every=0");
  HeldCopy held;
  auto o = h.options();
  o.shopCopy = held.function();
  auto w = h.make(std::move(o));
  w->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.held(); }, 10000));
  EXPECT_TRUE(w->shopCopyRunning());
  // Destroying the window sets the cancel flag, which the held hook sees. The results are read
  // straight after reset, so the window must have waited for the copy to end. The empty folder
  // shows that no partial file was left.
  w.reset();
  EXPECT_EQ(held.results(), std::vector<std::string>{db::kShopCopyCancelled});
  EXPECT_EQ(FolderEntries(h), QStringList{});
}

// The till's window over a copy that runs while the cashier works.
struct TillCopyWindow : ::testing::Test, shop::test::SaleWindow {
  HeldCopy held;
  int draw = 0;  // the after-sale refresh runs when this is 2

  TillCopyWindow() {
    MakeBackupFolder(*this);
    conn().exec("UPDATE setting SET backup_every=0");
    shop.writeFile("output.txt", "x");  // not the first run: no help window
  }
  till::TmainForm& openWithCopy() {
    auto o = options();
    o.shopCopy = held.function();
    // settle.random returns draw, so the test decides which sale triggers a refresh of the latest
    // backup.
    o.settle.random = [this] { return draw; };
    return open(std::move(o));
  }
  // Scans the code, types the cash into the tender box and confirms it with Return, then presses
  // print to settle the sale.
  void sell(const char* code, const QString& cash) {
    scan(code);
    auto* box = Part<QLineEdit>(*w, "receivemoneyEdit");
    box->setFocus();
    box->setText(cash);
    QTest::keyClick(box, Qt::Key_Return);
    Part<QPushButton>(*w, "printBtn")->click();
  }
  std::string orders() { return conn().scalarText("SELECT count(*) FROM orderlist"); }
};

TEST_F(TillCopyWindow, TheWindowShowsFirstAndASaleIsSettledWhileTheCopyRuns) {
  const std::string before = orders();
  openWithCopy();
  // The window is up and working while the copy is still under way.
  EXPECT_TRUE(w->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.held(); }, 10000));
  EXPECT_TRUE(w->shopCopyRunning());
  auto* copyStatus = Part<QLabel>(*w, "copyStatus");
  EXPECT_TRUE(copyStatus->isVisible());
  EXPECT_TRUE(copyStatus->text().startsWith("正在备份数据库……")) << copyStatus->text().toStdString();

  // The latest file must exist, or there would be nothing for a sale to refresh.
  shop.writeFile("数据库备份/最新备份.nBAK", "stale");
  draw = 2;  // this sale would refresh 最新备份: not while the start-up copy runs
  sell(shop::test::kWater, "5");
  EXPECT_EQ(std::stoi(orders()), std::stoi(before) + 1);
  const std::string sold = conn().scalarText("SELECT max(order_id) FROM orderlist");
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
  EXPECT_TRUE(copyStatus->isVisible());
  // Still one call: the sale's refresh was not started while the start-up copy was running.
  EXPECT_EQ(held.calls(), 1);

  held.letGo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->shopCopyRunning(); }, 20000));
  // Once the copy ends, its outcome is added after the settle message by the StatusWithCopyText
  // rule, and the copy label is hidden.
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客；数据库备份成功");
  EXPECT_FALSE(copyStatus->isVisible());
  const QString daily = BackupFile(*this, "2026-03-02.nBAK");
  // The copy is the shop as it was when the copy began: every order before,
  // not the sale settled while it ran (the next copy has that).
  EXPECT_EQ(TextOf(daily, "SELECT count(*) FROM orderlist WHERE order_id='" + sold + "'"), "0");
  EXPECT_EQ(TextOf(daily, "SELECT count(*) FROM orderlist"), before);

  // The next sale's refresh runs now that no copy does.
  sell(shop::test::kTea, "5");
  EXPECT_TRUE(copyStatus->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->shopCopyRunning(); }, 20000));
  EXPECT_EQ(held.calls(), 2);
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客；数据库备份成功");
  // The refreshed latest backup holds every order, including both sales.
  EXPECT_EQ(TextOf(BackupFile(*this, "最新备份.nBAK"), "SELECT count(*) FROM orderlist"), orders());
}
