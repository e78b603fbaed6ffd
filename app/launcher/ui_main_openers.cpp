// MainWindow: the child-process launchers, the tool dialog openers and the
// help, legal and web openers.
#include "app/launcher/ui_main.h"

#include "app/core/failure_text.h"
#include "app/ui/dialog_bulk_rename.h"
#include "app/launcher/dialog_dir_printer.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "app/core/paths.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"
#include "app/platform/process_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

constexpr qsizetype MAX_OUTPUT_CHARS = 2000;
// Enough bytes for MAX_OUTPUT_CHARS characters of UTF-8.
constexpr qsizetype MAX_OUTPUT_BYTES = 4 * MAX_OUTPUT_CHARS;
// The property holding the file that the image manager's output goes to.
constexpr const char* OUTPUT_FILE = "morel_output_file";

// A new, empty file in the program's temporary folder for a child's output;
// empty when none can be made (the child then writes nowhere).
QString new_output_file() {
    QTemporaryFile file(QDir(paths::TEMP_DIR()).filePath(QStringLiteral("image_manager_XXXXXX.out")));
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    return file.fileName();
}

// The first `limit` bytes of `path`, and the file removed.
QByteArray take_output(const QString& path, qsizetype limit) {
    if (path.isEmpty()) return QByteArray();
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.read(limit);
    file.remove();
    return bytes;
}

// The first `count` characters (code points, not UTF-16 units) of `text`.
QString first_chars(const QString& text, qsizetype count) {
    qsizetype units = 0;
    qsizetype seen = 0;
    while (units < text.size() && seen < count) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate()) ? 2 : 1;
        ++seen;
    }
    return text.left(units);
}

QString error_kind(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

}  // namespace

// ---- child processes ----

QString MainWindow::_get_exe_path() const {
    return QCoreApplication::applicationFilePath();
}

