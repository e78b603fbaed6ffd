/*
 * Runs a project's image steps by starting one external script per step and recording how the run
 * went. run_steps() looks each step up in the script table, builds its arguments and hands both to
 * _run_bat(), which reports failure by throwing. The outcome goes to three places: the status
 * callback, a text log opened anew for each run, and the "run" object in the saved project state,
 * from which get_error_list() later reads a failure. Stopping has two levels: the stop flag is
 * read between steps, while a kill request also reaches the running script.
 */
#include "app/core/pipeline.h"
#include "app/platform/file_names.h"

#include "app/platform/safe_files.h"
#include "app/platform/step_scripts.h"
#include "app/core/bat_runner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

#ifdef Q_OS_WIN
const QString LINE_END = QStringLiteral("\r\n");
#else
const QString LINE_END = QStringLiteral("\n");
#endif

QString message_of(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The text travels as UTF-8 inside the exception and message_of() decodes it the same way, so
// non-ASCII paths survive the trip.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Absolute, with links resolved where the path exists.
QString resolved_path(const QString& path) {
    return platform::canonical_or_clean(path);
}

QString strip_trailing_space(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

}  // namespace

// The keys are the step names that run_steps() accepts; any other name fails the run.
const std::vector<std::pair<QString, QString>>& Pipeline::STEP_BATS() {
    static const std::vector<std::pair<QString, QString>> table = [] {
        const QString ext = platform::step_script_extension();
        return std::vector<std::pair<QString, QString>>{
            {QStringLiteral("rename_only"), QStringLiteral("RUN_RENAME_ONLY") + ext},
            {QStringLiteral("resize_only"), QStringLiteral("RUN_RESIZE_ONLY") + ext},
            {QStringLiteral("rename_resize"), QStringLiteral("RUN_RENAME_RESIZE") + ext},
            {QStringLiteral("crop"), QStringLiteral("RUN_CROP") + ext},
        };
    }();
    return table;
}

// A letter following anything that is not a letter is made upper case, the others lower case:
// "rename_resize" gives "Rename Resize", and "step2a" would give "Step2A".
QString Pipeline::step_label(const QString& step) {
    QString label = step;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool in_word = false;
    for (QChar& c : label) {
        if (c.isLetter()) {
            c = in_word ? c.toLower() : c.toUpper();
            in_word = true;
        } else {
            in_word = false;
        }
    }
    return label;
}

// Reads the leading ASCII digits and ignores what follows: "1200px" gives 1200 and "12.5" gives
// 12. Text without leading digits, such as "" or "-5", and numbers too large for an int, such as
// "9999999999", give 1600. "0" is accepted as 0.
int Pipeline::parse_max_side(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype n = 0;
    while (n < trimmed.size() && trimmed.at(n) >= QLatin1Char('0') && trimmed.at(n) <= QLatin1Char('9')) ++n;
    bool ok = false;
    const int value = trimmed.left(n).toInt(&ok);
    return ok ? value : 1600;
}

// The state is loaded from _folders, not from the parameter, which has been moved from by then.
// This needs _folders to be declared before _state in the class, as members are initialised in
// declaration order.
Pipeline::Pipeline(utils_paths::ProjectFolders folders, int max_side, int crop_pad, QString bats_dir)
    : _folders(std::move(folders)),
      _max_side(max_side),
      _crop_pad(crop_pad),
      _state(project_state::load_state(_folders.state)),
      _bats_override(std::move(bats_dir)) {}

Pipeline::Pipeline(utils_paths::ProjectFolders folders, const QString& max_side, int crop_pad, QString bats_dir)
    : Pipeline(std::move(folders), parse_max_side(max_side), crop_pad, std::move(bats_dir)) {}

// Runs the steps in the given order and ends at the first one that fails or is stopped; later
// steps are not tried. An empty list touches neither the log nor the saved state.
void Pipeline::run_steps(const QStringList& steps, const ProgressCallback& progress_cb,
                         const StatusCallback& status_cb, const StopFlag& stop_flag, bool skip_existing) {
    if (steps.isEmpty()) {
        status_cb(QStringLiteral("No steps selected."));
        return;
    }
    // This lies outside the try block below: if the log folder cannot be made, the exception
    // reaches the caller and the saved run state stays as it was.
    _start_log();
    const int total = static_cast<int>(steps.size());
    _set_run_meta(QStringLiteral("running"), QStringLiteral("starting"), QString());

    const QString failed_status = QStringLiteral("Failed (see Error Queue).");
    const auto record_stop = [&](const QString& step) {
        const QString why = QStringLiteral("Stopped by user.");
        _set_run_meta(QStringLiteral("stopped"), step, why);
        _log(why);
        status_cb(QStringLiteral("Stopped."));
    };
    int idx = 0;
    for (const QString& step : steps) {
        ++idx;
        if (stop_flag()) {
            record_stop(step);
            return;
        }
        const auto& table = STEP_BATS();
        const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == step; });
        // Names are checked only when their turn comes, so the steps before an unknown one have
        // already run.
        if (entry == table.end()) {
            const QString why = QStringLiteral("Unknown step: ") + step;
            _set_run_meta(QStringLiteral("failed"), step, why);
            _log(why);
            status_cb(failed_status);
            return;
        }
        const QString label = step_label(step);
        const QString counter = QString::number(idx) + QLatin1Char('/') + QString::number(total);
        status_cb(QStringLiteral("Step ") + counter + QStringLiteral(": ") + label);
        // Progress is reported as a step begins, counting from 1. With two steps the callback gets
        // 2 of 2 before the second script has started.
        progress_cb(idx, total, label, QString());
        _log(QStringLiteral("--- Step ") + counter + QStringLiteral(": ") + label + QStringLiteral(" ---"));

        QString error;
        try {
            _run_bat(entry->second, _folders.root, _extra_args_for_step(step, skip_existing));
            continue;
        } catch (const std::exception& e) {
            error = message_of(e);
        }
        // A step killed on request (the window closing) was stopped, not failed:
        // its output is only the progress it had made.
        if (_kill_was_requested()) {
            record_stop(step);
            return;
        }
        _set_run_meta(QStringLiteral("failed"), step, error);
        _log(QStringLiteral("ERROR: ") + error);
        status_cb(failed_status);
        return;
    }
    // Reached only when every step took the continue above.
    _set_run_meta(QStringLiteral("ok"), QStringLiteral("done"), QString());
    _log(QStringLiteral("Run completed successfully."));
    status_cb(QStringLiteral("Done."));
}

