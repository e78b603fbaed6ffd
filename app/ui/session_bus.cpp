/*
 * Sends a message over the session bus asynchronously and reduces the outcome to one true or
 * false.
 */
#include "app/ui/session_bus.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>

namespace session_bus {

void call_session_bus(const QDBusMessage& message, std::function<void(bool answered)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kSessionBusTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         // Deletion is deferred because the watcher is still emitting this signal
                         // and is read on the next line.
                         w->deleteLater();
                         done(!w->isError());
                     });
}

}  // namespace session_bus
