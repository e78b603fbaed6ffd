/*
 * Hands a path to the desktop and warns the user when nothing takes it. Each opener first gets an
 * absolute path that exists, then tries its services in order of preference and stops at the first
 * that accepts. Properties and the program chooser go over the session bus as file URIs through
 * DesktopBus, while their fallbacks and the other openers use the interface seam. An empty path
 * returns false without a warning.
 */
#include "app/imagemgr/ops/os_open.h"

#include "app/imagemgr/desktop_texts.h"
#include "app/ui/ui_seam.h"

#include <QApplication>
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

// True only for a normal method reply. An error reply and a timeout both arrive as another message
// type, so the caller moves on to its fallback.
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
        // The method takes a list of URIs and a startup id; the id is left empty.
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

void say(const QString& title, const QString& path, const QString& cause) {
    platform::ui().warning(QApplication::activeWindow(), title, path + QStringLiteral("\n\n") + cause);
}

// The absolute path when something exists there; else an empty text, after
// saying so under `title`.
QString existing_or_say(const QString& path, const QString& title) {
    if (path.isEmpty()) return {};
    // A relative path is resolved against the current folder and an absolute one ignores it.
    // exists() follows symbolic links, so a link whose target is gone counts as missing.
    const QFileInfo info(QDir::current(), path);
    if (!info.exists()) {
        say(title, QDir::cleanPath(info.absoluteFilePath()), QStringLiteral("It no longer exists."));
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QString file_uri(const QString& absolute) {
    return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
}

}  // namespace

// Built on the first call and shared afterwards. It keeps no state, since the bus connection is
// looked up for each request.
DesktopBus& session_desktop() {
    static SessionDesktop desktop;
    return desktop;
}

bool open_default(const QString& path) {
    const QString absolute = existing_or_say(path, QStringLiteral("Open"));
    if (absolute.isEmpty()) return false;
    if (platform::ui().open_url(QUrl::fromLocalFile(absolute))) return true;
    say(QStringLiteral("Open"), absolute, QStringLiteral("No program on this desktop is set to open it."));
    return false;
}

bool open_properties(const QString& path) {
    return open_properties(path, session_desktop());
}

bool open_properties(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_or_say(path, QStringLiteral("Properties"));
    if (absolute.isEmpty()) return false;
    if (bus.show_item_properties(file_uri(absolute))) return true;
    // The seam shows the item selected in the file manager, else opens its folder.
    if (platform::ui().reveal_in_file_manager(absolute)) return true;
    say(QStringLiteral("Properties"), absolute,
        QStringLiteral("This desktop offers no Properties sheet and no file manager to show it in."));
    return false;
}

bool open_with_dialog(const QString& path) {
    return open_with_dialog(path, session_desktop());
}

bool open_with_dialog(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_or_say(path, QStringLiteral("Open With"));
    if (absolute.isEmpty()) return false;
    if (bus.open_uri_with_chooser(file_uri(absolute))) return true;
    // The path is checked again there, and a warning from this fallback carries the title "Open".
    return open_default(absolute);
}

bool show_in_file_manager(const QString& path) {
    const QString title = show_in_file_manager_text();
    const QString absolute = existing_or_say(path, title);
    if (absolute.isEmpty()) return false;
    const QFileInfo info(absolute);
    // A folder is opened itself rather than selected in its parent. A file has a second chance: if
    // "/pics/a.png" cannot be shown selected, "/pics" is opened.
    if (info.isDir()) {
        if (platform::ui().open_url(QUrl::fromLocalFile(absolute))) return true;
    } else {
        if (platform::ui().reveal_in_file_manager(absolute)) return true;
        if (platform::ui().open_url(QUrl::fromLocalFile(info.absolutePath()))) return true;
    }
    // Both branches fall through to here only when every attempt was refused.
    say(title, absolute, QStringLiteral("No file manager is set on this desktop."));
    return false;
}

}  // namespace imagemgr::ops