QProcess* MainWindow::_start_child(QPointer<QProcess>& slot, const QString& title, const QString& running_text,
                                   const QString& launch_value, bool watch) {
    if (slot && slot->state() != QProcess::NotRunning) {
        ui_seam::ui().information(this, title, running_text);
        return nullptr;
    }
    auto* proc = new QProcess(this);
    slot = proc;
    // The child must be able to outlive the launcher (closing the window
    // leaves it running), so none of its channels is a pipe to the launcher.
    proc->setStandardInputFile(QProcess::nullDevice());
    if (watch) {
        // Its output goes to a file; only the start of it is ever shown.
        const QString output = new_output_file();
        proc->setProperty(OUTPUT_FILE, output);
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        connect(proc, &QProcess::finished, this, &MainWindow::_on_image_manager_finished);
    } else {
        // Nobody reads it: the child writes straight to the launcher's own output.
        proc->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // A finished (or unstartable) child goes away with its buffers.
    connect(proc, &QProcess::finished, proc, &QObject::deleteLater);
    connect(proc, &QProcess::errorOccurred, proc, [proc](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        take_output(proc->property(OUTPUT_FILE).toString(), 0);
        proc->deleteLater();
    });
    // One argument of a list; the child inherits folder and environment.
    proc->start(_get_exe_path(), {launch_value});
    return proc;
}

void MainWindow::_release_children() {
    for (QPointer<QProcess>* slot : {&_image_manager_proc, &_visual_editor_proc}) {
        QProcess* proc = slot->data();
        *slot = nullptr;
        if (!proc) continue;
        // No handler of this window may run for it any more.
        proc->disconnect();
        if (proc->state() == QProcess::NotRunning) continue;  // goes with the window
        // Destroying a QProcess kills its child; the user's image manager or
        // editor runs on as an independent program, so its process object is
        // let go of and deliberately never destroyed.
        proc->setParent(nullptr);
    }
}

void MainWindow::open_image_manager() {
    _start_child(_image_manager_proc, QStringLiteral("Image Manager"), QStringLiteral("Image Manager is already open."),
                 QStringLiteral("--launch=image_manager"), true);
}

void MainWindow::_on_image_manager_finished(int exit_code, QProcess::ExitStatus status) {
    // Killed or crashed: the code is the signal's number, not an exit code.
    const bool signalled = status == QProcess::CrashExit;
    if (exit_code != 0 || signalled) {
        const QByteArray raw =
            _image_manager_proc ? take_output(_image_manager_proc->property(OUTPUT_FILE).toString(), MAX_OUTPUT_BYTES)
                                : QByteArray();
        // The message first; a stack trace in the output goes to the log only.
        const failure_text::CrashOutput output = failure_text::split_trace(QString::fromUtf8(raw));
        if (!output.trace.isEmpty())
            qCWarning(lc_ui_main).noquote() << "Image Manager exited with code" << exit_code << "\n" << output.trace;
        QString shown = first_chars(output.message, MAX_OUTPUT_CHARS);
        if (shown.isEmpty())
            shown = output.trace.isEmpty() ? QStringLiteral("No output captured.")
                                           : QStringLiteral("No message captured; the stack trace is in the log.");
        const QString ending = signalled ? QStringLiteral("Image Manager was ended by the signal ") +
                                               platform::signal_text(exit_code)
                                         : QStringLiteral("Image Manager exited with code ") + QString::number(exit_code);
        ui_seam::ui().critical(this, QStringLiteral("Image Manager Error"), ending + QStringLiteral(".\n\n") + shown);
    } else if (_image_manager_proc) {
        take_output(_image_manager_proc->property(OUTPUT_FILE).toString(), 0);
    }
    _image_manager_proc = nullptr;
}

void MainWindow::open_visual_editor() {
    _start_child(_visual_editor_proc, QStringLiteral("Visual Editor"), QStringLiteral("Visual Editor is already open."),
                 QStringLiteral("--launch=visual_editor"), false);
}

// ---- tool dialogs ----

void MainWindow::open_dir_printer() {
    try {
        DirectoryPrinterDialog dlg(this, project_root);
        dlg.exec();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        ui_seam::ui().critical(this, QStringLiteral("Directory Printer Error"),
                                message + QStringLiteral("\n\nRaised while opening the Directory Printer "
                                                         "(MainWindow::open_dir_printer).\n") +
                                    error_kind(e) + QStringLiteral(": ") + message);
    }
}

void MainWindow::open_advanced_rename() {
    AdvancedRenameDialog dlg(this, project_root);
    dlg.exec();
}

void MainWindow::open_lot_renamer() {
    LotRenamerDialog dlg(this, project_root);
    dlg.exec();
}

// ---- help, legal and web pages ----

void MainWindow::open_help_about_morel() {
    show_help_topic(QStringLiteral("about_morel"));
}
void MainWindow::open_help_about_photo_program() {
    show_help_topic(QStringLiteral("about_history_organizer"));
}
void MainWindow::open_help_about_picture_program() {
    show_help_topic(QStringLiteral("about_history_manager"));
}
void MainWindow::open_help_about_drawing_program() {
    show_help_topic(QStringLiteral("about_history_drawing"));
}
void MainWindow::open_help_getting_started() {
    show_help_topic(QStringLiteral("getting_started"));
}
void MainWindow::open_help_projects() {
    show_help_topic(QStringLiteral("projects_explained"));
}
void MainWindow::open_help_advanced_tools() {
    show_help_topic(QStringLiteral("advanced_tools"));
}
void MainWindow::open_help_index() {
    show_help_topic(QStringLiteral("help_index"));
}
void MainWindow::open_legal_about() {
    show_help_topic(QStringLiteral("about"));
}
void MainWindow::open_legal_license() {
    show_help_topic(QStringLiteral("license"));
}
void MainWindow::open_legal_terms() {
    show_help_topic(QStringLiteral("terms"));
}
void MainWindow::open_legal_release_notes() {
    show_help_topic(QStringLiteral("release_notes"));
}

void MainWindow::open_check_updates() {
    _open_web_page(QStringLiteral("/download"));
}

void MainWindow::open_suggest_feature() {
    _open_web_page(QStringLiteral("/suggest"));
}

void MainWindow::_open_web_page(const QString& path) {
    const QUrl url(QString::fromUtf8(version::WEBSITE_URL) + path);
    // Only web addresses reach the browser, whatever the build setting holds.
    if (ui_seam::is_web_url(url)) ui_seam::ui().open_url(url);
}
