#include "common/net/push_client.h"

#include <QUrl>
#include <QWebSocket>

namespace shop {

namespace {

// A member's text: a string as it is, a number as JSON writes it.
std::optional<std::string> MemberText(const ApiJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

}  // namespace

std::optional<PushMessage> ParsePushMessage(const std::string& text, const std::string& shopId) {
  if (shopId.empty()) return std::nullopt;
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

PushClient::PushClient(QObject* parent) : QObject(parent), greetingTimer_(new QTimer(this)) {
  qRegisterMetaType<PushMessage>();
  greetingTimer_->setObjectName("Timer6");
  greetingTimer_->setSingleShot(true);
  connect(greetingTimer_, &QTimer::timeout, this, [this] {
    greetingDue_ = true;
    greetIfDue();
  });
}

PushClient::~PushClient() { stop(); }

bool PushClient::start(const Config& config) {
  if (active_) return false;
  if (config.host.empty() || config.shopId.empty() || config.port <= 0 || config.port > 65535) return false;
  config_ = config;
  socket_ = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest);
  connect(socket_.get(), &QWebSocket::connected, this, [this] {
    Q_EMIT connected();
    greetIfDue();
  });
  connect(socket_.get(), &QWebSocket::disconnected, this, [this] { Q_EMIT disconnected(); });
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &PushClient::onTextMessage);
  active_ = true;
  greetingDue_ = false;
  greeted_ = false;
  socket_->open(QUrl(QString::fromStdString(PushUrl(config.host, config.port))));
  greetingTimer_->start(config.greetingDelay);
  return true;
}

void PushClient::stop() {
  greetingTimer_->stop();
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
  // Once per run: the timer may fire before the line is up, then the
  // greeting waits for the connection.
  if (!greetingDue_ || greeted_ || !isConnected()) return;
  greeted_ = true;
  greetingDue_ = false;
  socket_->sendTextMessage(QString::fromStdString(PushGreetingText(config_.shopId)));
}

void PushClient::onTextMessage(const QString& text) {
  auto m = ParsePushMessage(text.toStdString(), config_.shopId);
  if (m) Q_EMIT messageReceived(*m);
}

}  // namespace shop
