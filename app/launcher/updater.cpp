/*
 * Fetches a small JSON document, decides whether it names a newer release than the running one,
 * and if so shows a box offering the download. Control runs from start_update_check through
 * check_for_updates to an UpdateCheck, whose reply handler hands the body to
 * evaluate_version_document and any offer to show_update_dialog. Versions are parsed into a
 * Release and compared part by part, the most significant first. A check that gets no answer, or
 * one it cannot use, ends without a box.
 */
#include "app/launcher/updater.h"

#include "app/core/error_reporting.h"
#include "app/core/json_text.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"
#include "app/platform/exception_text.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <compare>
#include <vector>

namespace updater {

QUrl VERSION_URL() {
    return QUrl(QString::fromUtf8(version::WEBSITE_URL) + QStringLiteral("/version.json"));
}

QString DEFAULT_DOWNLOAD_URL() {
    return QString::fromUtf8(version::WEBSITE_URL) + QStringLiteral("/download");
}

QString CURRENT_VERSION() {
    return QString::fromUtf8(version::APP_VERSION);
}

// ---- release numbers ----

namespace {

using Num = unsigned long long;

// A part that may be missing sorts below or above every present value.
struct Part {
    // Must stay the first member: the defaulted comparison goes in declaration order, so label and
    // number decide only between parts of equal rank.
    int rank = 0;  // -1 missing (lowest), 0 present, 1 missing (highest)
    Num label = 0;
    Num number = 0;
    auto operator<=>(const Part&) const = default;
};

// One piece of the text after "+": "+ubuntu.2" gives the word "ubuntu", then the number 2.
struct LocalSegment {
    bool numeric = false;
    Num number = 0;
    QString text;
};

struct Release {
    Num epoch = 0;
    // Without the zeros, plain vector comparison makes 1.2 and 1.2.0 equal, and still puts 1.2
    // below 1.2.1.
    std::vector<Num> numbers;  // trailing zeros removed
    Part pre, post, dev;
    bool has_local = false;
    std::vector<LocalSegment> local;
};

// Empty text counts as 0, so "rc" without a number equals "rc0". Digits too large for Num fail,
// which makes a version invalid anywhere but in its local part.
bool to_num(const QString& text, Num* out) {
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    bool ok = false;
    *out = text.toULongLong(&ok);
    return ok;
}

// parse_release relies on the group numbers: 1 epoch, 2 dotted numbers, 3 and 4 pre-release label
// and number, 5 the bare "-N" post-release, 6 and 7 post-release label and number, 8 and 9
// development, 10 local part. A new capturing group would shift them.
const QRegularExpression& version_pattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^v?(?:([0-9]+)!)?([0-9]+(?:\.[0-9]+)*))"
                       R"((?:[-_.]?(alpha|a|beta|b|preview|pre|c|rc)[-_.]?([0-9]+)?)?)"
                       R"((?:-([0-9]+)|[-_.]?(post|rev|r)[-_.]?([0-9]+)?)?)"
                       R"((?:[-_.]?(dev)[-_.]?([0-9]+)?)?)"
                       R"((?:\+([a-z0-9]+(?:[-_.][a-z0-9]+)*))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// "v1.2.0rc1" gives epoch 0, numbers {1, 2}, pre {rank 0, label 2, number 1}, post rank -1 and dev
// rank 1.
std::optional<Release> parse_release(const QString& raw) {
    const QRegularExpressionMatch m = version_pattern().match(raw.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    Release r;
    if (!to_num(m.captured(1), &r.epoch)) return std::nullopt;
    for (const QString& piece : m.captured(2).split(QLatin1Char('.'))) {
        Num n = 0;
        if (!to_num(piece, &n)) return std::nullopt;
        r.numbers.push_back(n);
    }
    while (!r.numbers.empty() && r.numbers.back() == 0) r.numbers.pop_back();

    const QString pre_label = m.captured(3).toLower();
    const bool has_pre = !pre_label.isEmpty();
    // "1.0-1" has a number but no label, "1.0.post" a label but no number; either form makes a
    // post-release.
    const bool has_post = m.capturedLength(5) > 0 || m.capturedLength(6) > 0;
    const bool has_dev = m.capturedLength(8) > 0;
    if (has_pre) {
        // Spellings of one stage share a label, so "1.0c1", "1.0pre1" and "1.0rc1" compare equal.
        r.pre.label = (pre_label == QStringLiteral("a") || pre_label == QStringLiteral("alpha")) ? 0
                      : (pre_label == QStringLiteral("b") || pre_label == QStringLiteral("beta")) ? 1
                                                                                                  : 2;
        if (!to_num(m.captured(4), &r.pre.number)) return std::nullopt;
    } else {
        // A development release of the plain numbers sorts below its pre-releases.
        r.pre.rank = (has_dev && !has_post) ? -1 : 1;
    }
    if (has_post) {
        if (!to_num(m.capturedLength(5) > 0 ? m.captured(5) : m.captured(7), &r.post.number)) return std::nullopt;
    } else {
        // Lowest when missing: 1.0 sorts below 1.0.post0.
        r.post.rank = -1;
    }
    if (has_dev) {
        if (!to_num(m.captured(9), &r.dev.number)) return std::nullopt;
    } else {
        // Highest when missing: 1.0a1.dev2 sorts below 1.0a1.
        r.dev.rank = 1;
    }
    if (m.capturedLength(10) > 0) {
        r.has_local = true;
        static const QRegularExpression separators(QStringLiteral("[-_.]"));
        for (const QString& piece : m.captured(10).toLower().split(separators)) {
            LocalSegment seg;
            // The pattern leaves no empty piece here. A run of digits too long for Num is not an
            // error but is kept as a word.
            seg.numeric = to_num(piece, &seg.number);
            if (!seg.numeric) seg.text = piece;
            r.local.push_back(seg);
        }
    }
    return r;
}

int sign(std::strong_ordering o) {
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

// Reached when all else is equal. A version with a local part beats one without, and a longer list
// beats its own prefix: 1.0 < 1.0+a < 1.0+a.1.
int compare_local(const Release& a, const Release& b) {
    if (a.has_local != b.has_local) return a.has_local ? 1 : -1;
    const size_t n = std::min(a.local.size(), b.local.size());
    for (size_t i = 0; i < n; ++i) {
        const LocalSegment& x = a.local[i];
        const LocalSegment& y = b.local[i];
        if (x.numeric != y.numeric) return x.numeric ? 1 : -1;  // numbers above words
        const int c = x.numeric ? sign(x.number <=> y.number) : x.text.compare(y.text);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return sign(a.local.size() <=> b.local.size());
}

}  // namespace

// The first part that differs decides; a zero falls through to the next. "1!1.0" beats "2.0" on
// the epoch, and 1.0rc1 is below 1.0 because its pre rank is 0 against 1.
std::optional<int> compare_versions(const QString& a, const QString& b) {
    const auto x = parse_release(a);
    const auto y = parse_release(b);
    if (!x || !y) return std::nullopt;
    if (int c = sign(x->epoch <=> y->epoch)) return c;
    if (int c = sign(x->numbers <=> y->numbers)) return c;
    if (int c = sign(x->pre <=> y->pre)) return c;
    if (int c = sign(x->post <=> y->post)) return c;
    if (int c = sign(x->dev <=> y->dev)) return c;
    return compare_local(*x, *y);
}

// ---- the version document ----

std::optional<UpdateOffer> evaluate_version_document(const QByteArray& body, const QString& current,
                                                     const QString& default_download) {
    try {
        const auto doc = json_text::parse(body, json_text::Expect::Object);
        if (!doc) return std::nullopt;
        // Keeps two cases apart: a missing member gives the fallback, while one that is present
        // but not a string gives nothing and so rejects the document.
        const auto text_member = [&](const json_text::Json& object, const char* key,
                                     const QString& fallback) -> std::optional<QString> {
            const auto it = object.find(key);
            if (it == object.end()) return fallback;
            if (!it->is_string()) return std::nullopt;
            return QString::fromStdString(it->get<std::string>());
        };

        const auto latest = text_member(doc.value(), "current_version", QString());
        const auto download = text_member(doc.value(), "download_url", default_download);
        if (!latest || !download) return std::nullopt;

        QString notes;
        // Optional: a missing or empty changelog leaves the notes empty, but one of the wrong
        // shape drops the whole offer.
        const auto changelog = doc.value().find("changelog");
        if (changelog != doc.value().end()) {
            if (!changelog->is_array()) return std::nullopt;
            if (!changelog->empty()) {
                const json_text::Json& first = changelog->front();
                if (!first.is_object()) return std::nullopt;
                const auto n = text_member(first, "notes", QString());
                if (!n) return std::nullopt;
                notes = *n;
            }
        }

        // A missing current_version arrives here as the empty fallback.
        if (latest->isEmpty()) return std::nullopt;
        const auto order = compare_versions(*latest, current);
        if (!order || *order <= 0) return std::nullopt;
        return UpdateOffer{*latest, *download, notes};
    } catch (const std::exception&) {
        // A document the parser cannot read offers nothing.
        return std::nullopt;
    }
}

// ---- the box ----

QString update_message_text(const QString& latest, const QString& current) {
    return QStringLiteral("Morel Image Tool ") + latest + QStringLiteral(" is available.\nYou have ") + current +
           QStringLiteral(".");
}

QMessageBox* show_update_dialog(const QString& latest, const QString& download_url, const QString& notes,
                                QWidget* parent_window) {
    auto* box = new QMessageBox(parent_window);
    // The returned pointer is valid only until the box closes and is deleted.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Update Available"));
    box->setTextFormat(Qt::PlainText);
    box->setText(update_message_text(latest, CURRENT_VERSION()));
    // Must come before the loop below: QMessageBox creates the label for this text only when it is
    // set, and the loop reaches only labels that exist.
    if (!notes.isEmpty()) box->setInformativeText(notes);
    // The server's text is shown as it is, never as markup.
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("Download Update"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Later"));
    // Changing the flags hides a visible window, so this has to precede show().
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);

    // The address is captured by value because the box outlives this call.
    QObject::connect(box, &QMessageBox::finished, box, [box, download_url](int) {
        if (box->clickedButton() != box->button(QMessageBox::Ok)) return;
        const QUrl url(download_url);
        if (url.isValid() && url.scheme().toLower() == QStringLiteral("https") && !url.host().isEmpty()) {
            ui_seam::ui().open_url(url);
        }
    });
    box->show();
    return box;
}

// ---- the check ----

UpdateCheck::UpdateCheck(const QUrl& version_url, const QString& default_download, QWidget* parent_window,
                         int timeout_ms, QObject* parent)
    : QObject(parent),
      _net(new QNetworkAccessManager(this)),
      _url(version_url),
      _default_download(default_download),
      _parent_window(parent_window),
      _timeout_ms(timeout_ms) {}

void UpdateCheck::start() {
    QNetworkRequest request(_url);
    // A stalled transfer is aborted after this time, and an aborted reply also emits finished, so
    // the check still comes to its end.
    request.setTransferTimeout(_timeout_ms);
    QNetworkReply* reply = _net->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_reply(reply); });
}

void UpdateCheck::_on_reply(QNetworkReply* reply) {
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    QMessageBox* box = nullptr;
    try {
        // The status code does not matter, but there must have been an answer.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            const auto offer = evaluate_version_document(reply->readAll(), CURRENT_VERSION(), _default_download);
            // The parent is held by a QPointer: if that window was destroyed during the request,
            // the box opens without a parent.
            if (offer) box = show_update_dialog(offer->latest, offer->download_url, offer->notes, _parent_window);
        }
    } catch (const std::exception&) {
        // The document's own faults are read as no offer; what is left is
        // memory for the body or the box.
        platform::log_caught(QStringLiteral("update check"));
        box = nullptr;
    }
    // Sent with or without a box, and before the check schedules its own deletion, so a receiver
    // can still use the check during the signal.
    Q_EMIT finished(box);
    deleteLater();
}

UpdateCheck* check_for_updates(QWidget* parent_window, const QUrl& version_url, const QString& default_download,
                               int timeout_ms) {
    // The application object is needed as the parent of the check.
    if (!QCoreApplication::instance() || !error_reporting::is_allowed_address(version_url)) return nullptr;
    // With this parent, a check still waiting when the application object is destroyed goes with
    // it.
    auto* check = new UpdateCheck(version_url, default_download, parent_window, timeout_ms,
                                  QCoreApplication::instance());
    check->start();
    return check;
}

// Exceptions stop here, so a check that cannot start does not disturb the caller. The returned
// pointer is dropped because the check deletes itself.
void start_update_check(QWidget* parent_window) {
    try {
        check_for_updates(parent_window, VERSION_URL(), DEFAULT_DOWNLOAD_URL());
    } catch (const std::exception&) {
        platform::log_caught(QStringLiteral("could not start the update check"));
    }
}

}  // namespace updater
