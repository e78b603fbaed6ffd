#pragma once
// The launcher's update check: one asynchronous GET of the version document
// per start; when it names a newer release, a box offers the download page.
// Every failure is silent. Runs on the interface thread; nothing is stored.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace updater {

// The product site's "/version.json" and "/download" (build settings).
QUrl VERSION_URL();
QString DEFAULT_DOWNLOAD_URL();
QString CURRENT_VERSION();

constexpr int TIMEOUT_MS = 5000;

// Compares two release numbers: dot-separated numbers (missing trailing ones
// count as 0), an optional leading "v", optional pre-release (a, b, rc),
// post-release and development parts. Negative, zero or positive as `a` is
// older, equal or newer; nothing when either text is not a valid version.
std::optional<int> compare_versions(const QString& a, const QString& b);

// What the box offers.
struct UpdateOffer {
    QString latest;        // the newest version as the document writes it
    QString download_url;  // the document's, or the default download address
    QString notes;         // the first changelog entry's notes, or empty
};

// Reads the version document. Nothing when it is unusable (not a JSON object,
// members of the wrong type, an invalid version) or names no newer version.
std::optional<UpdateOffer> evaluate_version_document(const QByteArray& body, const QString& current,
                                                     const QString& default_download);

// "Morel Image Tool <latest> is available.\nYou have <current>."
QString update_message_text(const QString& latest, const QString& current);

// Builds and shows the "Update Available" box without blocking (modal to the
// application, deleted when closed). Download Update opens `download_url`
// when it is an https address; Later does nothing. Returns the box.
QMessageBox* show_update_dialog(const QString& latest, const QString& download_url, const QString& notes,
                                QWidget* parent_window);

// One check. Owned by the application object and deleted once done.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(const QUrl& version_url, const QString& default_download, QWidget* parent_window,
                int timeout_ms = TIMEOUT_MS, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    // The check is over: `box` is the update box shown, or nullptr.
    void finished(QMessageBox* box);

private:
    void _on_reply(QNetworkReply* reply);

    QNetworkAccessManager* _net;
    QUrl _url;
    QString _default_download;
    QPointer<QWidget> _parent_window;
    int _timeout_ms;
};

// Starts a check against `version_url` and returns it (it deletes itself
// when finished); nothing when the address is not one the check may ask.
UpdateCheck* check_for_updates(QWidget* parent_window, const QUrl& version_url, const QString& default_download,
                               int timeout_ms = TIMEOUT_MS);

// The launcher's call: a check against VERSION_URL; returns at once.
void start_update_check(QWidget* parent_window = nullptr);

}  // namespace updater
