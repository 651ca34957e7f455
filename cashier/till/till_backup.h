#pragma once
// The till's copies of dat.db in the folder "数据库备份": the dated copy at
// start-up and the refresh of "最新备份.nBAK" after some sales. Each runs on
// the task pool through the one background copy of the shop file (its own
// connection, short read locks), so the window shows at once and sales are
// rung and saved while it runs; a failed or stopped copy leaves the earlier
// file as it was.
#include <QDate>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shop::db {
struct ShopCopyOptions;
}

namespace shop::till {

inline const QString kBackupFolder = QStringLiteral("数据库备份");
inline const QString kLatestBackupName = QStringLiteral("最新备份.nBAK");
inline const QString kBackupRunningText = QStringLiteral("正在备份数据库……");
inline const QString kBackupDoneText = QStringLiteral("数据库备份成功");
inline const QString kBackupFailedText = QStringLiteral("备份出错，请检查数据库！");

// setting.backup_every: 0 at every start, 1 on Mondays, 2 on the first day of
// the month; any other value never.
bool BackupDueAtStart(int backupEvery, const QDate& today);

// The folder with a trailing separator.
QString BackupFolderPath(const QString& appPath);

// A manual copy of the day ("yyyy-MM-dd.sBAK", letter case of the extension
// ignored: the data initialisation writes ".sBak") makes the start-up copy
// unnecessary.
bool ManualBackupExists(const QString& appPath, const QDate& today);

// The start-up copy "数据库备份/yyyy-MM-dd.nBAK" of today, which overwrites
// one of the same day; none when a manual copy of the day exists. The folder
// is the installer's and never made here: without it the copy fails.
std::optional<QString> DailyBackupTarget(const QString& appPath, const QDate& today);

// "最新备份.nBAK" when that file exists (the back office's clean-up removes
// it, which stops the refreshes); none otherwise.
std::optional<QString> LatestBackupTarget(const QString& appPath);

// The status line's text while a copy runs: kBackupRunningText, with the
// share done when it is known (0..100; below 0: not yet).
QString CopyRunningText(int percent);

// What the status line shows once a copy's outcome (or running text) comes:
// the copy's text alone where the line showed only the start hint, the clock
// or an earlier copy text; otherwise after the message shown, so that the
// cashier still reads it ("处理完毕，等待下一位顾客；数据库备份成功").
QString StatusWithCopyText(const QString& shown, const QString& copyText);

// The till's one background copy at a time. A copy asked for while one runs
// is not started.
class TillShopCopy {
 public:
  enum class Outcome { Done, Failed, Cancelled };
  // The copy itself (tests wrap it); unset: db::CopyShopFile.
  using CopyFunction = std::function<std::string(const std::string& dbPath, const std::string& target,
                                                 const std::string& key, const db::ShopCopyOptions& options)>;

  TillShopCopy(std::string dbPath, std::string key, CopyFunction copy = {});
  // Stops a copy under way and waits for it a moment (it stops within a chunk).
  ~TillShopCopy();
  TillShopCopy(const TillShopCopy&) = delete;
  TillShopCopy& operator=(const TillShopCopy&) = delete;

  // Starts copying dat.db to target on the task pool. onProgress (the share
  // done, 0..99, each time it grows) and onDone come on the UI thread while
  // receiver exists. False when a copy is running: nothing is started.
  [[nodiscard]] bool start(QObject* receiver, const QString& target,
                           std::function<void(int percent)> onProgress, std::function<void(Outcome)> onDone);
  // From start until its onDone has run (or its receiver went).
  bool running() const;
  // Asks the running copy to stop between chunks; it ends as Cancelled.
  void cancel();
  // Waits for the copy's work to end, at most `wait`; true when none runs.
  bool wait(std::chrono::milliseconds wait) const;

 private:
  struct Job;
  std::string dbPath_;
  std::string key_;
  CopyFunction copy_;
  std::shared_ptr<Job> job_;
};

}  // namespace shop::till
