// RunTask: the result reaches a receiver that still lives, is dropped for one
// that is gone, and a failure arrives as the error mapper words it.
#include "common/core/background.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QObject>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"
#include "tests/support/core/log_capture.h"

namespace shop {
namespace {

// Every task started so far has finished and its hand-back has been delivered.
void Settle() {
  ASSERT_TRUE(WaitForTasks(5000));
  QCoreApplication::sendPostedEvents();
}

TEST(RunTask, ResultLandsInALiveReceiver) {
  QObject receiver;
  std::optional<TaskResult<int>> got;
  RunTask(
      &receiver, [] { return 42; }, [&](TaskResult<int> r) { got = std::move(r); });
  Settle();
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->ok());
  EXPECT_EQ(*got->value, 42);
  EXPECT_TRUE(got->error.isEmpty());
}

TEST(RunTask, ResultIsDroppedForAGoneReceiver) {
  auto receiver = std::make_unique<QObject>();
  std::promise<void> gone;
  std::shared_future<void> receiverGone = gone.get_future().share();
  bool called = false;
  RunTask(
      receiver.get(),
      [receiverGone] {
        receiverGone.wait();  // the window closes while the task runs
        return 1;
      },
      [&](TaskResult<int>) { called = true; });
  receiver.reset();
  gone.set_value();
  Settle();
  EXPECT_FALSE(called);
}

TEST(RunTask, AnExceptionBecomesTheMappedText) {
  struct Case {
    const char* name;
    std::function<int()> work;
    const char* shown;
  };
  const Case cases[] = {
      {"user refusal", []() -> int { throw UserRefusal("该会员卡已挂失"); }, "该会员卡已挂失"},
      {"database busy",
       []() -> int { throw db::DbError(SQLITE_BUSY, "database is locked", "UPDATE member"); },
       "数据库正忙，请稍后再试"},
      {"library text", []() -> int { throw std::runtime_error("basic_string::_M_create"); },
       "操作失败，发生内部错误"},
      {"not an exception", []() -> int { throw 7; }, "操作失败，发生内部错误"},
  };
  for (const Case& c : cases) {
    test::LogCapture log(lcTask());
    QObject receiver;
    std::optional<TaskResult<int>> got;
    RunTask(&receiver, c.work, [&](TaskResult<int> r) { got = std::move(r); });
    Settle();
    ASSERT_TRUE(got) << c.name;
    EXPECT_FALSE(got->ok()) << c.name;
    EXPECT_EQ(got->error, QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(log.lines().size(), 1) << c.name << ": the task's own text goes to the log";
  }
}

}  // namespace
}  // namespace shop
