/*
 * Tests SingleInstanceLock, which locks the file OnlyOneTlw.lock in the folder it is given. A
 * second lock on that file is refused and reported as another instance running, whether it comes
 * from this process or from a child holding an exclusive flock. The lock frees when its holder
 * ends. A folder that cannot be used gives neither the lock nor a false report of a running till.
 * The path depends only on the folder, not on XDG_RUNTIME_DIR or TMPDIR.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/support/core/env_guard.h"

using namespace shop;

TEST(SingleInstanceLock, SecondLockInTheSameFolderIsRefused) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  {
    SingleInstanceLock first(folder);
    ASSERT_TRUE(first.acquired());
    EXPECT_EQ(first.path(), folder + "/OnlyOneTlw.lock");
    SingleInstanceLock second(folder);
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(second.otherInstanceRunning());
  }
  // The first lock ended with its scope, so the file is free again.
  SingleInstanceLock again(folder);  // released with the first
  EXPECT_TRUE(again.acquired());
}

TEST(SingleInstanceLock, HeldByAnotherProcessIsRefused) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string path = folder + "/OnlyOneTlw.lock";
  // The ready pipe tells the parent the child holds the lock; the done pipe keeps the child, and
  // so its lock, alive until the parent has checked.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls in the child: lock, tell the parent, wait.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    const char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  {
    SingleInstanceLock mine(folder);
    EXPECT_FALSE(mine.acquired());
    EXPECT_TRUE(mine.otherInstanceRunning());
  }
  (void)!write(done[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  // The child has exited and its descriptor closed with it, so the lock is free again.
  SingleInstanceLock after(folder);  // the lock ends with the process
  EXPECT_TRUE(after.acquired());
}

TEST(SingleInstanceLock, UnusableFolderIsNotMistakenForARunningTill) {
  SingleInstanceLock lock("/nonexistent-folder-for-test");
  EXPECT_FALSE(lock.acquired());
  EXPECT_FALSE(lock.otherInstanceRunning());
}

// Wherever the environment says the runtime and temp folders are, a till
// started without them meets the lock of one started with them.
TEST(SingleInstanceLock, TheLockIsTheProgramFoldersWhateverTheEnvironmentSays) {
  QTemporaryDir program, runtime, temp;
  const std::string folder = program.path().toStdString();
  test::EnvGuard env;
  env.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
  // A trailing slash on the folder still gives the same path with a single slash.
  SingleInstanceLock first(folder + "/");
  ASSERT_TRUE(first.acquired());
  EXPECT_EQ(first.path(), folder + "/OnlyOneTlw.lock");
  env.unset("XDG_RUNTIME_DIR");
  env.set("TMPDIR", temp.path().toStdString());
  SingleInstanceLock second(folder);
  EXPECT_TRUE(second.otherInstanceRunning());
  // Nothing was written in the runtime or temp folders: the lock lives only in the program folder.
  EXPECT_TRUE(QDir(runtime.path()).isEmpty());
  EXPECT_TRUE(QDir(temp.path()).isEmpty());
}
