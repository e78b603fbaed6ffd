#include "tools/rename_and_resize_from_slates.h"
#include "app/core/image_exts.h"
#include "app/core/jobs.h"

#include "app/platform/error.h"
#include "app/platform/path_identity.h"
#include "tools/argparse.h"
#include "image/image_encode.h"
#include "app/core/memory_budget.h"
#include "app/core/ordered_jobs.h"
#include "tools/script_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <vector>

using script_support::ScriptError;

namespace rename_and_resize_from_slates {

namespace {

std::atomic<bool> g_shrink_on_load{true};

void out(const QString& line) { script_support::print_line(line); }

enum class Count { Slates, NoLot, Skipped };

// One entry of a walk, in list order: either a line to print as it is, or an
// image to write followed by its line.
struct Step {
    bool write = false;
    QString line;
    Count count = Count::Skipped;
    QString src;
    QString out_name;
};

struct Counters {
    int slates = 0;
    int ok = 0;
    int skipped = 0;
    int no_lot = 0;
};

struct OutputSettings {
    bool resize = false;
    int max_side = 0;
    bool prevent_upscale = true;
    int jpeg_quality = 92;
    bool skip_existing = true;
};

QString skip_existing_line(const QString& name) { return QStringLiteral("SKIP existing -> ") + name; }

// Decides whether an output is skipped as existing: what is on disk now, or
// an output that an earlier file of this run will have written by then.
class ExistingOutputs {
public:
    ExistingOutputs(QString out_dir, bool skip) : _out_dir(std::move(out_dir)), _skip(skip) {}
    bool skip(const QString& name) {
        const QString path = _out_dir + QLatin1Char('/') + name;
        const QString key = platform::path_key(path);
        if (!_skip) return false;
        if (_planned.contains(key) || QFileInfo::exists(path)) return true;
        _planned.insert(key);
        return false;
    }

private:
    QString _out_dir;
    bool _skip;
    QSet<QString> _planned;
};

// Drops the holds on outputs replaced on a few threads of their own: freeing
// an old output's blocks inside its rename would hold up the list-order
// renames by about a millisecond each.
class ReplacedOutputs {
public:
    explicit ReplacedOutputs(int threads) : _releasers(QStringLiteral("replaced outputs"), threads) {}
    ~ReplacedOutputs() { finish(); }

    void drop(platform::FileHold hold) {
        if (!hold.held()) return;
        auto held = std::make_shared<platform::FileHold>(std::move(hold));
        _releasers.threads()->start([held] { *held = platform::FileHold(); });
    }

    // Returns once every hold dropped so far is released.
    void finish() { _releasers.wait(); }

private:
    jobs::Pool _releasers;
};

// Runs the planned steps: images are decoded, scaled and encoded on worker
// threads into hidden temporary files; this thread prints the lines and moves
// each output into place strictly in list order.
Counters run_steps(const std::vector<Step>& steps, const QString& out_dir, const OutputSettings& settings) {
    Counters counters;
    std::vector<size_t> jobs;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].write) jobs.push_back(i);

    // A scaled picture holds only its strips and its small result, so twice
    // as many run as there are cores: a core is never idle while a worker
    // waits on its files, and the last pictures of a run share every core
    // instead of leaving some without work.
    const bool full_size = !settings.resize || settings.max_side <= 0;
    const int per_core = image_io::worker_count(full_size);
    const int workers = std::min<int>(full_size ? per_core : 2 * per_core, std::max<int>(1, int(jobs.size())));
    const bool shrink = g_shrink_on_load.load();
    std::vector<std::unique_ptr<platform::PendingFile>> temps(jobs.size());
    // Progressive JPEGs hold their whole picture's coefficients while they
    // decode; they wait for each other to stay within the machine's batch budget.
    jobs::MemoryBudget progressive(jobs::batch_budget_bytes());