void Pipeline::run_full(const QStringList& file_list, const ProgressCallback& progress_cb,
                        const StatusCallback& status_cb, const StopFlag& stop_flag, bool only_failed) {
    Q_UNUSED(file_list);
    Q_UNUSED(only_failed);
    run_steps({QStringLiteral("rename_resize"), QStringLiteral("crop")}, progress_cb, status_cb, stop_flag, true);
}

// Works from the state loaded by the constructor or set by the latest run, so a failure saved
// earlier is still listed. There is at most one entry, and a stopped run gives none.
QList<Pipeline::ErrorEntry> Pipeline::get_error_list() const {
    const auto run = _state.find("run");
    if (run == _state.end() || !run->is_object()) return {};
    const auto text_of = [&](const char* key) {
        const auto it = run->find(key);
        return it == run->end() ? QString() : json_text::to_qstring(*it);
    };
    if (text_of("status") != QLatin1String("failed")) return {};
    return {ErrorEntry{QStringLiteral("Batch Run"), text_of("stage"), text_of("error")}};
}

// Only sets the flag. _run_bat() passes a hook that reads it while the script runs, and
// run_steps() reads it again to tell a kill from a failure.
void Pipeline::kill_running_step() {
    _kill_requested.store(true);
}

// Either source is enough; the external flag is optional and may be null.
bool Pipeline::_kill_was_requested() const {
    return _kill_requested.load() || (_external_kill && _external_kill->load());
}

