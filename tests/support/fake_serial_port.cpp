/*
 * Records each open, send and release in public lists, while open_ follows the latest call, and
 * Bytes() joins every send in the order it was made.
 */
#include "tests/support/fake_serial_port.h"

namespace shop::test {

void FakeSerialPort::Open(int port, int baud) {
  opens.append({port, baud});
  open_ = true;
}

void FakeSerialPort::Send(const QByteArray& command) {
  sends.append(command);
  open_ = true;  // a send reopens a released port
}

void FakeSerialPort::Release() {
  ++releases;
  open_ = false;
}

QByteArray FakeSerialPort::Bytes() const {
  QByteArray all;
  for (const QByteArray& s : sends) all += s;
  return all;
}

}  // namespace shop::test
