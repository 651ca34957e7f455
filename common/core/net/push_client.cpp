/*
 * Keeps one WebSocket line to the push server open while active. start() stores the config and
 * calls open(), which replaces any socket, wires its signals and arms the one-shot greeting timer.
 * The greeting goes out from greetIfDue() only once the timer has fired and the socket is
 * connected, whichever comes last. When the socket falls to the unconnected state, onUnconnected()
 * schedules open() again through the reconnect timer with a doubling pause. stop() tears all of it
 * down.
 */
#include "common/core/net/push_client.h"

#include <QUrl>
#include <QWebSocket>
#include <algorithm>

#include "common/core/logging.h"

namespace shop {

std::string PushGreetingText(const std::string& shopId) {
  ApiJson g = NewRequest(shopId);
  AddBranch(g);
  return RequestBody(g);
}

std::string PushUrl(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return "ws://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

PushClient::PushClient(QObject* parent)
    : QObject(parent), greetingTimer_(new QTimer(this)), reconnectTimer_(new QTimer(this)) {
  qRegisterMetaType<PushMessage>();
  greetingTimer_->setObjectName("Timer6");
  greetingTimer_->setSingleShot(true);
  connect(greetingTimer_, &QTimer::timeout, this, [this] {
    greetingDue_ = true;
    greetIfDue();
  });
  reconnectTimer_->setObjectName("reconnectTimer");
  reconnectTimer_->setSingleShot(true);
  connect(reconnectTimer_, &QTimer::timeout, this, [this] {
    // A timeout arriving after stop() opens nothing, because active_ is false by then.
    if (active_) open();
  });
}

PushClient::~PushClient() { stop(); }

bool PushClient::start(const Config& config) {
  if (active_) return false;
  if (config.host.empty() || config.shopId.empty() || config.port <= 0 || config.port > 65535) return false;
  config_ = config;
  active_ = true;
  nextDelay_ = config_.reconnectDelay;
  open();
  return true;
}

void PushClient::open() {
  // The old socket is disconnected from this before abort(), so its fall to the unconnected state
  // never reaches onUnconnected() and cannot schedule a second attempt.
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    socket_.reset();
  }
  socket_ = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest);
  wasUp_ = false;
  connect(socket_.get(), &QWebSocket::connected, this, [this] {
    wasUp_ = true;
    nextDelay_ = config_.reconnectDelay;  // the line works again: short pauses from now on
    Q_EMIT connected();
    greetIfDue();
  });
  connect(socket_.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
    if (s == QAbstractSocket::UnconnectedState) onUnconnected();
  });
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &PushClient::onTextMessage);
  greetingDue_ = false;
  greeted_ = false;
  socket_->open(QUrl(QString::fromStdString(PushUrl(config_.host, config_.port))));
  // Each line is greeted once, the delay after it was asked for.
  greetingTimer_->start(config_.greetingDelay);
}

void PushClient::onUnconnected() {
  // A pending attempt already covers this drop, so repeated unconnected states must not double the
  // pause again.
  if (!active_ || reconnectTimer_->isActive()) return;
  greetingTimer_->stop();
  greetingDue_ = false;
  const std::chrono::milliseconds pause = nextDelay_;
  // With the defaults the pauses run 5000, 10000, 20000 and on to 160000 ms, then 300000 ms each
  // time. The max() keeps the cap from falling below the first pause.
  nextDelay_ = std::min(nextDelay_ * 2, std::max(config_.maxReconnectDelay, config_.reconnectDelay));
  if (wasUp_) qCInfo(lcPush) << "push line dropped; next attempt in" << pause.count() << "ms";
  wasUp_ = false;
  reconnectTimer_->start(pause);
  Q_EMIT disconnected();
}

void PushClient::stop() {
  greetingTimer_->stop();
  reconnectTimer_->stop();
  greetingDue_ = false;
  active_ = false;
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    socket_.reset();
  }
}

bool PushClient::isConnected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void PushClient::greetIfDue() {
  // Once per line: the timer may fire before the line is up, then the
  // greeting waits for the connection.
  if (!greetingDue_ || greeted_ || !isConnected()) return;
  greeted_ = true;
  greetingDue_ = false;
  socket_->sendTextMessage(QString::fromStdString(PushGreetingText(config_.shopId)));
}

void PushClient::onTextMessage(const QString& text) {
  PushDrop dropped;
  auto m = ParsePushMessage(text.toStdString(), config_.shopId, &dropped);
  if (m)
    Q_EMIT messageReceived(*m);
  else
    LogPushDropped(dropped);
}

}  // namespace shop
