/*
 * Runs a local WebSocket server on a free port, which a test can point the program at, send to and
 * watch. The newConnection handler keeps each client in clients_ until it disconnects and appends
 * every text message to received_. The wait functions spin the event loop with QTest::qWaitFor
 * until those lists reach the wanted state.
 */
#include "tests/support/fake_push.h"

#include <QHostAddress>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cstdlib>

namespace shop::test {

FakePush::FakePush()
    : server_(
          std::make_unique<QWebSocketServer>(QStringLiteral("fake push"), QWebSocketServer::NonSecureMode)) {
  // Port 0 lets the system pick a free port, which port() then reports.
  server_->listen(QHostAddress::LocalHost, 0);
  connect(server_.get(), &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket* s = server_->nextPendingConnection()) {
      s->setParent(this);
      ++connections_;
      clients_.append(s);
      connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& t) { received_.append(t); });
      // A disconnected client leaves clients_ at once and is deleted later, so sendToAll and
      // dropAll skip it.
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
}

int FakePush::port() const { return server_->serverPort(); }

// Needs the server listening, since the port value comes from port().
void FakePush::useAsPushServer() {
  env_.set("SHOP_PUSH_HOST", "127.0.0.1");
  env_.set("SHOP_PUSH_PORT", std::to_string(port()));
}

void FakePush::sendToAll(const QString& text) {
  for (QWebSocket* s : clients_) s->sendTextMessage(text);
}

void FakePush::dropAll() {
  for (QWebSocket* s : clients_) s->abort();
}

// True once any client is connected; connections_ counts every connection made, reconnects
// included.
bool FakePush::waitForConnection(int timeoutMs) {
  return QTest::qWaitFor([this] { return !clients_.isEmpty(); }, timeoutMs);
}

bool FakePush::waitForMessages(int count, int timeoutMs) {
  return QTest::qWaitFor([this, count] { return received_.size() >= count; }, timeoutMs);
}

}  // namespace shop::test
