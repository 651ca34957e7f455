// The statistics jobs' connection: kept from one job to the next, let go
// while the file is replaced or reset, opened again by the next job.
#include "backoffice/shared/stats_jobs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <optional>

#include "backoffice/shared/maintenance/maintenance_jobs.h"
#include "common/core/db/backup.h"
#include "common/services/statistics/kept_figures.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {
namespace {

// What a job saw: which connection it ran on and the shop's name.
struct Seen {
  const void* handle = nullptr;
  std::string shopName;
};

class StatsJobsTest : public BoTest {
 protected:
  void TearDown() override {
    jobs = nullptr;
    page.reset();
    BoTest::TearDown();
  }
  bo::StatsJobs& theJobs() {
    if (!jobs) {
      page = std::make_unique<QWidget>();
      busy = new QLabel(page.get());
      jobs = new bo::StatsJobs(openDm().jobConnection(), page.get(), busy);
    }
    return *jobs;
  }
  Seen runJob() {
    auto seen = std::make_shared<std::optional<Seen>>();
    theJobs().run(
        QStringLiteral("name"),
        [](db::Connection& c) {
          return Seen{c.handle(), c.scalarText("SELECT shop_name FROM shop_info")};
        },
        [seen](const Seen& s) { *seen = s; });
    EXPECT_TRUE(WaitFor([&] { return seen->has_value() && !jobs->working(); }));
    return seen->value_or(Seen{});
  }
  template <typename Outcome, typename Start>
  Outcome await(Start start) {
    auto out = std::make_shared<std::optional<Outcome>>();
    EXPECT_TRUE(start([out](const Outcome& r) { *out = r; }));
    EXPECT_TRUE(WaitFor([&] { return out->has_value(); }, 60000));
    return out->value_or(Outcome{});
  }

  FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30))};
  std::unique_ptr<QWidget> page;
  QLabel* busy = nullptr;
  bo::StatsJobs* jobs = nullptr;
};

TEST_F(StatsJobsTest, TheSecondJobRunsOnTheFirstJobsConnection) {
  const Seen first = runJob();
  const Seen second = runJob();
  EXPECT_NE(first.handle, nullptr);
  EXPECT_EQ(second.handle, first.handle);
  EXPECT_EQ(dm->jobConnection()->opened(), 1);
  // Another page's jobs share it too.
  QWidget other;
  bo::StatsJobs otherJobs(dm->jobConnection(), &other, nullptr);
  auto seen = std::make_shared<std::optional<Seen>>();
  otherJobs.run(
      QStringLiteral("name"),
      [](db::Connection& c) {
        return Seen{c.handle(), {}};
      },
      [seen](const Seen& s) { *seen = s; });
  ASSERT_TRUE(WaitFor([&] { return seen->has_value(); }));
  EXPECT_EQ((*seen)->handle, first.handle);
}

// After the login the jobs' connection is opened and the statistics read
// on the pool, so the first click finds both ready.
TEST_F(StatsJobsTest, TheWarmUpOpensTheJobsConnectionAndKeepsTheYearsFigures) {
  openDm().warmStatistics();
  ASSERT_TRUE(WaitFor([&] { return dm->jobConnection()->keeping(); }, 30000));
  EXPECT_EQ(dm->jobConnection()->opened(), 1);
  // The closed days of this year (the clock stands at 2026-12-16).
  EXPECT_EQ(dm->keptFigures()->totalsDays(), 349u);
  runJob();
  EXPECT_EQ(dm->jobConnection()->opened(), 1);
  // Letting go of the file (a restore, a copy) forgets them.
  dm->disconnect();
  EXPECT_EQ(dm->keptFigures()->totalsDays(), 0u);
}

TEST_F(StatsJobsTest, ARestoreFindsTheFileFreeAndTheNextJobReadsTheRestoredFile) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  EXPECT_EQ(runJob().shopName, "现在的店");
  ASSERT_TRUE(dm->jobConnection()->keeping());
  const QString chosen = shop.file("chosen.sBAK");
  ASSERT_EQ(db::CopyDatabaseFile(shop.dbPath(), chosen.toStdString(), db::DatabaseKey()), "");
  {
    db::Connection c(chosen.toStdString(), db::DatabaseKey());
    c.exec("UPDATE shop_info SET shop_name = ?", "备份里的店");
  }
  const bo::ToolOutcome r =
      await<bo::ToolOutcome>([&](bo::ToolDone d) { return bo::StartRestore(*dm, nullptr, chosen, d); });
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_FALSE(dm->jobConnection()->keeping());
  EXPECT_EQ(runJob().shopName, "备份里的店");
  EXPECT_EQ(dm->jobConnection()->opened(), 2);
}

TEST_F(StatsJobsTest, AfterAnInitialisationTheNextJobOpensAnew) {
  runJob();
  std::array<bool, 7> boxes{};
  boxes[4] = true;  // 清空商店信息
  const bo::InitOutcome r =
      await<bo::InitOutcome>([&](bo::InitDone d) { return bo::StartInitialisation(*dm, nullptr, boxes, d); });
  ASSERT_TRUE(r.ok) << r.messages.join(u'\n').toStdString();
  EXPECT_EQ(runJob().shopName, "");
  EXPECT_EQ(dm->jobConnection()->opened(), 2);
}

TEST_F(StatsJobsTest, AFailedJobDoesNotHandItsConnectionOn) {
  runJob();
  theJobs().run(
      QStringLiteral("bad"),
      [](db::Connection& c) { return c.scalarText("SELECT no_such_column FROM shop_info"); },
      [](const std::string&) { ADD_FAILURE() << "a failed job shows no result"; });
  ASSERT_TRUE(WaitFor([&] { return !jobs->working(); }));
  EXPECT_FALSE(prompter.boxes().empty());  // the error box
  EXPECT_EQ(dm->jobConnection()->opened(), 1);
  EXPECT_FALSE(dm->jobConnection()->keeping());
  EXPECT_NE(runJob().handle, nullptr);
  EXPECT_EQ(dm->jobConnection()->opened(), 2);
}

}  // namespace
}  // namespace shop::test
