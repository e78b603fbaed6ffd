#pragma once
// Calls to desktop services over the session bus that never hold up the
// interface thread: the call is sent and the answer is handed to `done` on
// the calling thread's event loop once it comes (or the time runs out).
#include <QDBusMessage>

#include <functional>

namespace session_bus {

// Long enough for a file manager that the bus starts on demand.
constexpr int kSessionBusTimeoutMs = 5000;

// Sends `message` and returns at once. `done(true)` once a reply comes;
// `done(false)` on an error reply, on the time-out, or, before this returns,
// when there is no session bus.
void call_session_bus(const QDBusMessage& message, std::function<void(bool answered)> done);

}  // namespace session_bus
