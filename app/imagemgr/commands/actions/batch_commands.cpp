/*
 * Runs the resize, compress, resize-and-compress and convert commands through one shared path,
 * driven by a table of their texts, dialogs and refreshes. run_batch_command takes the selection,
 * lets the command's dialog produce a plan and gives the plan's operation to the host's batch
 * runner. The operation works on a worker with its own copies of the paths and options; its
 * outcome, or the cause of a failed run, comes back as a value. land then handles it on the
 * interface thread: refresh first, status text next, a box last. The landing refers to the host,
 * which must still exist when it runs.
 */
#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/actions/batch_commands.h"
#include "app/imagemgr/commands/actions/command_host.h"

#include "app/imagemgr/commands/actions/viewer_access.h"
#include "app/imagemgr/commands/dialogs/dialog_compress.h"
#include "app/imagemgr/commands/dialogs/dialog_convert.h"
#include "app/imagemgr/commands/dialogs/dialog_resize.h"
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace imagemgr::actions {

namespace {

// One refresh step: its error ends that step only.
template <class F>
void step(F&& f) {
    // Only standard exceptions stop here; anything else travels on to the guard around the
    // landing.
    try {
        f();
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("Refreshing the views"));
    }
}

// What a batch operation hands back from its worker: its outcome, or the
// cause of a failure of the whole run.
using BatchResult = platform::Result<ops::BatchOutcome>;

// Lets no exception out, as run_batch demands of its work: both kinds of failure become an Error
// that land can report later on the interface thread.
BatchResult run_operation(const std::function<ops::BatchOutcome(const ops::BatchControl&)>& operation,
                          const ops::BatchControl& control) {
    // The operation counts its files' failures itself; what it throws (the
    // libraries' errors, std::bad_alloc) fails the run and becomes its value
    // here, on the worker.
    try {
        return operation(control);
    } catch (const std::exception& e) {
        return platform::Error({}, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return platform::Error({}, QStringLiteral("unknown error"));
    }
}

void refresh_folder_or_feed(CommandHost& w, bool reroot_tree) {
    step([&] {
        // The page the user is on decides: a command started from the feed
        // or the search leaves that page where it was.
        const std::optional<QString> open = w.open_folder();
        // Both tests are needed, since a folder may still be open while another page is in front.
        // The tree is rerooted only on this branch; elsewhere reroot_tree has no effect.
        if (w.folder_page_shown() && open && !open->isEmpty()) {
            w.refresh_current_folder_view();
            if (reroot_tree) w.reroot_folder_tree();
        } else {
            w.stage_feed_rebuild();
        }
    });
}

void reload_viewer_page(CommandHost& w) {
    step([&] {
        // Doesn't ask whether the shown image was in the batch: any image on the viewer page is
        // read again.
        if (w.viewer_page_shown() && w.photo_viewer()) viewer_reload_current(*w.photo_viewer());
    });
}

// Reloads only when the viewer's current image belongs to the selection. Unlike reload_viewer_page
// it works even while another page is in front, so the viewer doesn't come back with the old
// pixels.
void reload_viewer_image(CommandHost& w, const QStringList& selection) {
    step([&] {
        PhotoViewer* viewer = w.photo_viewer();
        if (!viewer) return;
        const QStringList paths = viewer_paths(*viewer);
        const int index = viewer_index(*viewer);
        // The index must fit the list before it is used: with three paths, -1 and 3 both end here.
        if (paths.isEmpty() || index < 0 || index >= paths.size()) return;
        const QString shown = paths[index];
        for (const QString& p : selection)
            if (platform::same_path(p, shown)) {
                // One reload is enough, even if the selection names the same file twice.
                viewer_reload_current(*viewer);
                return;
            }
    });
}

// One box: the failures, with the renamed outputs after them, or the renamed
// outputs alone; none when neither.
void show_failures_or_renamed(CommandHost& w, const QString& title, const ops::BatchOutcome& result) {
    // The two are tested apart because the count and the list are separate values, and either
    // alone is reason to show the box.
    if (result.fail > 0 || !result.errors.isEmpty()) {
        ui_seam::CustomBox box = failure_box(title, result.fail, result.errors);
        if (!result.renamed.isEmpty())
            box.details += QStringLiteral("\n\nGiven a numbered name (the name was taken):\n") +
                           renamed_lines(result.renamed).join(QLatin1Char('\n'));
        ui_seam::ui().custom_box(w.command_window(), box);
    } else if (!result.renamed.isEmpty()) {
        ui_seam::ui().custom_box(w.command_window(), renamed_box(result.renamed));
    }
}

// What a command does with its batch's value, on the interface thread.
void land(CommandHost& w, const BatchCommandKind& kind, const QString& lead, const QStringList& selection,
          const BatchResult& made) {
    // A failed run has no outcome to count, so it is reported by its cause alone and no view is
    // refreshed.
    if (!made) {
        report_command_failure(w.command_window(), kind.command, made.error().cause());
        return;
    }
    const ops::BatchOutcome& result = made.value();
    // Filled by position, so the order must follow BatchReport. The two empty places are the
    // errors and the output folders, which the next step fills for the commands that name them.
    BatchReport report{lead, result.ok, result.fail, result.cancelled, {}, {}, kind.backup_note,
                       int(result.renamed.size())};
    if (kind.names_errors_and_folders) {
        report.errors = result.errors;
        report.output_folders = result.output_folders;
    }
    const QString message = completion_text(report);
    if (kind.refresh.folder_or_feed) refresh_folder_or_feed(w, kind.refresh.reroot_tree);
    if (kind.refresh.viewer_page) reload_viewer_page(w);
    if (kind.refresh.viewer_image) reload_viewer_image(w, selection);
    // After the refresh, so that it is the text the command ends with.
    w._set_status_text(message);
    show_failures_or_renamed(w, kind.failure_title, result);
}

// ---- the table's option steps: each member's dialog and its operation ----

// The options `dialog` gives, or none when it was cancelled or gave none.
template <class Dialog>
auto chosen_settings(CommandHost& w, Dialog& dialog) -> decltype(dialog.result_settings()) {
    // The return type is that of result_settings, which therefore has to be a std::optional for
    // the empty return to compile.
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.result_settings();
}

// The plan that runs `operation(selection, options, &control)` on the worker.
template <class Options, class Operation>
BatchPlan plan_of(QString working, QString lead, const QStringList& selection, Options options, Operation operation) {
    // Selection and options are held by value: the plan runs after the dialog and the function
    // that asked have gone. The control is passed on as a pointer that is good only during the
    // call.
    return BatchPlan{std::move(working), std::move(lead),
                     [selection, options = std::move(options), operation](const ops::BatchControl& control) {
                         return operation(selection, options, &control);
                     }};
}

// For three paths and "Resizing " this gives "Resizing 3 image(s)". The ellipsis is left to the
// callers because Convert puts the target format before it.
QString working_on(const QString& verb, const QStringList& selection) {
    return verb + QString::number(selection.size()) + QStringLiteral(" image(s)");
}

std::optional<BatchPlan> ask_resize(CommandHost& w, const QStringList& selection) {
    ResizeDialog dialog(w.command_window());
    const auto settings = chosen_settings(w, dialog);
    // No settings means no plan, and the command then ends before it has touched the status text
    // or started a worker. The other ask functions keep to the same rule.
    if (!settings) return std::nullopt;
    return plan_of(working_on(QStringLiteral("Resizing "), selection) + QStringLiteral("…"),
                   QStringLiteral("Resize complete. OK: "), selection, *settings, &ops::resize_images_to_subfolder);
}

std::optional<BatchPlan> ask_compress(CommandHost& w, const QStringList& selection) {
    CompressDialog dialog(w.command_window(), selection);
    const auto settings = chosen_settings(w, dialog);
    if (!settings) return std::nullopt;
    return plan_of(working_on(QStringLiteral("Compressing "), selection) + QStringLiteral("…"),
                   QStringLiteral("Compress complete. OK: "), selection, *settings, &ops::compress_images);
}

std::optional<BatchPlan> ask_resize_compress(CommandHost& w, const QStringList& selection) {
    ResizeCompressDialog dialog(w.command_window(), selection);
    const auto settings = chosen_settings(w, dialog);
    if (!settings) return std::nullopt;
    return plan_of(working_on(QStringLiteral("Resize & Compress: processing "), selection) + QStringLiteral("…"),
                   QStringLiteral("Resize & Compress complete. OK: "), selection, *settings,
                   &ops::resize_compress_images);
}

std::optional<BatchPlan> ask_convert(CommandHost& w, const QStringList& selection) {
    ConvertDialog dialog(w.command_window());
    // Asks the dialog directly instead of through chosen_settings, because this one answers with
    // result_format. An accepted dialog may still hold no format, hence the second test.
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    const auto chosen = dialog.result_format();
    if (!chosen) return std::nullopt;
    // Taken once, so that the working text and the completion text name the format alike.
    const QString label = image_io::label_of(*chosen);
    return plan_of(working_on(QStringLiteral("Converting "), selection) + QStringLiteral(" to ") + label +
                       QStringLiteral("…"),
                   QStringLiteral("Convert to ") + label + QStringLiteral(" complete. OK: "), selection, *chosen,
                   [](const QStringList& paths, image_io::Format format, const ops::BatchControl* control) {
                       return ops::convert_images(paths, format, control);
                   });
}

}  // namespace

// Parts that are zero or empty are left out. A resize with three done and one failed reads "Resize
// complete. OK: 3 | Failed: 1 | Output: in-place (backup: .morel_originals/)".
QString completion_text(const BatchReport& r) {
    QString text = r.lead + QString::number(r.ok);
    if (r.fail != 0) text += QStringLiteral(" | Failed: ") + QString::number(r.fail);
    if (r.cancelled != 0) text += QStringLiteral(" | Cancelled: ") + QString::number(r.cancelled);
    // The status line has room for one cause; the failure box lists the others.
    if (!r.errors.isEmpty()) text += QStringLiteral(" | Error: ") + r.errors.first().text();
    // A single folder is spelled out, while three become "3 subfolder(s)".
    if (!r.output_folders.isEmpty())
        text += QStringLiteral(" | Output: ") + (r.output_folders.size() == 1
                                                     ? r.output_folders.first()
                                                     : QString::number(r.output_folders.size()) +
                                                           QStringLiteral(" subfolder(s)"));
    if (r.renamed != 0) text += QStringLiteral(" | Renamed: ") + QString::number(r.renamed);
    // The note brings its own " | " and is joined as it stands; an empty one adds nothing.
    return text + r.backup_note;
}

QStringList renamed_lines(const QList<std::pair<QString, QString>>& renamed) {
    QStringList lines;
    // The source keeps its full path so that it can be found; of the output only the new name
    // matters.
    for (const auto& [source, output] : renamed)
        lines << QDir::toNativeSeparators(source) + QStringLiteral("  \u2192  ") + QFileInfo(output).fileName();
    return lines;
}

ui_seam::CustomBox renamed_box(const QList<std::pair<QString, QString>>& renamed) {
    ui_seam::CustomBox box;
    box.icon = QMessageBox::Information;
    box.title = QStringLiteral("Some outputs were given new names");
    box.text = QString::number(renamed.size()) +
               QStringLiteral(" output(s) got a numbered name: an earlier image of the selection had taken the name.\n\n") +
               renamed_lines(renamed).join(QLatin1Char('\n'));
    box.buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole}};
    box.default_index = 0;
    return box;
}

