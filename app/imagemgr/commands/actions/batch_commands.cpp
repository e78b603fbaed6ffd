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
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

#include <algorithm>
#include <memory>
#include <exception>

namespace imagemgr::actions {

namespace {

// One refresh step: its error ends that step only.
template <class F>
void step(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("Refreshing the views"));
    }
}

// Runs `work` through the window's batch runner; `then` (what the command
// does with the result) runs on the interface thread after it, guarded as
// the command itself is.
void run_then(CommandHost& w, const QString& command, const QString& working, const BatchWork& work,
              std::function<void()> then) {
    QWidget* window = w.command_window();
    w.hooks().run_batch(window, working, work, [window, command, then = std::move(then)](std::exception_ptr failure) {
        run_guarded(window, command, [&] {
            if (failure) std::rethrow_exception(failure);
            then();
        });
    });
}

void refresh_folder_or_feed(CommandHost& w, bool reroot_tree) {
    step([&] {
        // The page the user is on decides: a command started from the feed
        // or the search leaves that page where it was.
        RightStackPanel* panel = w.content_stack();
        const bool folder_page =
            panel && panel->stack && panel->stack->currentIndex() == RightStackPanel::VIEW_FOLDER;
        const std::optional<QString> open = w.open_folder();
        if (folder_page && open && !open->isEmpty()) {
            w.refresh_current_folder_view();
            if (reroot_tree) w.reroot_folder_tree();
        } else {
            w.stage_feed_rebuild();
        }
    });
}

void reload_viewer_page(CommandHost& w) {
    step([&] {
        if (w.viewer_page_shown() && w.photo_viewer()) viewer_reload_current(*w.photo_viewer());
    });
}

void reload_viewer_image(CommandHost& w, const QStringList& selection) {
    step([&] {
        PhotoViewer* viewer = w.photo_viewer();
        if (!viewer) return;
        const QStringList paths = viewer_paths(*viewer);
        const int index = viewer_index(*viewer);
        if (paths.isEmpty() || index < 0 || index >= paths.size()) return;
        const QString shown = paths[index];
        for (const QString& p : selection)
            if (platform::same_path(p, shown)) {
                viewer_reload_current(*viewer);
                return;
            }
    });
}

// The shared flow up to the options: the selection, or the no-selection text.
QStringList selection_or_say(CommandHost& w, const QString& no_selection_text) {
    const QStringList selection = w.get_selected_image_paths();
    if (selection.isEmpty()) w._set_status_text(no_selection_text);
    return selection;
}

QString count_text(const QStringList& selection) { return QString::number(selection.size()); }

void show_failures(CommandHost& w, const QString& title, int failed, const QList<platform::Error>& errors) {
    if (failed <= 0 && errors.isEmpty()) return;
    ui_seam::ui().custom_box(w.command_window(), failure_box(title, failed, errors));
}

}  // namespace

QString completion_text(const BatchReport& r) {
    QString text = r.lead + QString::number(r.ok);
    if (r.fail != 0) text += QStringLiteral(" | Failed: ") + QString::number(r.fail);
    if (r.cancelled != 0) text += QStringLiteral(" | Cancelled: ") + QString::number(r.cancelled);
    if (!r.errors.isEmpty()) text += QStringLiteral(" | Error: ") + r.errors.first().text();
    if (!r.output_folders.isEmpty())
        text += QStringLiteral(" | Output: ") + (r.output_folders.size() == 1
                                                     ? r.output_folders.first()
                                                     : QString::number(r.output_folders.size()) +
                                                           QStringLiteral(" subfolder(s)"));
    if (r.renamed != 0) text += QStringLiteral(" | Renamed: ") + QString::number(r.renamed);
    return text + r.backup_note;
}

QStringList renamed_lines(const QList<std::pair<QString, QString>>& renamed) {
    QStringList lines;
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
    box.text = QStringLiteral("Failed: ") + QString::number(std::max<qsizetype>(failed, errors.size()));
    const QString unnamed_line =
        unnamed == 0 ? QString()
                     : QString::number(unnamed) +
                           QStringLiteral(" file(s) left alone: missing, or of a type this command does not handle");
    // The first cause at once, the others one click away.
    box.informative = errors.isEmpty() ? unnamed_line : errors.first().text();
    QStringList lines;
    for (qsizetype i = 0; i < errors.size() && i < kFailuresListed; ++i) lines << errors[i].text();
    if (errors.size() > kFailuresListed)
        lines << QStringLiteral("… and ") + QString::number(errors.size() - kFailuresListed) + QStringLiteral(" more");
    if (unnamed != 0) lines << unnamed_line;
    box.details = lines.join(QLatin1Char('\n'));
    box.buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole}};
    box.default_index = 0;
    return box;
}

void BatchCommands::resize_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Resize Selected"), [this] { _resize(); });
}
void BatchCommands::compress_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Compress Images"), [this] { _compress(); });
}
void BatchCommands::resize_compress_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Resize & Compress"), [this] { _resize_compress(); });
}
void BatchCommands::convert_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Convert Format"), [this] { _convert(); });
}

