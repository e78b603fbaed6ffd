/*
 * Each opener turns its path into a clean absolute one, then hands it to the desktop through
 * ui_seam or as a D-Bus call. The one-argument forms that need the bus pass session_desktop() to
 * the two-argument ones, where the answer arrives later in a callback. That callback holds its own
 * copy of the path and runs the next fallback, ending in a warning when none is left. So true from
 * a bus opener means that the request was sent, not that anything opened.
 */
#include "app/imagemgr/library/os_open.h"

#include "app/imagemgr/library/desktop_texts.h"
#include "app/ui/session_bus.h"
#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace imagemgr {

namespace {

class SessionDesktop : public DesktopBus {
public:
    void show_item_properties(const QString& uri, Done done) override {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
        // Marshalled as an array of URIs followed by one string, the order the method's signature
        // asks for, so even a single item travels as a list.
        m << QStringList{uri} << QString();
        session_bus::call_session_bus(m, std::move(done));
    }

    void open_uri_with_chooser(const QString& uri, Done done) override {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
        m << QString() << uri << QVariantMap{{QStringLiteral("ask"), true}};
        session_bus::call_session_bus(m, std::move(done));
    }
};

void say(const QString& title, const QString& path, const QString& cause) {
    ui_seam::ui().warning(QApplication::activeWindow(), title, path + QStringLiteral("\n\n") + cause);
}

// The absolute path when something exists there; else an empty text, after
// saying so under `title`.
QString existing_or_say(const QString& path, const QString& title) {
    // An empty path ends here without a warning; the callers just return false.
    if (path.isEmpty()) return {};
    // A relative path is joined to the current folder, an absolute one kept as it is: with /home/u
    // current, pics/../a.png comes back as /home/u/a.png. A link whose target is gone counts as
    // missing, since exists() follows links.
    const QFileInfo info(QDir::current(), path);
    if (!info.exists()) {
        say(title, QDir::cleanPath(info.absoluteFilePath()), QStringLiteral("It no longer exists."));
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QString file_uri(const QString& absolute) {
    // Spaces and reserved characters are percent-encoded, so a # in a file name is not read as the
    // start of a fragment: /a/my #1.png ends in /a/my%20%231.png.
    return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
}

}  // namespace

DesktopBus& session_desktop() {
    // Built on the first call and kept until the program exits, so callers may hold the reference.
    static SessionDesktop desktop;
    return desktop;
}

bool open_default(const QString& path) {
    const QString absolute = existing_or_say(path, QStringLiteral("Open"));
    if (absolute.isEmpty()) return false;
    if (ui_seam::ui().open_url(QUrl::fromLocalFile(absolute))) return true;
    say(QStringLiteral("Open"), absolute, QStringLiteral("No program on this desktop is set to open it."));
    return false;
}

bool open_properties(const QString& path) {
    return open_properties(path, session_desktop());
}

bool open_properties(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_or_say(path, QStringLiteral("Properties"));
    if (absolute.isEmpty()) return false;
    bus.show_item_properties(file_uri(absolute), [absolute](bool taken) {
        if (taken) return;
        // The seam shows the item selected in the file manager, else opens its folder.
        ui_seam::ui().reveal_in_file_manager(absolute, [absolute](bool shown) {
            if (!shown)
                say(QStringLiteral("Properties"), absolute,
                    QStringLiteral("This desktop offers no Properties sheet and no file manager to show it in."));
        });
    });
    return true;
}

bool open_with_dialog(const QString& path) {
    return open_with_dialog(path, session_desktop());
}

bool open_with_dialog(const QString& path, DesktopBus& bus) {
    const QString absolute = existing_or_say(path, QStringLiteral("Open With"));
    if (absolute.isEmpty()) return false;
    bus.open_uri_with_chooser(file_uri(absolute), [absolute](bool taken) {
        // open_default looks for the file again, as it may have gone while the answer was pending;
        // its warnings carry the title Open.
        if (!taken) open_default(absolute);
    });
    return true;
}

bool show_in_file_manager(const QString& path) {
    const QString title = show_in_file_manager_text();
    const QString absolute = existing_or_say(path, title);
    if (absolute.isEmpty()) return false;
    const QFileInfo info(absolute);
    // Owns copies of both texts, because a folder uses it at once while a file uses it from a
    // callback that can outlive this call.
    const auto no_file_manager = [title, absolute] {
        say(title, absolute, QStringLiteral("No file manager is set on this desktop."));
    };
    if (info.isDir()) {
        if (ui_seam::ui().open_url(QUrl::fromLocalFile(absolute))) return true;
        no_file_manager();
        return false;
    }
    const QString folder = info.absolutePath();
    ui_seam::ui().reveal_in_file_manager(absolute, [folder, no_file_manager](bool shown) {
        if (shown || ui_seam::ui().open_url(QUrl::fromLocalFile(folder))) return;
        no_file_manager();
    });
    return true;
}

}  // namespace imagemgr
