// Customer display: the command bytes, and the real port path through a
// pseudo-terminal standing in for the serial line.
#include "platform/customer_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

namespace shop::platform {
namespace {

QByteArray Joined(const DisplayCommands& commands) {
  QByteArray all;
  for (const QByteArray& c : commands) all += c;
  return all;
}

struct CommandCase {
  const char* name;
  DisplayCommands commands;
  QList<QByteArray> expected;
};

TEST(CustomerDisplayCommands, EachMomentSendsItsTextsInOrder) {
  const CommandCase cases[] = {
      {"amount due", AmountDueCommands("12.50"), {"\x1bs2", "\x1bQA12.50\r"}},
      {"received", ReceivedCommands("100.00"), {"\x1bs3", "\x1bQA100.00\r"}},
      {"change", ChangeCommands("87.50"), {"\x1bs4", "\x1bQA87.50\r"}},
      {"cleared after saving", ClearAfterSaleCommands(), {"\x0c", "\x1bQA0.00\r"}},
      {"test text", TestTextCommands(), {"\x1bQA88888888\r"}},
      {"window closes", CloseCommands(), {"\x0c"}},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(c.commands, c.expected) << c.name << ": " << Joined(c.commands).toHex(' ').constData();
  }
}

TEST(CustomerDisplayCommands, PortNumberMapsToDevicePath) {
  EXPECT_EQ(DisplayDevicePath("/dev/ttyS%1", 1), "/dev/ttyS0");
  EXPECT_EQ(DisplayDevicePath("/dev/ttyS%1", 7), "/dev/ttyS6");
  EXPECT_EQ(DisplayDevicePath("/dev/ttyUSB%1", 2), "/dev/ttyUSB1");
  EXPECT_EQ(DisplayDevicePath("/dev/pts/4", 3), "/dev/pts/4");
}

// A pseudo-terminal pair: the display writes to the slave side, the test
// reads the master side. The test keeps one slave descriptor open so the pair
// stays up while the display closes and reopens its own.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (!name) return;
    path_ = QString::fromLocal8Bit(name);
    holder_ = ::open(name, O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (holder_ >= 0) ::close(holder_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return holder_ >= 0; }
  // Writes from the test's own slave descriptor: whatever the display wrote
  // before arrives ahead of it.
  void WriteMarker(char marker) { (void)!::write(holder_, &marker, 1); }
  QString path() const { return path_; }

  // Reads until `count` bytes came or nothing more arrives within the wait.
  QByteArray Read(qsizetype count, int waitMs = 2000) {
    QByteArray got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) break;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<qsizetype>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int holder_ = -1;
  QString path_;
};

TEST(CustomerDisplayPort, TestTextArrivesOnTheLine) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  CustomerDisplay display(pty.path());
  display.Open(1);
  ASSERT_TRUE(display.IsOpen());
  display.ShowTestText();
  const QByteArray expected("\x1bQA88888888\r");
  EXPECT_EQ(pty.Read(expected.size()), expected);
}

TEST(CustomerDisplayPort, SendAfterReleaseReopens) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  CustomerDisplay display(pty.path());
  display.Open(3);
  display.ShowAmountDue("5.00");
  display.ClearAndRelease();
  EXPECT_FALSE(display.IsOpen());
  const QByteArray beforeRelease("\x1bs2\x1bQA5.00\r\x0c");
  EXPECT_EQ(pty.Read(beforeRelease.size()), beforeRelease);

  display.ClearAfterSale();
  EXPECT_TRUE(display.IsOpen());
  const QByteArray afterReopen("\x0c\x1bQA0.00\r");
  EXPECT_EQ(pty.Read(afterReopen.size()), afterReopen);
}

TEST(CustomerDisplayPort, MissingDeviceIsSilent) {
  CustomerDisplay display("/nonexistent/ttyS%1");
  display.Open(1);
  EXPECT_FALSE(display.IsOpen());
  display.ShowAmountDue("1.00");  // dropped, no error
  EXPECT_FALSE(display.IsOpen());
}

TEST(CustomerDisplayPort, NeverOpenedSendsNothing) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  CustomerDisplay display(pty.path());
  display.ShowTestText();  // the display is switched off: Open was never called
  EXPECT_FALSE(display.IsOpen());
  pty.WriteMarker('#');
  EXPECT_EQ(pty.Read(1), QByteArray("#"));
}

}  // namespace
}  // namespace shop::platform
