#pragma once
// The push channel of both programs: one WebSocket connection to the push
// server (ws://, no path, no origin), one greeting with the shop id a few
// seconds after it is started, then the server's JSON messages, handed on
// after they parse and carry this shop's id (the rule of
// common/core/net/push_messages.h; every other one is logged as dropped). Events
// come on the thread that owns the client (the UI thread). A line that drops
// or cannot be opened is opened again after a pause that grows with each
// failure (and greeted again), so one bad moment of the network does not
// lose the day's pushes.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/core/net/push_messages.h"

class QWebSocket;

namespace shop {

// {"shopid": <id>, "fendian": "0"}, compact.
std::string PushGreetingText(const std::string& shopId);

// "ws://host:port/"; an IPv6 literal is put in brackets.
std::string PushUrl(const std::string& host, int port);

class PushClient : public QObject {
  Q_OBJECT

 public:
  struct Config {
    std::string host;
    int port = 0;
    std::string shopId;
    // The greeting goes this long after start (once the line is up).
    std::chrono::milliseconds greetingDelay{3000};
    // After a drop or a failed attempt: the first pause, doubled after every
    // further failure up to the longest.
    std::chrono::milliseconds reconnectDelay{5000};
    std::chrono::milliseconds maxReconnectDelay{300000};
  };

  explicit PushClient(QObject* parent = nullptr);
  ~PushClient() override;

  // Opens the connection and arms the greeting. A second start while active
  // does nothing. A port outside 1..65535 or an empty host or shop id starts
  // nothing.
  bool start(const Config& config);
  // Closes the connection; no greeting is sent afterwards.
  void stop();
  bool isActive() const { return active_; }
  bool isConnected() const;
  bool greeted() const { return greeted_; }
  // The one-shot greeting timer (object name "Timer6").
  QTimer* greetingTimer() const { return greetingTimer_; }
  // The pause before the next attempt (object name "reconnectTimer").
  QTimer* reconnectTimer() const { return reconnectTimer_; }

 Q_SIGNALS:
  void connected();
  // The line dropped or could not be opened; another attempt follows.
  void disconnected();
  // A message for this shop (ParsePushMessage accepted it).
  void messageReceived(const shop::PushMessage& message);

 private:
  void onTextMessage(const QString& text);
  void greetIfDue();
  void open();
  void onUnconnected();

  std::unique_ptr<QWebSocket> socket_;
  QTimer* greetingTimer_;  // child "Timer6"
  QTimer* reconnectTimer_;
  std::chrono::milliseconds nextDelay_{0};
  bool wasUp_ = false;  // the current socket got connected
  Config config_;
  bool active_ = false;
  bool greetingDue_ = false;
  bool greeted_ = false;
};

}  // namespace shop

Q_DECLARE_METATYPE(shop::PushMessage)