void Pipeline::_start_log() {
    if (const platform::Status made = platform::make_dirs(_folders.logs); !made) fail(made.text());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // The stamp is exact to the second, and _log() appends, so two runs begun in the same second
    // share one file.
    _log_file = QDir(_folders.logs).filePath(QStringLiteral("run_") + stamp + QStringLiteral(".txt"));
    _log(QStringLiteral("=== Morel Image Tool Run ==="));
    _log(QStringLiteral("Workdir: ") + platform::escaped_controls(_folders.root));
    _log(QString());
}

// Does nothing until _start_log() has set the file name. The file is opened and closed for each
// call, so no handle stays open while a script runs.
void Pipeline::_log(const QString& text) {
    if (_log_file.isEmpty()) return;
    QString line = strip_trailing_space(text);
    // Pairs must be folded before single carriage returns, or each "\r\n" would turn into two line
    // breaks. Only then are the breaks widened to LINE_END, so no carriage return is doubled.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (LINE_END != QLatin1String("\n")) line.replace(QLatin1Char('\n'), LINE_END);
    line += LINE_END;
    // A line that cannot be written is lost; the run goes on.
    QFile file(_log_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(line.toUtf8());
}

// Replaces the whole "run" object, dropping any earlier error, but leaves the other keys of the
// state alone. It saves at once, so the file follows each change of status.
void Pipeline::_set_run_meta(const QString& status, const QString& stage, const QString& error) {
    Json run = Json::object();
    run["status"] = status.toStdString();
    run["stage"] = stage.toStdString();
    run["error"] = error.toStdString();
    _state["run"] = std::move(run);
    project_state::save_state(_folders.state, _state);
}

QString Pipeline::_bats_dir() const {
    if (!_bats_override.isEmpty()) return _bats_override;
    // The real location of the executable, never the program path as typed
    // or the current folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("engine/bats"));
}

QString Pipeline::_run_bat(const QString& bat_filename, const QString& workdir, const QStringList& extra_args) {
    const QString bat_path = resolved_path(QDir(_bats_dir()).filePath(bat_filename));
    if (!QFileInfo::exists(bat_path)) fail(QStringLiteral("Missing BAT file: ") + bat_path);
    if (workdir.isEmpty()) fail(QStringLiteral("Missing workdir: "));
    const QString root = resolved_path(workdir);
    if (!QFileInfo::exists(root)) fail(QStringLiteral("Missing workdir: ") + root);

    bat_runner::StepHooks hooks;
    // The project path may hold a line break or an escape; the log keeps one line per entry.
    hooks.starting = [this](const QString& command_line) {
        _log(QStringLiteral("> Running: ") + platform::escaped_controls(command_line));
    };
    hooks.should_kill = [this] { return _kill_was_requested(); };
    const bat_runner::StepRun run = bat_runner::run_step_script(bat_path, root, extra_args, hooks);
    const QString& output = run.output;
    // Logged before the exit code is looked at, so the output of a failed script is kept too.
    if (!output.isEmpty()) _log(output);
    _log(QString());

    // The script's own output becomes the error text shown for the run. Only a silent script gets
    // the made-up message, its file name followed by, say, " failed (3)".
    if (run.exit_code != 0) {
        if (!output.isEmpty()) fail(output);
        fail(bat_filename + QStringLiteral(" failed (") + QString::number(run.exit_code) + QLatin1Char(')'));
    }
    return output;
}

// The choice on existing files is always passed explicitly. With a pad of 10 and skipping on, crop
// gets "--skip_existing --pad 10"; rename_only gets the first argument alone.
QStringList Pipeline::_extra_args_for_step(const QString& step, bool skip_existing) const {
    QStringList args{skip_existing ? QStringLiteral("--skip_existing") : QStringLiteral("--no_skip_existing")};
    if (step == QLatin1String("rename_resize") || step == QLatin1String("resize_only")) {
        args << QStringLiteral("--max_side") << QString::number(_max_side) << QStringLiteral("--prevent_upscale");
    } else if (step == QLatin1String("crop")) {
        args << QStringLiteral("--pad") << QString::number(_crop_pad);
    }
    return args;
}