void BatchCommands::_resize() {
    CommandHost& w = _host;
    const QStringList selection = selection_or_say(w, QStringLiteral("No images selected to resize."));
    if (selection.isEmpty()) return;
    ResizeDialog dialog(w.command_window());
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return;
    const auto settings = dialog.result_settings();
    if (!settings) return;
    const QString working = QStringLiteral("Resizing ") + count_text(selection) + QStringLiteral(" image(s)…");
    w._set_status_text(working);
    const auto made = std::make_shared<ops::BatchOutcome>();
    run_then(
        w, QStringLiteral("Resize Selected"), working,
        [made, selection, settings = *settings](const ops::BatchControl& control) {
            *made = ops::resize_images_to_subfolder(selection, settings, &control);
        },
        [&w, made] {
            const ops::BatchOutcome& result = *made;
            const QString message = completion_text({QStringLiteral("Resize complete. OK: "), result.ok, result.fail,
                                                     result.cancelled, {}, {},
                                                     QStringLiteral(" | Output: in-place (backup: .morel_originals/)"), 0});
            reload_viewer_page(w);
            w._set_status_text(message);
            show_failures(w, QStringLiteral("Some images could not be resized"), result.fail, result.errors);
        });
}

void BatchCommands::_compress() {
    CommandHost& w = _host;
    const QStringList selection = selection_or_say(w, QStringLiteral("No images selected to compress."));
    if (selection.isEmpty()) return;
    CompressDialog dialog(w.command_window(), selection);
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return;
    const auto settings = dialog.result_settings();
    if (!settings) return;
    const QString working = QStringLiteral("Compressing ") + count_text(selection) + QStringLiteral(" image(s)…");
    w._set_status_text(working);
    const auto made = std::make_shared<ops::BatchOutcome>();
    run_then(
        w, QStringLiteral("Compress Images"), working,
        [made, selection, settings = *settings](const ops::BatchControl& control) {
            *made = ops::compress_images(selection, settings, &control);
        },
        [&w, made] {
            const ops::BatchOutcome& result = *made;
            const QString message = completion_text({QStringLiteral("Compress complete. OK: "), result.ok, result.fail,
                                                     result.cancelled, result.errors, result.output_folders, {}, 0});
            refresh_folder_or_feed(w, false);
            w._set_status_text(message);
            show_failures(w, QStringLiteral("Some images could not be compressed"), result.fail, result.errors);
        });
}

void BatchCommands::_resize_compress() {
    CommandHost& w = _host;
    const QStringList selection = selection_or_say(w, QStringLiteral("No images selected."));
    if (selection.isEmpty()) return;
    ResizeCompressDialog dialog(w.command_window(), selection);
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return;
    const auto settings = dialog.result_settings();
    if (!settings) return;
    const QString working =
        QStringLiteral("Resize & Compress: processing ") + count_text(selection) + QStringLiteral(" image(s)…");
    w._set_status_text(working);
    const auto made = std::make_shared<ops::BatchOutcome>();
    run_then(
        w, QStringLiteral("Resize & Compress"), working,
        [made, selection, settings = *settings](const ops::BatchControl& control) {
            *made = ops::resize_compress_images(selection, settings, &control);
        },
        [&w, made, selection] {
            const ops::BatchOutcome& result = *made;
            const QString message = completion_text({QStringLiteral("Resize & Compress complete. OK: "), result.ok,
                                                     result.fail, result.cancelled, {}, {},
                                                     QStringLiteral(" | Originals backed up to .morel_orig_compress/"), 0});
            refresh_folder_or_feed(w, false);
            reload_viewer_image(w, selection);
            w._set_status_text(message);
            show_failures(w, QStringLiteral("Some images could not be resized and compressed"), result.fail,
                          result.errors);
        });
}

void BatchCommands::_convert() {
    CommandHost& w = _host;
    const QStringList selection = selection_or_say(w, QStringLiteral("No images selected to convert."));
    if (selection.isEmpty()) return;
    ConvertDialog dialog(w.command_window());
    if (w.hooks().exec_dialog(dialog) != QDialog::Accepted) return;
    const auto chosen = dialog.result_format();
    if (!chosen) return;
    const QString label = image_io::label_of(*chosen);
    const QString working = QStringLiteral("Converting ") + count_text(selection) + QStringLiteral(" image(s) to ") +
                            label + QStringLiteral("…");
    w._set_status_text(working);
    const auto made = std::make_shared<ops::BatchOutcome>();
    run_then(
        w, QStringLiteral("Convert Format"), working,
        [made, selection, format = *chosen](const ops::BatchControl& control) {
            *made = ops::convert_images(selection, format, &control);
        },
        [&w, made, format = label] {
            const ops::BatchOutcome& result = *made;
            const QString message =
                completion_text({QStringLiteral("Convert to ") + format + QStringLiteral(" complete. OK: "), result.ok,
                                 result.fail, result.cancelled, result.errors, result.output_folders, {},
                                 int(result.renamed.size())});
            refresh_folder_or_feed(w, true);
            w._set_status_text(message);
            // One box: the failures, with the renamed outputs after them, or the renamed outputs alone.
            if (result.fail > 0 || !result.errors.isEmpty()) {
                ui_seam::CustomBox box =
                    failure_box(QStringLiteral("Some images could not be converted"), result.fail, result.errors);
                if (!result.renamed.isEmpty())
                    box.details += QStringLiteral("\n\nGiven a numbered name (the name was taken):\n") +
                                   renamed_lines(result.renamed).join(QLatin1Char('\n'));
                ui_seam::ui().custom_box(w.command_window(), box);
            } else if (!result.renamed.isEmpty()) {
                ui_seam::ui().custom_box(w.command_window(), renamed_box(result.renamed));
            }
        });
}

}  // namespace imagemgr::actions
