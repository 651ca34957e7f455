/*
 * Runs a save loop or a recharge loop in a child process against one shop file, so tests can race
 * two programs on the file or kill one mid-save. StartChild relaunches this same binary with its
 * settings in environment variables. A static initializer sees SHOP_SETTLE_CHILD before main and
 * exits with RunChild's result, so the child never runs the tests. Each finished round prints its
 * index to stdout.
 */
#include "tests/till/settle/settle_child.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {

OrderInput ChildOrder(int64_t memberRowid) {
  std::vector<SaleLine> lines;
  for (int i = 0; i < kChildLines; ++i) {
    const bool gift = i % kChildGiftEvery == 0;
    lines.push_back(Line(
        {.quantity = "1", .subtotal = "2.00", .goodsId = "1", .ticheng = "0.10", .gift = gift ? "1" : "0"}));
  }
  OrderInput in = CashSale(Yuan(kChildDue), std::move(lines));
  in.member = Member("8001");
  in.member->rowid = memberRowid;
  in.member->points = 4;
  in.member->rateText = "90";
  in.stored = Yuan(kChildStored);
  in.salesId = 1;
  in.time = ChildBaseTime();
  return in;
}

QDateTime ChildBaseTime() { return QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)); }

void StartChild(QProcess& p, const ChildRun& run) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SHOP_SETTLE_CHILD", run.mode);
  env.insert("SHOP_SETTLE_DB", run.dbPath);
  env.insert("SHOP_SETTLE_COUNT", QString::number(run.count));
  env.insert("SHOP_SETTLE_KILL_AT", QString::number(run.killAtStatement));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QCoreApplication::applicationFilePath(), {});
}

namespace {

// The statement count runs across all saves of one child, so a kill point beyond the first save's
// statements lands in a later save.
int g_statements = 0;
int g_killAt = 0;

// Counts the save's own statements; a trigger's start is reported as "-- TRIGGER name".
int OnStatement(unsigned, void*, void*, void* sql) {
  const char* text = static_cast<const char*>(sql);
  if (text && std::strncmp(text, "--", 2) == 0) return 0;
  if (g_killAt > 0 && ++g_statements == g_killAt) kill(getpid(), SIGKILL);
  return 0;
}

// A missing or non-numeric value reads as 0, which for the kill point means never.
int EnvInt(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}

// Flushing each line keeps a report from sitting in the buffer when the child is killed, so every
// printed index is a save that returned.
void Report(int i) {
  std::printf("%d\n", i);
  std::fflush(stdout);
}

int RunSaver(db::Connection& conn, int count) {
  const auto rowid = conn.scalar("SELECT rowid FROM member WHERE card_id='8001'");
  const BuiltOrder order = BuildOrder(ChildOrder(std::get<int64_t>(*rowid)));
  // Tracing starts after the member lookup, so only statements issued by the saves are counted.
  sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, &OnStatement, nullptr);
  for (int i = 0; i < count; ++i) {
    (void)SaveOrder(conn, order, ChildBaseTime());
    Report(i);
  }
  return 0;
}

// The back office's side: recharges and card-fee orders numbered by the same rule.
int RunRecharger(db::Connection& conn, int count) {
  for (int i = 0; i < count; ++i) {
    db::Transaction t(conn);
    conn.exec(
        "UPDATE member SET balance = round(ifnull(balance,0) + ?, 4), "
        "totalrecharge = round(ifnull(totalrecharge,0) + ?, 4) WHERE card_id = '8001'",
        Yuan(kChildRecharge).toDouble(), Yuan(kChildRecharge).toDouble());
    // The recharge takes its number from the same base time as the saver, so the two compete for
    // the same numbers.
    const std::string no = db::TakeOrderNo(conn, ChildBaseTime());
    conn.exec(
        "INSERT INTO orderlist (order_id, card_id, total_money, cash, seller, sales_id, order_date, send) "
        "VALUES (?, '8001', 20, 20, '管理员', -1, ?, 0)",
        no, ChildBaseTime().toString("yyyy-MM-dd hh:mm:ss").toStdString());
    t.commit();
    Report(i);
  }
  return 0;
}

int RunChild(const std::string& mode) {
  try {
    g_killAt = EnvInt("SHOP_SETTLE_KILL_AT");
    db::Connection conn(std::getenv("SHOP_SETTLE_DB"), db::DatabaseKey());
    const int count = EnvInt("SHOP_SETTLE_COUNT");
    // Any mode other than save runs the recharger, and a failure is reported on stderr with exit
    // code 2.
    return mode == "save" ? RunSaver(conn, count) : RunRecharger(conn, count);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child failed: %s\n", e.what());
    return 2;
  }
}

// Runs before main: a child never reaches the tests.
[[maybe_unused]] const bool kIsChild = [] {
  if (const char* mode = std::getenv("SHOP_SETTLE_CHILD")) _exit(RunChild(mode));
  return false;
}();

}  // namespace
}  // namespace shop::till::test
