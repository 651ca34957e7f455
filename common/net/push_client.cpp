/*
 * Keeps one WebSocket line to the push server for a shop and turns its text into messages. start
 * opens a socket; a drop or a failed open reaches onUnconnected, which schedules open again after
 * a pause that doubles up to a ceiling and falls back to the first value once a line connects.
 * Each socket sends one greeting, no sooner than greetingDelay after opening and only while
 * connected. Only a JSON object naming this shop and an action becomes messageReceived.
 */
#include "common/net/push_client.h"

#include <QUrl>
#include <QWebSocket>
#include <algorithm>

#include "common/logging.h"

namespace shop {

namespace {

// A member's text: a string as it is, a number as JSON writes it.
std::optional<std::string> MemberText(const ApiJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // A number is compared in its JSON text, so a shopid sent as 42 matches the shop id "42".
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

}  // namespace

std::optional<PushMessage> ParsePushMessage(const std::string& text, const std::string& shopId) {
  // An empty shop id would match a message whose shopid is empty, so nothing is accepted then.
  if (shopId.empty()) return std::nullopt;
  // With no callback and exceptions off, bad text gives a discarded value instead of throwing.
  ApiJson parsed = ApiJson::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  // The shop id is compared as a whole value, never searched for in the text:
  // another shop whose id merely contains ours must not reach us.
  const auto id = MemberText(parsed, "shopid");
  if (!id || *id != shopId) return std::nullopt;
  const auto action = MemberText(parsed, "action");
  if (!action || action->empty()) return std::nullopt;
  PushMessage m;
  m.action = *action;
  m.text = text;
  m.body = std::move(parsed);
  return m;
}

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
  // Registration lets PushMessage travel through queued signal connections.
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
    if (active_) open();
  });
}

PushClient::~PushClient() { stop(); }

bool PushClient::start(const Config& config) {
  if (active_) return false;
  // A second start while active is refused, so a new configuration needs stop first.
  if (config.host.empty() || config.shopId.empty() || config.port <= 0 || config.port > 65535) return false;
  config_ = config;
  active_ = true;
  nextDelay_ = config_.reconnectDelay;
  open();
  return true;
}

void PushClient::open() {
  // The old socket's signals are cut before abort. Otherwise its change to unconnected would reach
  // onUnconnected and schedule a reconnect for a line being replaced.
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
  // A running reconnect timer means an attempt is already scheduled, so a repeated unconnected
  // state does not double it. After stop nothing is scheduled.
  if (!active_ || reconnectTimer_->isActive()) return;
  greetingTimer_->stop();
  greetingDue_ = false;
  const std::chrono::milliseconds pause = nextDelay_;
  // With reconnectDelay 1 s and maxReconnectDelay 30 s the pauses run 1, 2, 4, 8, 16, 30, 30 s. A
  // ceiling below reconnectDelay is raised to it, so the pause then stays fixed.
  nextDelay_ = std::min(nextDelay_ * 2, std::max(config_.maxReconnectDelay, config_.reconnectDelay));
  // Only a line that had connected is logged; repeated failed attempts stay quiet.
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
  // Both flags are set before sending, so a timer firing again or a second connected signal cannot
  // greet twice.
  greeted_ = true;
  greetingDue_ = false;
  socket_->sendTextMessage(QString::fromStdString(PushGreetingText(config_.shopId)));
}

void PushClient::onTextMessage(const QString& text) {
  // Messages for other shops and malformed text are dropped here without a signal.
  auto m = ParsePushMessage(text.toStdString(), config_.shopId);
  if (m) Q_EMIT messageReceived(*m);
}

}  // namespace shop