ui_seam::CustomBox failure_box(const QString& title, int failed, const QList<platform::Error>& errors) {
    ui_seam::CustomBox box;
    box.icon = QMessageBox::Warning;
    box.title = title;
    // The count the status line gives: files failed without a cause of their
    // own (missing, or of a type the command leaves alone) count too.
    const qsizetype unnamed = std::max<qsizetype>(0, failed - errors.size());
    // With 5 failed and 3 errors the headline says 5 and 2 are unnamed. With 3 failed and 4 errors
    // it says 4, and the unnamed count is held at 0 instead of going negative.
    box.text = QStringLiteral("Failed: ") + QString::number(std::max<qsizetype>(failed, errors.size()));
    // Stands in as the first visible text when there are no errors at all, and closes the details
    // otherwise.
    const QString unnamed_line =
        unnamed == 0 ? QString()
                     : QString::number(unnamed) +
                           QStringLiteral(" file(s) left alone: missing, or of a type this command does not handle");
    // The first cause at once, the others one click away.
    box.informative = errors.isEmpty() ? unnamed_line : errors.first().text();
    QStringList lines;
    for (qsizetype i = 0; i < errors.size() && i < kFailuresListed; ++i) lines << errors[i].text();
    // Counts what the loop left off: seven errors beyond kFailuresListed end the list with "… and
    // 7 more".
    if (errors.size() > kFailuresListed)
        lines << QStringLiteral("… and ") + QString::number(errors.size() - kFailuresListed) + QStringLiteral(" more");
    // Added outside the cap, so a long error list can't push it out.
    if (unnamed != 0) lines << unnamed_line;
    box.details = lines.join(QLatin1Char('\n'));
    box.buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole}};
    box.default_index = 0;
    return box;
}