    jobs::OrderedJobs runner(int(jobs.size()), workers, 2 * workers, [&](int j) -> QString {
        const Step& step = steps[jobs[size_t(j)]];
        try {
            const platform::Status done = image_io::attempt(step.src, [&] {
                const auto hold = progressive.take(image_io::progressive_jpeg_bytes(step.src));
                const QByteArray bytes = image_io::output_jpeg(step.src, settings.resize, settings.max_side,
                                                               settings.prevent_upscale, shrink, settings.jpeg_quality);
                temps[size_t(j)] = script_support::write_temp(out_dir + QLatin1Char('/') + step.out_name, bytes);
            });
            return done.text();
        } catch (const ScriptError& e) {  // the temporary could not be written
            return e.text();
        } catch (const std::bad_alloc&) {
            return platform::Error(step.src, QStringLiteral("out of memory")).text();
        } catch (const std::exception& e) {
            return platform::Error(step.src, QString::fromUtf8(e.what())).text();
        }
    }, vips_thread_shutdown);

    // Outputs are placed as their results come in; the folder is flushed once
    // for all placed so far, and their lines printed, whenever the next
    // result is not ready yet (and at the end or a failure), so a line never
    // shows before its file is safely on disk.
    QStringList lines;
    bool placed = false;
    const auto release = [&] {
        if (placed) script_support::flush_folder(out_dir);
        placed = false;
        for (const QString& line : std::as_const(lines)) out(line);
        lines.clear();
    };
    // Only a run that may replace outputs has old ones to let go of.
    ReplacedOutputs replaced(settings.skip_existing ? 1 : 4);
    int next_job = 0;
    try {
        for (const Step& step : steps) {
            if (!step.write) {
                lines << step.line;
                if (step.count == Count::Slates) ++counters.slates;
                else if (step.count == Count::NoLot) ++counters.no_lot;
                else ++counters.skipped;
                continue;
            }
            const int j = next_job++;
            if (!runner.ready(j)) release();
            const QString error = runner.take(j);
            if (!error.isEmpty()) throw ScriptError(error);
            const auto temp = std::exchange(temps[size_t(j)], nullptr);
            platform::FileHold old = settings.skip_existing ? platform::FileHold() : platform::FileHold(temp->target());
            if (script_support::place(*temp, settings.skip_existing)) {
                replaced.drop(std::move(old));
                placed = true;
                lines << step.line;
                ++counters.ok;
            } else {
                lines << skip_existing_line(step.out_name);
                ++counters.skipped;
            }
        }
        release();
        replaced.finish();
    } catch (const std::exception&) {
        // A file that failed, an output or line that could not be written
        // (ScriptError) or memory: what was placed stays, with its lines;
        // unfinished outputs are dropped with their temporaries.
        release();
        runner.stop();
        throw;
    }
    return counters;
}

Counters slate_walk(const QStringList& files, const QString& out_dir, const OutputSettings& settings) {
    script_support::make_dirs(out_dir);
    ExistingOutputs existing(out_dir, settings.skip_existing);
    std::vector<Step> steps;
    QString current_lot;
    bool in_lot = false;
    int item_index = 0;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        Step step;
        const auto match = LOT_PATTERN().match(name);
        if (match.hasMatch()) {
            current_lot = match.captured(1);
            in_lot = true;
            item_index = 0;
            step.line = QStringLiteral("SLATE ") + name + QStringLiteral(" -> lot ") + current_lot;
            step.count = Count::Slates;
        } else if (!in_lot) {
            step.line = QStringLiteral("SKIP  ") + name + QStringLiteral(" (no active lot)");
            step.count = Count::NoLot;
        } else {
            // The index advances before the existence test, so a skipped item keeps its number.
            ++item_index;
            const QString out_name = current_lot + QLatin1Char('_') + QString::number(item_index) + QStringLiteral(".jpg");
            if (existing.skip(out_name)) {
                step.line = skip_existing_line(out_name);
                step.count = Count::Skipped;
            } else {
                step.write = true;
                step.src = path;
                step.out_name = out_name;
                step.line = QStringLiteral("ITEM  ") + name + QStringLiteral(" -> ") + out_name;
            }
        }
        steps.push_back(step);
    }
    return run_steps(steps, out_dir, settings);
}

