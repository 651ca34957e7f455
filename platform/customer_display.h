#pragma once
// Customer pole display on a serial port.
//
// The till sends short command texts (ESC "s2" selects the "total" lamp,
// ESC "QA" ... CR shows a number, FF clears). The command builders below are
// pure so the bytes can be checked without a port; CustomerDisplay writes them
// to the device. Nothing here reports an error: a missing or broken display
// must never stop a sale.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QSerialPort;

namespace shop::platform {

// The display runs at 2400 baud, 8 data bits, no parity, one stop bit.
inline constexpr int kDisplayBaud = 2400;

// Each list entry is one write to the display, in order.
using DisplayCommands = QList<QByteArray>;

DisplayCommands AmountDueCommands(const QString& shownAmount);  // ESC "s2"; ESC "QA" amount CR
DisplayCommands ReceivedCommands(const QString& shownAmount);   // ESC "s3"; ESC "QA" amount CR
DisplayCommands ChangeCommands(const QString& shownAmount);     // ESC "s4"; ESC "QA" amount CR
DisplayCommands ClearAfterSaleCommands();                       // FF; ESC "QA0.00" CR
DisplayCommands TestTextCommands();                             // ESC "QA88888888" CR
DisplayCommands CloseCommands();                                // FF (then the port is released)

// The bytes of a text as the display gets them (GBK; the amounts are ASCII).
QByteArray DisplayBytes(const QString& text);

// Device path pattern for port numbers: "%1" stands for n - 1, so port 1 (COM1)
// is /dev/ttyS0 by default. A pattern without "%1" names one device for every
// port. The environment variable SHOP_DISPLAY_DEVICE overrides the default
// (a USB adapter: "/dev/ttyUSB%1").
QString DefaultDisplayDevicePattern();
QString DisplayDevicePath(const QString& pattern, int port);

class CustomerDisplay {
 public:
  explicit CustomerDisplay(QString devicePattern = DefaultDisplayDevicePattern());
  virtual ~CustomerDisplay();
  CustomerDisplay(const CustomerDisplay&) = delete;
  CustomerDisplay& operator=(const CustomerDisplay&) = delete;

  // Opens the display on port n (1 = COM1). A failure is silent; the next
  // Send tries again.
  virtual void Open(int port, int baud = kDisplayBaud);
  // Writes one command. When the port was released or lost, it is reopened
  // first with the last port and rate given to Open.
  virtual void Send(const QByteArray& command);
  // Ends the use of the port; a later Send reopens it.
  virtual void Release();
  virtual bool IsOpen() const;

  void SendAll(const DisplayCommands& commands);
  void ShowAmountDue(const QString& shown) { SendAll(AmountDueCommands(shown)); }
  void ShowReceived(const QString& shown) { SendAll(ReceivedCommands(shown)); }
  void ShowChange(const QString& shown) { SendAll(ChangeCommands(shown)); }
  void ClearAfterSale() { SendAll(ClearAfterSaleCommands()); }
  void ShowTestText() { SendAll(TestTextCommands()); }
  // At the till window's close: clear the display, then release the port.
  void ClearAndRelease();

  QString devicePattern() const { return pattern_; }
  void setDevicePattern(const QString& pattern) { pattern_ = pattern; }

 private:
  [[nodiscard]] bool EnsureOpen();

  QString pattern_;
  int port_ = 0;  // 0 = never opened
  int baud_ = kDisplayBaud;
  std::unique_ptr<QSerialPort> serial_;
};

}  // namespace shop::platform
