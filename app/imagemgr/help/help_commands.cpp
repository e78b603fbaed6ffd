/*
 * Routes Help menu commands to one of three outcomes: a page in a modal dialog, a web page or
 * folder opened through the desktop seam, or the Feature Reference window. Page commands pass a
 * key to show_help_topic(), which looks it up in a fixed table and falls back to a message box.
 * The logs command tries several folders and shows its help page when it finds none. An event
 * filter on the owner window ties the reference window's life to the owner being closed.
 */
#include "app/imagemgr/help/help_commands.h"

#include "app/imagemgr/help/help_pages.h"
#include "app/imagemgr/help/morel_feature_reference.h"
#include "app/core/paths.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

using Provider = QString (*)();

// Maps each key to the function that builds its page. Storing functions rather than text means a
// page is built only when asked for. The array size is part of the type, so it must grow with a
// new entry.
const std::array<std::pair<const char*, Provider>, 5> TOPICS = {{
    {"overview", imagemgr_help::get_overview_text},
    {"view_edit", imagemgr_help::get_view_edit_text},
    {"open_logs", imagemgr_help::get_open_logs_text},
    {"report_problem", imagemgr_help::get_report_problem_text},
    {"check_updates", imagemgr_help::get_check_updates_text},
}};

}  // namespace

HelpCommands::HelpCommands(QWidget* window) : QObject(window), _window(window) {
    program_dir = [] {
        const QString dir = QCoreApplication::applicationDirPath();
        // canonicalFilePath() returns an empty string when the path does not exist, so the
        // unresolved folder is kept as the fallback.
        const QString real = QFileInfo(dir).canonicalFilePath();
        return real.isEmpty() ? dir : real;
    };
    if (window) window->installEventFilter(this);
}

// Defined here because the header only forward-declares FeatureReferenceWindow, and unique_ptr
// needs the complete type to delete it.
HelpCommands::~HelpCommands() = default;

QString HelpCommands::title_for_key(const QString& key) {
    QString title = key;
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool at_word_start = true;
    for (QChar& ch : title) {
        // Any character that is not a letter ends a word, digits included, so "a1b" becomes "A1B".
        if (ch.isLetter()) {
            ch = at_word_start ? ch.toUpper() : ch.toLower();
            at_word_start = false;
        } else {
            at_word_start = true;
        }
    }
    return title;
}

QString HelpCommands::page_for_key(const QString& key) {
    for (const auto& [k, provider] : TOPICS)
        if (key == QLatin1String(k)) return provider();
    // Empty doubles as the "not found" answer, so a provider must never return an empty page.
    return QString();
}

void HelpCommands::_show_help_text(const QString& title, const QString& text) {
    // The dialog lives on the stack and owns its children. exec() blocks until it is closed, after
    // which everything is freed on return.
    QDialog dialog(_window);
    dialog.setWindowTitle(title);
    dialog.resize(760, 560);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QTextEdit(&dialog);
    view->setReadOnly(true);
    view->setAcceptRichText(true);
    view->setHtml(text);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setStyleSheet(QStringLiteral(
        "QTextEdit { background: #ffffff; border: 1px solid #cfcfcf; padding: 14px; font-size: 13px; }"));
    // Selectable by mouse and keyboard only: a link is shown but never acts.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(view);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog.exec();
}

void HelpCommands::show_help_topic(const QString& key) {
    const QString page = page_for_key(key);
    if (page.isEmpty()) {
        ui_seam::ui().information(_window, QStringLiteral("Help"), QStringLiteral("Help topic not found: ") + key);
        return;
    }
    _show_help_text(title_for_key(key), page);
}

void HelpCommands::action_help_overview() {
    show_help_topic(QStringLiteral("overview"));
}
void HelpCommands::action_help_view_edit() {
    show_help_topic(QStringLiteral("view_edit"));
}

void HelpCommands::action_help_feature_reference() {
    auto next = std::make_unique<FeatureReferenceWindow>();
    _feature_ref_win = std::move(next);  // the previous window is destroyed here
    _feature_ref_win->show();
}

void HelpCommands::action_help_report_problem() {
    _open_web_page(QStringLiteral("/support"));
}
void HelpCommands::action_help_check_updates() {
    _open_web_page(QStringLiteral("/download"));
}

void HelpCommands::_open_web_page(const QString& path) {
    // The path is appended as it is, so callers pass it with a leading slash.
    const QUrl url(QString::fromUtf8(version::WEBSITE_URL) + path);
    // Only web addresses reach the browser, whatever the build setting holds.
    if (ui_seam::is_web_url(url)) ui_seam::ui().open_url(url);
}

QStringList HelpCommands::log_folder_candidates() const {
    QStringList out{paths::LOG_DIR()};
    // Both an unset function and an empty result are accepted; the list then holds just the
    // per-user folder.
    const QString program = program_dir ? program_dir() : QString();
    if (!program.isEmpty()) {
        const QDir dir(program);
        out << dir.filePath(QStringLiteral("logs")) << dir.filePath(QStringLiteral("app/logs"));
    }
    return out;
}

void HelpCommands::action_help_open_logs_folder() {
    QString found;
    for (const QString& candidate : log_folder_candidates()) {
        // The first existing folder wins, even if it is empty or a later candidate also exists.
        if (QFileInfo(candidate).isDir()) {
            found = candidate;
            break;
        }
    }
    if (found.isEmpty()) {
        // This dialog is modal, so the message box below appears only after the user has closed
        // the help page.
        show_help_topic(QStringLiteral("open_logs"));
        ui_seam::ui().information(_window, QStringLiteral("Open Logs Folder"),
                                   QStringLiteral("No logs folder was found yet.\n\nIf you recently started Morel, "
                                                  "logs may not exist until an event is logged."));
        return;
    }
    if (!ui_seam::ui().open_url(QUrl::fromLocalFile(found)))
        ui_seam::ui().warning(_window, QStringLiteral("Open Logs Folder"),
                               QStringLiteral("Could not open:\n") + found);
}

// This key and those of the commands below are not in TOPICS, so they end in the "Help topic not
// found" box.
void HelpCommands::action_help_quickstart() {
    show_help_topic(QStringLiteral("quickstart"));
}
void HelpCommands::action_help_shortcuts() {
    show_help_topic(QStringLiteral("shortcuts"));
}
void HelpCommands::action_help_user_manual() {
    show_help_topic(QStringLiteral("manual"));
}
void HelpCommands::action_help_troubleshoot() {
    show_help_topic(QStringLiteral("troubleshoot"));
}
void HelpCommands::action_help_about() {
    show_help_topic(QStringLiteral("about"));
}
void HelpCommands::action_help_batch_resize() {
    show_help_topic(QStringLiteral("batch_resize"));
}

bool HelpCommands::eventFilter(QObject* watched, QEvent* event) {
    // The window may refuse to close: look once the close has been handled.
    if (watched == _window && event->type() == QEvent::Close) {
        // The filter sees the event before the window does, so visibility cannot be judged yet. A
        // zero timer defers the check to the next pass of the event loop. With this object as
        // context the call is dropped if the object dies first, and _window is tested again
        // because it may be gone by then.
        QTimer::singleShot(0, this, [this] {
            if (_window && !_window->isVisible()) _feature_ref_win.reset();
        });
    }
    // The event is passed on, so the window still handles its own close.
    return QObject::eventFilter(watched, event);
}