QString slate_summary(const QString& title, const Counters& c) {
    return title + QStringLiteral(" Slates=%1  OK=%2  Skipped=%3  NoLotSkipped=%4").arg(c.slates).arg(c.ok).arg(c.skipped).arg(c.no_lot);
}

}  // namespace

namespace detail {
void set_shrink_on_load(bool on) { g_shrink_on_load = on; }
}  // namespace detail

const QRegularExpression& LOT_PATTERN() {
    static const QRegularExpression re(QStringLiteral("-(\\d{2,6})(?:\\s*\\(\\d+\\))?\\.(jpg|jpeg|png)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QStringList& VALID_EXTS() {
    return image_exts::SCRIPT_INPUT();
}

QStringList iter_input_files(const QString& input_dir) {
    const QFileInfo info(input_dir);
    if (!info.isDir())
        throw ScriptError(QStringLiteral("Not a directory: '") + script_support::shown(input_dir) + QLatin1Char('\''));
    QDir dir(input_dir);
    if (!dir.isReadable())
        throw ScriptError(QStringLiteral("Permission denied: '") + script_support::shown(input_dir) + QLatin1Char('\''));
    script_support::refuse_undecodable_names(input_dir, false, VALID_EXTS());
    QStringList files;
    // Folders are listed too, for the links among them.
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& e : entries) {
        // A FIFO, a device or a link to a folder named like an image is
        // listed so that it fails by name instead of disappearing from the run.
        if (e.isDir() && !e.isSymLink()) continue;
        if (!image_exts::is_image_name(e.fileName(), VALID_EXTS())) continue;
        files << script_support::join(input_dir, e.fileName());
    }
    script_support::sort_by_lower_name(files);
    return files;
}

void process_resize_only(const QStringList& files, const QString& out_dir, int max_side, int jpeg_quality,
                         bool skip_existing, bool prevent_upscale) {
    script_support::make_dirs(out_dir);
    ExistingOutputs existing(out_dir, skip_existing);
    std::vector<Step> steps;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        const QString out_name = platform::file_stem(name) + QStringLiteral(".jpg");
        Step step;
        if (existing.skip(out_name)) {
            step.line = skip_existing_line(out_name);
            step.count = Count::Skipped;
        } else {
            step.write = true;
            step.src = path;
            step.out_name = out_name;
            step.line = QStringLiteral("OK   ") + name + QStringLiteral(" -> ") + out_name;
        }
        steps.push_back(step);
    }
    const Counters c = run_steps(steps, out_dir, {true, max_side, prevent_upscale, jpeg_quality, skip_existing});
    out(QString());
    out(QStringLiteral("Resize-only done. OK=%1  Skipped=%2").arg(c.ok).arg(c.skipped));
}

void process_rename_only_from_slates(const QStringList& files, const QString& out_dir, int jpeg_quality,
                                     bool skip_existing) {
    const Counters c = slate_walk(files, out_dir, {false, 0, true, jpeg_quality, skip_existing});
    out(QString());
    out(slate_summary(QStringLiteral("Rename-only done."), c));
}

void process_rename_resize_from_slates(const QStringList& files, const QString& out_dir, int max_side,
                                       int jpeg_quality, bool skip_existing, bool prevent_upscale) {
    const Counters c = slate_walk(files, out_dir, {true, max_side, prevent_upscale, jpeg_quality, skip_existing});
    out(QString());
    out(slate_summary(QStringLiteral("Rename+Resize done."), c));
}

