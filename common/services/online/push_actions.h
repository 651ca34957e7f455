#pragma once
// The back office's handling of pushed messages: a member who claimed a
// WeChat card, a goods item added in the phone app, counted stock. Each
// message is read whole by the shared push rules before anything is
// written; one that comes to nothing (malformed, for the till, handled by
// the running till, a card or barcode the shop has) leaves one line in the
// push log saying why.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "common/core/net/push_client.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

struct BackOfficeState;

struct PushHandling {
  // True while the till runs on this PC: it handles the pushes then.
  std::function<bool()> tillRunning;
  // After a message's rows were written (tests wait for it).
  std::function<void()> applied;
  // The stored head picture of an address (on the task pool); none when it
  // cannot be had. The window side gives the one head-picture unit.
  std::function<std::optional<QByteArray>(const std::string& url)> headPicture;
};

// Dispatches one message. The head picture of a new member and the upload
// of a new goods item run on the task pool; rows are written on the UI
// thread, one transaction each, on the connection of that moment (conn
// throws when there is none); state is the back office's run-time state.
void HandlePush(const std::function<db::Connection&()>& conn, const BackOfficeState& state, QObject* receiver,
                const PushMessage& message, const PushHandling& handling);

}  // namespace shop::bo
