#include "app/imagemgr/ops/os_open.h"

#include "app/ui/ui_seam.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace imagemgr::ops {

namespace {

// Long enough for a file manager started on demand by the bus; the interface
// thread waits at most this long before falling back.
constexpr int kBusTimeoutMs = 5000;

bool call_session(const QDBusMessage& message) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusMessage reply = bus.call(message, QDBus::Block, kBusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

class SessionDesktop : public DesktopBus {
public:
    bool show_item_properties(const QString& uri) override {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
        m << QStringList{uri} << QString();
        return call_session(m);
    }

    bool open_uri_with_chooser(const QString& uri) override {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
        m << QString() << uri << QVariantMap{{QStringLiteral("ask"), true}};
        return call_session(m);
    }
};

// The absolute path when something exists there, else an empty text.
QString existing_absolute(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(QDir::current(), path);
    if (!info.exists()) return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

QString file_uri(const QString& absolute) {
    return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
}

}  // namespace

DesktopBus& session_desktop() {
    static SessionDesktop desktop;
    return desktop;
}

void open_default(const QString& path) {
    const QString absolute = existing_absolute(path);
    if (absolute.isEmpty()) return;
    platform::ui().open_url(QUrl::fromLocalFile(absolute));
}

void open_properties(const QString& path) {
    open_properties(path, session_desktop());
}

void open_properties(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_absolute(path);
    if (absolute.isEmpty()) return;
    if (bus.show_item_properties(file_uri(absolute))) return;
    // The seam shows the item selected in the file manager, else opens its folder.
    platform::ui().reveal_in_file_manager(absolute);
}

void open_with_dialog(const QString& path) {
    open_with_dialog(path, session_desktop());
}

void open_with_dialog(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_absolute(path);
    if (absolute.isEmpty()) return;
    if (bus.open_uri_with_chooser(file_uri(absolute))) return;
    open_default(absolute);
}

}  // namespace imagemgr::ops