argparse::Parser make_parser(const QString& prog) {
    argparse::Parser parser(prog);
    parser.add_option(QStringLiteral("--workdir"), argparse::Kind::Path, {}, true,
                      QStringLiteral("Working folder containing input/ etc."));
    parser.add_option(QStringLiteral("--mode"), argparse::Kind::Text, QStringLiteral("rename_resize"), false, {},
                      {QStringLiteral("rename_resize"), QStringLiteral("resize_only"), QStringLiteral("rename_only")});
    parser.add_option(QStringLiteral("--max_side"), argparse::Kind::Integer, 1600);
    parser.add_option(QStringLiteral("--jpg_quality"), argparse::Kind::Integer, 92);
    parser.set_range(QStringLiteral("--jpg_quality"), image_io::JPEG_QUALITY_MIN, image_io::JPEG_QUALITY_MAX);
    parser.add_flag_pair(QStringLiteral("--skip_existing"), QStringLiteral("--no_skip_existing"), QStringLiteral("skip_existing"), true,
                         QStringLiteral("Skip writing outputs that already exist (default)."),
                         QStringLiteral("Overwrite outputs even if they already exist."));
    parser.add_flag_pair(QStringLiteral("--allow_upscale"), QStringLiteral("--prevent_upscale"), QStringLiteral("allow_upscale"), false,
                         QStringLiteral("Allow upscaling smaller images to max_side."),
                         QStringLiteral("Prevent upscaling (default)."));
    return parser;
}

int main(const QStringList& argv) {
    return script_support::run(argv, [&]() -> int {
        const argparse::Parser parser = make_parser(script_support::prog_name(argv));
        const argparse::Result parsed = parser.parse(argv.mid(1));
        if (!parsed.run) return parsed.exit_status;
        const argparse::Values& args = parsed.values;

        const QString mode = args.text(QStringLiteral("mode"));
        const QString workdir = args.text(QStringLiteral("workdir"));
        const QString in_dir = script_support::join(workdir, QStringLiteral("input"));
        const QString out_dir = script_support::join(
            workdir, mode == QLatin1String("resize_only")   ? QStringLiteral("resized")
                     : mode == QLatin1String("rename_only") ? QStringLiteral("renamed_only")
                                                            : QStringLiteral("renamed_resized"));
        if (!QFileInfo::exists(in_dir))
            throw ScriptError(QStringLiteral("Missing input folder: ") + script_support::resolved_absolute(in_dir));

        const QStringList files = iter_input_files(in_dir);
        // A shoot of JPEGs needs none of the library's plugin modules.
        image_io::load_modules_unless_builtin(files);
        out(QStringLiteral("Mode=") + mode + QStringLiteral(" | Found ") + QString::number(files.size()) +
            QStringLiteral(" file(s) in ") + script_support::shown(in_dir));

        const int max_side = args.integer(QStringLiteral("max_side"));
        const int quality = args.integer(QStringLiteral("jpg_quality"));
        const bool skip = args.flag(QStringLiteral("skip_existing"));
        const bool prevent_upscale = !args.flag(QStringLiteral("allow_upscale"));
        if (mode == QLatin1String("resize_only"))
            process_resize_only(files, out_dir, max_side, quality, skip, prevent_upscale);
        else if (mode == QLatin1String("rename_only"))
            process_rename_only_from_slates(files, out_dir, quality, skip);
        else
            process_rename_resize_from_slates(files, out_dir, max_side, quality, skip, prevent_upscale);

        out(QString());
        out(QStringLiteral("Done."));
        return 0;
    }, /*defer_modules=*/true);
}

QStringList open_twin_folders(const QString& workdir, const QString& out_name, const QString& label,
                              QString* out_dir) {
    const QString in_dir = script_support::join(workdir, QStringLiteral("input"));
    *out_dir = script_support::join(workdir, out_name);
    script_support::make_dirs(*out_dir);
    if (!QFileInfo::exists(in_dir))
        throw script_support::ScriptError(QStringLiteral("Missing input folder: ") +
                                          script_support::resolved_absolute(in_dir));
    const QStringList files = iter_input_files(in_dir);
    script_support::print_line(label + QStringLiteral(" | Found ") + QString::number(files.size()) +
                                QStringLiteral(" file(s) in ") + script_support::shown(in_dir));
    return files;
}

}  // namespace rename_and_resize_from_slates
