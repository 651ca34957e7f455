#pragma once
// A push server on 127.0.0.1 (a free port) for tests: records what clients
// send and sends them what the test says. It runs on the test's thread, so
// a test waits for it with QTest::qWaitFor.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/core/env_guard.h"

class QWebSocket;
class QWebSocketServer;

namespace shop::test {

class FakePush : public QObject {
  Q_OBJECT

 public:
  FakePush();  // listening when it returns
  ~FakePush() override;

  int port() const;
  QString host() const { return QStringLiteral("127.0.0.1"); }
  // Points SHOP_PUSH_HOST and SHOP_PUSH_PORT here until the fake is destroyed.
  void useAsPushServer();

  int connectionCount() const { return connections_; }
  QStringList received() const { return received_; }
  void sendToAll(const QString& text);
  // Drops every client's line (a network that went away for a moment).
  void dropAll();

  bool waitForConnection(int timeoutMs = 5000);
  bool waitForMessages(int count, int timeoutMs = 5000);

 private:
  std::unique_ptr<QWebSocketServer> server_;
  QList<QWebSocket*> clients_;
  QStringList received_;
  int connections_ = 0;
  EnvGuard env_;
};

}  // namespace shop::test
