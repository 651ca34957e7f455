#pragma once
// Another connection that commits blocks of rows until it is stopped, so a
// test can show that writes went on while a copy of the file was taken and
// that the copy holds whole blocks only. Like the other program it pauses a
// moment between writes.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/core/db/connection.h"

namespace shop::test {

class BlockWriter {
 public:
  // insertSql takes one parameter, the running row number.
  BlockWriter(const std::string& dbPath, std::string insertSql, int rowsPerBlock)
      : conn_(dbPath, db::DatabaseKey()), sql_(std::move(insertSql)), rowsPerBlock_(rowsPerBlock) {
    // Locks are what the test is about, not the disk: no waiting for each commit to reach it.
    conn_.execScript("PRAGMA synchronous=OFF");
    thread_ = std::thread([this] { run(); });
  }
  ~BlockWriter() { stop(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  int rowsPerBlock() const { return rowsPerBlock_; }
  // Blocks committed so far.
  int blocks() const { return blocks_; }
  // Commits that had to wait their turn (the file was busy) and were tried again.
  int retries() const { return retries_; }
  void waitForBlocks(int n) const {
    while (blocks_ < n && !stop_) std::this_thread::yield();
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    int64_t next = 0;
    while (!stop_) {
      try {
        db::Transaction t(conn_);
        for (int i = 0; i < rowsPerBlock_; ++i) conn_.exec(sql_, next + i);
        t.commit();
        next += rowsPerBlock_;
        ++blocks_;
      } catch (const db::DbError&) {
        ++retries_;  // busy past the time-out: the block is written again
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  db::Connection conn_;
  std::string sql_;
  int rowsPerBlock_;
  std::atomic<bool> stop_{false};
  std::atomic<int> blocks_{0};
  std::atomic<int> retries_{0};
  std::thread thread_;
};

}  // namespace shop::test