// The rows are built on the first call and live until the program ends, so callers may keep the
// reference. Their fields are given by position and must follow the order in BatchCommandKind;
// refreshes not named in a row stay at their defaults.
const BatchCommandKind& batch_command_kind(BatchCommand command) {
    static const BatchCommandKind resize{QStringLiteral("Resize Selected"),
                                         QStringLiteral("No images selected to resize."),
                                         ask_resize,
                                         false,
                                         QStringLiteral(" | Output: in-place (backup: .morel_originals/)"),
                                         {.viewer_page = true},
                                         QStringLiteral("Some images could not be resized")};
    // The true here makes the status line name the first error and the output folders, so this row
    // carries no backup note.
    static const BatchCommandKind compress{QStringLiteral("Compress Images"),
                                           QStringLiteral("No images selected to compress."),
                                           ask_compress,
                                           true,
                                           {},
                                           {.folder_or_feed = true},
                                           QStringLiteral("Some images could not be compressed")};
    // The viewer is reloaded only if it shows one of the selected images, while the folder page or
    // the feed is refreshed in either case.
    static const BatchCommandKind resize_compress{QStringLiteral("Resize & Compress"),
                                                  QStringLiteral("No images selected."),
                                                  ask_resize_compress,
                                                  false,
                                                  QStringLiteral(" | Originals backed up to .morel_orig_compress/"),
                                                  {.folder_or_feed = true, .viewer_image = true},
                                                  QStringLiteral("Some images could not be resized and compressed")};
    // The one command that asks for the tree to be rerooted, which happens if the folder page is
    // in front when the batch lands.
    static const BatchCommandKind convert{QStringLiteral("Convert Format"),
                                          QStringLiteral("No images selected to convert."),
                                          ask_convert,
                                          true,
                                          {},
                                          {.folder_or_feed = true, .reroot_tree = true},
                                          QStringLiteral("Some images could not be converted")};
    // Without a default label, compilers that check enum switches can point out a command that was
    // added and not handled here.
    switch (command) {
        case BatchCommand::Resize:
            return resize;
        case BatchCommand::Compress:
            return compress;
        case BatchCommand::ResizeCompress:
            return resize_compress;
        case BatchCommand::Convert:
            return convert;
    }
    // Reached only by a value outside the enumerators; the function still has to return a
    // reference to something that lives on.
    return resize;
}

