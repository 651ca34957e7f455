/*
 * Builds the byte commands of the pole display and sends them through a QSerialPort that
 * CustomerDisplay opens lazily. Open records the port and rate and tries once; EnsureOpen then
 * retries before every Send while serial_ is null or closed. A failed configuration or write drops
 * serial_, so the next Send starts with a fresh port. Release waits up to kWriteTimeoutMs for
 * pending bytes before closing, and the destructor calls it.
 */
#include "platform/customer_display.h"

#include <QSerialPort>
#include <cstdlib>

#include "common/core/text/textfile.h"

namespace shop::platform {
namespace {

constexpr char kEsc = 27;
constexpr char kCr = 13;
constexpr char kFf = 12;
// A write of a few bytes at 2400 baud leaves the buffer in well under this.
constexpr int kWriteTimeoutMs = 200;

// The ESC byte followed by the text's bytes, without the terminating zero.
QByteArray EscText(const char* text) { return QByteArray(1, kEsc) + text; }

// Example: "12.50" becomes ESC, 'Q', 'A', '1', '2', '.', '5', '0', CR.
QByteArray ShowNumber(const QByteArray& digits) { return EscText("QA") + digits + kCr; }

}  // namespace

QByteArray DisplayBytes(const QString& text) {
  // toStdString gives UTF-8, which Utf8ToGbk turns into the display's encoding.
  const std::string gbk = Utf8ToGbk(text.toStdString());
  return QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

DisplayCommands AmountDueCommands(const QString& shownAmount) {
  return {EscText("s2"), ShowNumber(DisplayBytes(shownAmount))};
}

DisplayCommands ReceivedCommands(const QString& shownAmount) {
  return {EscText("s3"), ShowNumber(DisplayBytes(shownAmount))};
}

DisplayCommands ChangeCommands(const QString& shownAmount) {
  return {EscText("s4"), ShowNumber(DisplayBytes(shownAmount))};
}

DisplayCommands ClearAfterSaleCommands() { return {QByteArray(1, kFf), ShowNumber("0.00")}; }

DisplayCommands TestTextCommands() { return {ShowNumber("88888888")}; }

DisplayCommands CloseCommands() { return {QByteArray(1, kFf)}; }

// An empty SHOP_DISPLAY_DEVICE counts as unset.
QString DefaultDisplayDevicePattern() {
  if (const char* env = std::getenv("SHOP_DISPLAY_DEVICE"); env && *env) {
    return QString::fromLocal8Bit(env);
  }
  return QStringLiteral("/dev/ttyS%1");
}

// Example: "/dev/ttyS%1" with port 1 gives "/dev/ttyS0". A pattern without "%1" is returned
// unchanged, whatever the port.
QString DisplayDevicePath(const QString& pattern, int port) {
  if (!pattern.contains(QLatin1String("%1"))) return pattern;
  return pattern.arg(port - 1);
}

CustomerDisplay::CustomerDisplay(QString devicePattern) : pattern_(std::move(devicePattern)) {}

CustomerDisplay::~CustomerDisplay() { Release(); }

void CustomerDisplay::Open(int port, int baud) {
  // Closes a port that is still open on the old settings before the new ones are stored.
  Release();
  port_ = port;
  baud_ = baud;
  // A port that does not open now is tried again before each text it shows.
  (void)EnsureOpen();
}

bool CustomerDisplay::EnsureOpen() {
  if (serial_ && serial_->isOpen()) return true;
  // A port number of 0 or less means Open was never given a usable port, so no device is tried.
  if (port_ <= 0) return false;
  serial_ = std::make_unique<QSerialPort>();
  serial_->setPortName(DisplayDevicePath(pattern_, port_));
  // The QSerialPort is dropped on failure so the next attempt builds a new one.
  if (!serial_->open(QIODevice::WriteOnly)) {
    serial_.reset();
    return false;
  }
  // Settings are applied after opening: before it QSerialPort only stores them.
  const bool configured = serial_->setBaudRate(baud_) && serial_->setDataBits(QSerialPort::Data8) &&
                          serial_->setParity(QSerialPort::NoParity) &&
                          serial_->setStopBits(QSerialPort::OneStop) &&
                          serial_->setFlowControl(QSerialPort::NoFlowControl);
  // Any setting the device refuses leaves the port closed, just as a failed open does.
  if (!configured) {
    serial_->close();
    serial_.reset();
    return false;
  }
  return true;
}

void CustomerDisplay::Send(const QByteArray& command) {
  // An empty command is skipped without opening the port.
  if (command.isEmpty() || !EnsureOpen()) return;
  // Counts as written only when all bytes were queued and the buffer empties within
  // kWriteTimeoutMs.
  const bool written = serial_->write(command) == command.size() &&
                       (serial_->bytesToWrite() == 0 || serial_->waitForBytesWritten(kWriteTimeoutMs));
  if (!written) {
    // A lost device (unplugged adapter): drop it so the next send reopens.
    serial_->close();
    serial_.reset();
  }
}

void CustomerDisplay::Release() {
  if (!serial_) return;
  if (serial_->isOpen()) {
    if (serial_->bytesToWrite() > 0) serial_->waitForBytesWritten(kWriteTimeoutMs);
    serial_->close();
  }
  serial_.reset();
}

bool CustomerDisplay::IsOpen() const { return serial_ && serial_->isOpen(); }

void CustomerDisplay::SendAll(const DisplayCommands& commands) {
  for (const QByteArray& command : commands) Send(command);
}

void CustomerDisplay::ClearAndRelease() {
  // The form feed is queued first; Release then waits for it to leave before closing.
  SendAll(CloseCommands());
  Release();
}

}  // namespace shop::platform
