#include "tests/support/fake_push.h"

#include <QHostAddress>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cstdlib>

namespace shop::test {

namespace {
std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}
void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}
}  // namespace

FakePush::FakePush()
    : server_(
          std::make_unique<QWebSocketServer>(QStringLiteral("fake push"), QWebSocketServer::NonSecureMode)) {
  server_->listen(QHostAddress::LocalHost, 0);
  connect(server_.get(), &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket* s = server_->nextPendingConnection()) {
      s->setParent(this);
      ++connections_;
      clients_.append(s);
      connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& t) { received_.append(t); });
      connect(s, &QWebSocket::disconnected, this, [this, s] {
        clients_.removeAll(s);
        s->deleteLater();
      });
    }
  });
}

FakePush::~FakePush() {
  for (QWebSocket* s : clients_) s->abort();
  server_->close();
  if (overridden_) {
    Restore("SHOP_PUSH_HOST", oldHost_);
    Restore("SHOP_PUSH_PORT", oldPort_);
  }
}

int FakePush::port() const { return server_->serverPort(); }

void FakePush::useAsPushServer() {
  if (!overridden_) {
    oldHost_ = Env("SHOP_PUSH_HOST");
    oldPort_ = Env("SHOP_PUSH_PORT");
    overridden_ = true;
  }
  setenv("SHOP_PUSH_HOST", "127.0.0.1", 1);
  setenv("SHOP_PUSH_PORT", std::to_string(port()).c_str(), 1);
}

void FakePush::sendToAll(const QString& text) {
  for (QWebSocket* s : clients_) s->sendTextMessage(text);
}

bool FakePush::waitForConnection(int timeoutMs) {
  return QTest::qWaitFor([this] { return !clients_.isEmpty(); }, timeoutMs);
}

bool FakePush::waitForMessages(int count, int timeoutMs) {
  return QTest::qWaitFor([this, count] { return received_.size() >= count; }, timeoutMs);
}

}  // namespace shop::test
