#pragma once
// A customer display that records what the till would write to the serial
// port instead of opening one.
#include <QByteArray>
#include <QList>

#include "platform/customer_display.h"

namespace shop::test {

class FakeSerialPort : public platform::CustomerDisplay {
 public:
  struct OpenCall {
    int port;
    int baud;
  };

  FakeSerialPort() : platform::CustomerDisplay(QString()) {}

  void Open(int port, int baud = platform::kDisplayBaud) override;
  void Send(const QByteArray& command) override;
  void Release() override;
  bool IsOpen() const override { return open_; }

  // Every write since the start, one entry per send, and their bytes joined.
  QList<QByteArray> sends;
  QByteArray Bytes() const;
  QList<OpenCall> opens;
  int releases = 0;

 private:
  bool open_ = false;
};

}  // namespace shop::test