void run_batch_command(CommandHost& w, const BatchCommandKind& kind) {
    QWidget* window = w.command_window();
    // This guard covers the selection, the dialog and the start of the batch. A runner may return
    // before the work is done, and then what follows is outside it.
    run_guarded(window, kind.command, [&] {
        const QStringList selection = w.get_selected_image_paths();
        if (selection.isEmpty()) {
            w._set_status_text(kind.no_selection);
            return;
        }
        // The dialog runs before anything has changed, so backing out leaves the previous status
        // text in place.
        std::optional<BatchPlan> plan = kind.ask(w, selection);
        if (!plan) return;
        // Set before the runner is called: one that runs the job at once lands inside that call,
        // and its completion text would otherwise be overwritten by the working text.
        w._set_status_text(plan->working);
        // Only the operation is moved out of the plan, so its working text and lead stay readable
        // in whichever order the arguments are evaluated. The landing copies the kind, the lead
        // and the selection, as this frame may be gone when it runs.
        run_batch(
            w.hooks().run_batch, window, plan->working,
            [operation = std::move(plan->operation)](const ops::BatchControl& control) {
                return run_operation(operation, control);
            },
            // Guarded as the command itself is: the refresh and the reports
            // run after the command's own frame has returned.
            [&w, window, kind, lead = plan->lead, selection](const BatchResult& made) {
                run_guarded(window, kind.command, [&] { land(w, kind, lead, selection, made); });
            });
    });
}

// These methods do no more than choose a row. A new command needs an enumerator, a row with its
// case, an ask function and a method here.
void BatchCommands::resize_selected() { run_batch_command(_host, batch_command_kind(BatchCommand::Resize)); }
void BatchCommands::compress_selected() { run_batch_command(_host, batch_command_kind(BatchCommand::Compress)); }
void BatchCommands::resize_compress_selected() {
    run_batch_command(_host, batch_command_kind(BatchCommand::ResizeCompress));
}
void BatchCommands::convert_selected() { run_batch_command(_host, batch_command_kind(BatchCommand::Convert)); }

}  // namespace imagemgr::actions
