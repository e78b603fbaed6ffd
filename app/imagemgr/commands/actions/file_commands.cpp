/*
 * Deletes, renames, rotates, pastes, moves and copies the selected files, then brings the viewer,
 * folder view, feed and status line up to date. The public commands wrap private methods in the
 * command guard. Paste and the folder commands first plan a list of transfers on the interface
 * thread, hand it to run_transfers, and finish in a callback that tallies the outcomes and reports
 * them. Items, failure slots and outcomes share one index, so they must keep the same length and
 * order. Rotations run as background jobs in _turns, which the destructor waits for.
 */
#include "app/imagemgr/commands/actions/file_commands.h"

#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/actions/command_host.h"
#include "app/imagemgr/viewer/turn_file.h"
#include "app/imagemgr/commands/actions/viewer_access.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/thumbnail_reload.h"
#include "app/platform/console.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_moves.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <exception>

namespace imagemgr::actions {

namespace {

using Failures = QList<std::pair<QString, QString>>;

// What a run of transfers hands back: one outcome per item (none for an item
// that never started), and the cause of a failure of the whole run, if any.
struct Transfers {
    std::vector<platform::TransferOutcome> outcomes;
    std::optional<QString> failure;
};
using Transferred = std::function<void(const std::vector<platform::TransferOutcome>& outcomes,
                                       const std::optional<QString>& failure)>;

// The file layer may throw (std::bad_alloc, its own errors): the run's
// failure becomes its value, whatever it is.
Transfers transfer_run(const std::vector<platform::FileTransfer>& items, bool moving,
                       const platform::TransferControl& watch) {
    Transfers out;
    try {
        out.outcomes = platform::transfer_files(items, moving, watch);
    } catch (const std::exception& e) {
        out.failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        out.failure = QStringLiteral("unknown error");
    }
    // Callers index the outcomes by item, so the length has to match even after a throw. With 3
    // items and an exception, the vector grows from 0 to 3 entries without an outcome.
    out.outcomes.resize(items.size());  // a run that never started moved nothing
    return out;
}

// Moves or copies the planned files as one run on the batch worker, with
// one "N of M files done" progress and Cancel, then hands the outcomes (one
// per item) to `then` on the interface thread; a run of moves within one
// volume is renames only and runs here at once.
void run_transfers(CommandHost& w, const QString& text, const std::vector<platform::FileTransfer>& items,
                   bool moving, const Transferred& then) {
    // When planning rejected every source, the callback still runs, so the user gets the counts
    // and the list of failures.
    if (items.empty()) return then({}, std::nullopt);
    // Starting from `moving` rules out the short path for copies. The target's folder is tested
    // because the target itself may not exist yet. One file from another volume sends the whole
    // list to the worker.
    bool renames_only = moving;
    for (const platform::FileTransfer& item : items)
        renames_only = renames_only && platform::same_volume(item.from, QFileInfo(item.to).path());
    if (renames_only) {
        const Transfers out = transfer_run(items, true, {});
        return then(out.outcomes, out.failure);
    }
    // The lambdas hold copies of the items and of `then`, since the batch may outlast this call
    // and the caller's locals.
    run_batch(
        w.hooks().run_batch, w.command_window(), text,
        [items, moving](const ops::BatchControl& control) {
            platform::TransferControl watch;
            watch.progress = control.progress;
            watch.cancel = control.cancel;
            return transfer_run(items, moving, watch);
        },
        [then](const Transfers& out) { then(out.outcomes, out.failure); });
}

QString run_text(bool moving, size_t count) {
    return (moving ? QStringLiteral("Moving ") : QStringLiteral("Copying ")) + QString::number(count) +
           QStringLiteral(" file(s)");
}

// QDir::filePath returns an absolute name unchanged, ignoring the folder; the callers here pass
// file names without separators.
QString join_path(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }


}  // namespace

// Two lines per failure: the path, then the indented reason. An empty list gives an empty string.
QString failure_details(const Failures& failed) {
    QStringList lines;
    for (const auto& [source, reason] : failed) lines << source + QStringLiteral("\n  ") + reason;
    return lines.join(QLatin1Char('\n'));
}

// What a group transfer did, in the sources' order: `done` counts the items
// that went through, each failure goes to its slot in `failed` (worded by
// `cause_of`), a failure of the whole group names `dest`. Returns the
// sources that left their folder (when `moving`).
static QStringList tally_transfers(const std::vector<platform::FileTransfer>& items, const std::vector<qsizetype>& failure_slot,
                                   bool moving, const QString& dest, const std::vector<platform::TransferOutcome>& outcomes,
                                   const std::optional<QString>& failure, int& done, Failures& failed,
                                   const std::function<QString(const platform::FileTransfer&, const QString&)>& cause_of) {
    QStringList moved_away;
    // A failure of the run as a whole leaves no outcome to read, so it becomes one entry for the
    // destination and no source is reported as moved.
    if (failure) {
        failed.append({dest, *failure});
        return moved_away;
    }
    try {
        // Walks backwards so that an insertion doesn't shift the slots still to be used. Say A is
        // missing, B fails, C is skipped and D fails: planning leaves [A, C], with slot 1 for B
        // and 2 for D. Inserting D and then B gives [A, B, C, D]; going forwards would give [A, B,
        // D, C].
        for (size_t i = items.size(); i-- > 0;) {
            const platform::TransferOutcome& r = outcomes[i];
            // Such an item counts neither as done nor as failed. If a run of 5 is cancelled after
            // 3 good transfers, the report says 3 done and 0 failed.
            if (!r) continue;  // never started
            if (r->ok()) {
                ++done;
                // Prepending undoes the backward walk, so the result is in source order.
                if (moving) moved_away.prepend(items[i].from);
            } else {
                failed.insert(failure_slot[i], {items[i].from, cause_of(items[i], r->error().cause())});
            }
        }
    } catch (const std::exception& e) {
        failed.append({dest, QString::fromLocal8Bit(e.what())});
    }
    return moved_away;
}

FileCommands::FileCommands(CommandHost& host) : _host(host) {}

// Every turn asked for is made, even when the window closes before it began;
// its file is written whole or not at all.
FileCommands::~FileCommands() { _turns.wait(); }

// ---- the guarded commands ----

void FileCommands::delete_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Delete Selected"), [this] { _delete_selected(); });
}
void FileCommands::rename_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Rename Selected"), [this] { _rename_selected(); });
}
void FileCommands::rotate_path_via_viewer(const QString& path, image_io::Turn turn) {
    run_guarded(_host.command_window(), QStringLiteral("Rotate"), [&] { _rotate(path, turn); });
}
void FileCommands::cut() {
    run_guarded(_host.command_window(), QStringLiteral("Cut"), [this] { _record(QStringLiteral("cut")); });
}
void FileCommands::copy() {
    run_guarded(_host.command_window(), QStringLiteral("Copy"), [this] { _record(QStringLiteral("copy")); });
}
void FileCommands::paste() {
    run_guarded(_host.command_window(), QStringLiteral("Paste"), [this] { _paste(); });
}
void FileCommands::move_to_folder() {
    run_guarded(_host.command_window(), QStringLiteral("Move to Folder"), [this] { _move_or_copy(true); });
}
void FileCommands::copy_to_folder() {
    run_guarded(_host.command_window(), QStringLiteral("Copy to Folder"), [this] { _move_or_copy(false); });
}

// ---- delete ----

void FileCommands::_delete_selected() {
    CommandHost& w = _host;
    QWidget* parent = w.command_window();
    const QStringList selection = w.get_selected_image_paths();
    if (selection.isEmpty()) return;
    // Taken from the first selected path before anything is deleted; it later tells the folder
    // view which folder to show.
    const QString folder = QFileInfo(selection.first()).path();
    const qsizetype count = selection.size();
    const QString question = QStringLiteral("Delete ") + QString::number(count) + QStringLiteral(" selected file") +
                             (count == 1 ? QString() : QStringLiteral("s")) +
                             QStringLiteral("?\n\nThis cannot be undone.");
    // No is the default button, so confirming the box without choosing deletes nothing.
    if (ui_seam::ui().question(parent, QStringLiteral("Delete Files"), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) != QMessageBox::Yes)
        return;
    int deleted = 0;
    Failures failed;
    QStringList gone;
    for (const QString& entry : selection) {
        // A file that has already vanished is neither a deletion nor a failure, but it joins
        // `gone` so that the views drop it too.
        if (!platform::exists_or_link(entry)) {
            gone.append(entry);
            continue;
        }
        if (const platform::Status removed = platform::remove_file(entry)) {
            ++deleted;
            gone.append(entry);
        } else {
            failed.append({entry, removed.error().cause()});
        }
    }
    // Comes before the branches below, so the window hears of the removed files whether the viewer
    // or the library is showing.
    w._paths_changed(gone);
    const QString warning = QStringLiteral("Deleted: ") + QString::number(deleted) + QStringLiteral("\nFailed: ") +
                            QString::number(failed.size()) + QStringLiteral("\n\nDetails:\n") + failure_details(failed);
    // Called after the views are updated, so the box appears over their new state.
    auto warn = [&] {
        if (!failed.isEmpty())
            ui_seam::ui().warning(parent, QStringLiteral("Some files could not be deleted"), warning);
    };
    if (w.viewer_page_shown() && w.photo_viewer()) {
        try {
            // Files that could not be removed stay in the viewer's list.
            QSet<QString> kept;
            for (const auto& f : failed) kept.insert(f.first);
            // This set hides the outer list of the same name. It holds the selection minus the
            // failures, in a form quick to search while filtering the viewer's list.
            QSet<QString> gone;
            for (const QString& p : selection)
                if (!kept.contains(p)) gone.insert(p);
            PhotoViewer& viewer = *w.photo_viewer();
            const QStringList old_list = viewer_paths(viewer);
            const int old_index = viewer_index(viewer);
            QStringList list;
            for (const QString& p : old_list)
                if (!gone.contains(p)) list << p;
            // The index is clamped to the shorter list. Deleting the last of 5 images while it is
            // shown leaves 4, and min(4, 3) selects the new last one. Deleting the second keeps
            // index 1, which is now the image that followed it. An emptied list leaves the viewer
            // instead.
            if (!list.isEmpty())
                viewer_open_images(viewer, list, std::min(old_index, int(list.size()) - 1));
            else
                w._on_viewer_back_requested();
            warn();
            // A successful viewer update ends the command without refreshing the folder view or
            // feed. An exception is logged and falls through to that refresh.
            return;
        } catch (const std::exception&) {
            log_handled_error(QStringLiteral("updating the viewer after a delete"));
        }
    }
    // No open folder means the feed is in use. Its rebuild has its own catch, so an error there
    // stops neither the refresh nor the warning.
    const std::optional<QString> open = w.open_folder();
    if (!open || open->isEmpty()) {
        try {
            w.stage_feed_rebuild();
        } catch (const std::exception&) {
            log_handled_error(QStringLiteral("rebuilding the feed after a delete"));
        }
        w.refresh_current_folder_view();
    } else {
        if (!folder.isEmpty()) w.set_open_folder(folder);
        w.refresh_current_folder_view();
    }
    warn();
}

// ---- rename and rotate ----

void FileCommands::_rename_selected() {
    CommandHost& w = _host;
    QWidget* parent = w.command_window();
    // The folder view renames in place, unless the viewer covers it.
    try {
        FolderViewPanel* folder_view = w.folder_view();
        if (!w.viewer_page_shown() && folder_view && w.folder_page_shown()) {
            folder_view->start_rename_selected();
            // The in-place editor takes over from here, so no dialog is shown. If starting it
            // throws, the error is logged and the dialog below serves instead.
            return;
        }
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("renaming in the folder view"));
    }
    const QStringList selection = w.get_selected_image_paths();
    if (selection.size() != 1) {
        ui_seam::ui().information(parent, QStringLiteral("Rename"), QStringLiteral("Select exactly one file to rename."));
        return;
    }
    const QString source = selection.first();
    const QString old_name = QFileInfo(source).fileName();
    bool ok = false;
    const QString entered =
        ui_seam::ui().get_text(parent, QStringLiteral("Rename"), QStringLiteral("New name:"), old_name, &ok);
    if (!ok) return;
    const QString new_name = entered.trimmed();
    // Compared after trimming, so adding only spaces around the old name ends the command
    // silently, as does an empty entry.
    if (new_name.isEmpty() || new_name == old_name) return;
    // Both separators are refused on any platform, so the target stays in the source's folder.
    if (new_name.contains(QLatin1Char('/')) || new_name.contains(QLatin1Char('\\'))) {
        ui_seam::ui().warning(parent, QStringLiteral("Rename"), QStringLiteral("Name must not include folder separators."));
        return;
    }
    const QString target = join_path(QFileInfo(source).path(), new_name);
    const QString exists_text = QStringLiteral("A file with that name already exists.");
    // Catches an existing name before the attempt. A file that appears between this test and the
    // rename is caught by the no-replace rename, whose error is then worded the same way.
    if (platform::exists_or_link(target)) {
        ui_seam::ui().warning(parent, QStringLiteral("Rename"), exists_text);
        return;
    }
    if (const platform::Status renamed = platform::rename_file_no_replace(source, target); !renamed) {
        const QString& error = renamed.error().cause();
        // The cause arrives as text, not as a number, so it is compared with the system's own text
        // for EEXIST.
        if (error == platform::os_error_text(EEXIST)) ui_seam::ui().warning(parent, QStringLiteral("Rename"), exists_text);
        else ui_seam::ui().warning(parent, QStringLiteral("Rename failed"), error);
        return;
    }
    // The window learns of the new name before the folder view is refreshed; the reveal below
    // waits for the next turn of the event loop, after that refresh has been called.
    w._paths_changed({}, {{source, target}});
    // The viewer's list names the file by its new name from now on.
    if (PhotoViewer* viewer = w.photo_viewer()) viewer->rename_path(source, target);
    w.set_open_folder(QFileInfo(target).path());
    w.refresh_current_folder_view();
    // The window's context ends the shot with it; the host is the window.
    QTimer::singleShot(0, parent, [&w, target] { w._reveal_path_in_folder_view(target); });
}

void FileCommands::_rotate(const QString& path, image_io::Turn turn) {
    CommandHost& w = _host;
    if (path.isEmpty()) return;
    // A path that is gone or isn't a regular file starts no job. The error goes straight to
    // _turned, so it is shown in the same box as a failed turn.
    if (!platform::is_regular_file(path)) {
        const QString cause = platform::exists_or_link(path) ? platform::not_regular_cause(path)
                                                             : QStringLiteral("It no longer exists.");
        _turned(path, platform::Error::worded(path + QStringLiteral("\n\n") + cause, path, cause));
        return;
    }
    // The job gets the path and turn by value and touches no window state. The completion may run
    // after the command's guard has returned, so it enters the guard again.
    jobs::run(
        _turns, w.command_window(), [path, turn](const jobs::Control&) { return turn_file(path, turn); },
        [this, path](const platform::Status& result) {
            run_guarded(_host.command_window(), QStringLiteral("Rotate"), [&] { _turned(path, result); });
        });
}

void FileCommands::_turned(const QString& path, const platform::Status& result) {
    CommandHost& w = _host;
    // After a failed turn the viewer and the tile are left as they are.
    if (!result) {
        ui_seam::ui().warning(w.command_window(), QStringLiteral("Rotate"), result.text());
        return;
    }
    // The viewer shows the file as it now is, unless it holds unsaved edits
    // of it (their save is then refused: the file changed since it was opened).
    if (PhotoViewer* viewer = w.photo_viewer();
        viewer && viewer->get_current_path() == path && !viewer->edit_session.dirty())
        viewer->reload_current();
    // The tile is decoded again on the thumbnail pool, never here.
    try {
        if (imagemgr::ThumbnailReload* reload = w.thumbnail_reload()) reload->_refresh_thumbnail_for_path(path);
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("refreshing the thumbnail of ") + path);
    }
}

// ---- cut, copy, paste ----

void FileCommands::_record(const QString& mode) {
    const QStringList selection = _host.get_selected_image_paths();
    // With nothing selected, an earlier cut or copy stays on the clipboard.
    if (selection.isEmpty()) return;
    clipboard.set(mode, selection);
}

void FileCommands::_paste() {
    CommandHost& w = _host;
    const QString mode = clipboard.mode().value_or(QString());
    const QStringList paths = clipboard.paths();
    if (mode.isEmpty() || paths.isEmpty()) {
        ui_seam::ui().information(w.command_window(), QStringLiteral("Paste"), QStringLiteral("Nothing to paste."));
        return;
    }
    // The open folder receives the files; on the feed the user picks one. Cancelling that choice
    // returns before the clipboard is touched, so the paste can be tried again.
    QString dest = w.open_folder().value_or(QString());
    if (dest.isEmpty()) {
        const auto picked = pick_destination_folder(QStringLiteral("Paste into folder"));
        if (!picked) return;
        dest = *picked;
    }
    // Any other non-empty mode is treated as a copy. The word must match the one that cut()
    // records.
    const bool cut = mode == QLatin1String("cut");
    int done = 0;
    Failures failed;
    // Planned here, in order (a name met twice is an existing target for the
    // second), then moved or copied as one run.
    std::vector<platform::FileTransfer> items;
    std::vector<qsizetype> failure_slot;  // where each item's failure is listed
    // Nothing is transferred while planning, so the disk can't show a clash between two sources.
    // With /a/x.jpg and /b/x.jpg pasted into /d, the first claims /d/x.jpg and the second is
    // listed as "Target exists".
    QSet<QString> claimed;
    for (const QString& source : paths) {
        if (!platform::exists_or_link(source)) {
            failed.append({source, QStringLiteral("Source missing")});
            continue;
        }
        // Pasting a file into the folder it is in meets the file itself as the target, so it ends
        // as a failure and no second name is made up.
        const QString target = join_path(dest, QFileInfo(source).fileName());
        // Never over an existing file: the target is made exclusively.
        if (platform::exists_or_link(target) || claimed.contains(target)) {
            failed.append({source, QStringLiteral("Target exists: ") + target});
            continue;
        }
        claimed.insert(target);
        items.push_back({source, target, platform::TargetMode::NoReplace});
        // The slot is the number of failures listed so far, which is where this item belongs if it
        // fails later. After one missing source, the next planned items get slot 1 until another
        // source is rejected.
        failure_slot.push_back(failed.size());
    }
    // The callback owns copies of the plan, the counts and the failures, because a background run
    // can finish after this method has returned.
    run_transfers(w, run_text(cut, items.size()), items, cut,
                  [this, items, failure_slot, cut, dest, done, failed](
                      const std::vector<platform::TransferOutcome>& outcomes, const std::optional<QString>& failure) mutable {
                      run_guarded(_host.command_window(), QStringLiteral("Paste"), [&] {
                          _pasted(items, failure_slot, cut, dest, done, failed, outcomes, failure);
                      });
                  });
}

// Takes `done` and `failed` by value: tally_transfers adds the run's results to what planning
// found, and the totals below come from these copies.
void FileCommands::_pasted(const std::vector<platform::FileTransfer>& items, const std::vector<qsizetype>& failure_slot,
                           bool cut, const QString& dest, int done, Failures failed,
                           const std::vector<platform::TransferOutcome>& outcomes, const std::optional<QString>& failure) {
    CommandHost& w = _host;
    // Failures keep the order of the sources.
    const QStringList moved_away = tally_transfers(
        items, failure_slot, cut, dest, outcomes, failure, done, failed,
        [](const platform::FileTransfer& item, const QString& cause) {
            // A target that appeared after planning reads the same in the report as one found
            // during planning.
            return cause == platform::os_error_text(EEXIST) ? QStringLiteral("Target exists: ") + item.to : cause;
        });
    // A cut is used up by one paste, even if some files failed; those must be cut again. A copy
    // stays on the clipboard for further pastes.
    if (cut) clipboard.clear();
    // Moved files leave the feed as deleted ones do.
    if (!moved_away.isEmpty()) w._paths_changed(moved_away);
    // Needed for copies as well, since the destination is often the folder being shown.
    w.refresh_current_folder_view();
    w._set_status_text((cut ? QStringLiteral("Paste (moved): ") : QStringLiteral("Paste (copied): ")) +
                       QString::number(done) + QStringLiteral(" | Failed: ") + QString::number(failed.size()) +
                       QStringLiteral(" | Into: ") + dest);
    if (!failed.isEmpty())
        ui_seam::ui().warning(w.command_window(), QStringLiteral("Paste completed with errors"),
                               QStringLiteral("Done: ") + QString::number(done) + QStringLiteral("\nFailed: ") +
                                   QString::number(failed.size()) + QStringLiteral("\n\n") + failure_details(failed));
}

// ---- move and copy to folder ----

std::optional<QString> FileCommands::pick_destination_folder(const QString& title) {
    QString start = _host.open_folder().value_or(QString());
    if (start.isEmpty()) start = QDir::homePath();
    const QString chosen = ui_seam::ui().existing_directory(_host.command_window(), title, start);
    // An empty path is how the chooser reports a cancel; it becomes nullopt so that callers can't
    // mistake it for a folder.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::pair<QString, bool> FileCommands::ask_overwrite(const QString& target, const QString& op_word) {
    ui_seam::CustomBox box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("File Already Exists");
    box.text = QStringLiteral("The destination already has:\n") + QFileInfo(target).fileName();
    box.informative = QStringLiteral("Do you want to overwrite it during this ") + op_word + QLatin1Char('?');
    box.buttons = {{QStringLiteral("Overwrite"), QMessageBox::AcceptRole},
                   {QStringLiteral("Skip"), QMessageBox::DestructiveRole},
                   {QStringLiteral("Cancel"), QMessageBox::RejectRole}};
    box.check_text = QStringLiteral("Apply to all conflicts");
    const ui_seam::CustomBoxAnswer answer = ui_seam::ui().custom_box(_host.command_window(), box);
    // Button indexes follow the order in box.buttons. Anything but 0 or 1 counts as "cancel", so
    // an unexpected answer overwrites nothing. The words are compared literally in _move_or_copy.
    const QString choice = answer.button == 0   ? QStringLiteral("overwrite")
                           : answer.button == 1 ? QStringLiteral("skip")
                                                : QStringLiteral("cancel");
    return {choice, answer.checked};
}

void FileCommands::_move_or_copy(bool moving) {
    CommandHost& w = _host;
    const QStringList selection = w.get_selected_image_paths();
    if (selection.isEmpty()) return;
    const auto dest = pick_destination_folder(moving ? QStringLiteral("Move to folder") : QStringLiteral("Copy to folder"));
    if (!dest) return;
    // A move asks for confirmation because it takes the files out of their folders; a copy goes
    // straight to planning.
    if (moving) {
        const QString text = QStringLiteral("Move ") + QString::number(selection.size()) +
                             QStringLiteral(" file(s) into:\n") + *dest + QStringLiteral(" ?");
        if (ui_seam::ui().question(w.command_window(), QStringLiteral("Move Files"), text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    const QString op_word = moving ? QStringLiteral("move") : QStringLiteral("copy");
    int done = 0;
    Failures failed;
    // Stays empty until an answer is given with "Apply to all conflicts" ticked; later conflicts
    // then reuse that answer without a box.
    std::optional<QString> policy;
    // The questions come first, in order; then the files move as one run. A
    // name met twice is a conflict for the second, as it would be on disk.
    std::vector<platform::FileTransfer> items;
    std::vector<qsizetype> failure_slot;
    QSet<QString> claimed;
    for (const QString& source : selection) {
        QString target = join_path(*dest, QFileInfo(source).fileName());
        platform::TargetMode mode = platform::TargetMode::NoReplace;
        // A move killed after its copy left this very file there: moving it
        // again finishes that move, with nothing to ask.
        const bool own_copy = moving && !claimed.contains(target) && platform::same_content(source, target);
        if (!own_copy && (platform::exists_or_link(target) || claimed.contains(target))) {
            QString choice;
            if (!policy) {
                const auto [answer, apply_all] = ask_overwrite(target, op_word);
                // Ends the planning, not the command: files planned before this one are still
                // transferred, while this and the later ones appear in neither count. Cancelling
                // at the third of 5 files, with two planned, runs those two. The break comes
                // before the policy is stored, so "cancel" is not kept as one.
                if (answer == QLatin1String("cancel")) break;
                if (apply_all) policy = answer;
                choice = answer;
            } else {
                choice = *policy;
            }
            if (choice == QLatin1String("skip")) {
                failed.append({source, QStringLiteral("Skipped (exists): ") + target});
                continue;
            }
            // Tested after the answer, so that even a blanket "overwrite" can't replace a file
            // with itself.
            if (platform::same_file(source, target)) {
                // Its own target (own folder, a link to it): never touched.
                failed.append({source, QStringLiteral("Skipped (same file): ") + target});
                continue;
            }
            // A copy passes this test: both sources remain on disk, so the later one may replace
            // the earlier one's copy once the user has agreed to overwrite.
            if (moving && claimed.contains(target)) {
                // Another selected file of this name is moved there first; its
                // source is gone then, so replacing it would lose it for good.
                failed.append({source, QStringLiteral("Skipped (moved there in this run): ") + target});
                continue;
            }
            // A folder of that name isn't replaced; the file goes inside it. If /d/x.jpg is a
            // folder, the target becomes /d/x.jpg/x.jpg and the mode stays NoReplace, as the
            // user's consent was about the outer name.
            if (QFileInfo(target).isDir()) target = join_path(target, QFileInfo(source).fileName());
            else mode = platform::TargetMode::Overwrite;
        }
        // Claims the final target, after any redirection into a folder, so that later sources are
        // checked against where this file will really go.
        claimed.insert(target);
        items.push_back({source, target, mode});
        failure_slot.push_back(failed.size());
    }
    // `dest = *dest` stores the path itself in the callback instead of the optional.
    run_transfers(w, run_text(moving, items.size()), items, moving,
                  [this, items, failure_slot, moving, dest = *dest, done, failed](
                      const std::vector<platform::TransferOutcome>& outcomes, const std::optional<QString>& failure) mutable {
                      run_guarded(_host.command_window(),
                                  moving ? QStringLiteral("Move to Folder") : QStringLiteral("Copy to Folder"), [&] {
                                      _moved_or_copied(items, failure_slot, moving, dest, done, failed, outcomes,
                                                       failure);
                                  });
                  });
}

// Finishes what _move_or_copy planned, as _pasted does for a paste, but leaves the clipboard alone
// and shows each cause unchanged.
void FileCommands::_moved_or_copied(const std::vector<platform::FileTransfer>& items,
                                    const std::vector<qsizetype>& failure_slot, bool moving, const QString& dest,
                                    int done, Failures failed, const std::vector<platform::TransferOutcome>& outcomes,
                                    const std::optional<QString>& failure) {
    CommandHost& w = _host;
    const QStringList moved_away =
        tally_transfers(items, failure_slot, moving, dest, outcomes, failure, done, failed,
                        [](const platform::FileTransfer&, const QString& cause) { return cause; });
    // Moved files leave the feed as deleted ones do.
    if (!moved_away.isEmpty()) w._paths_changed(moved_away);
    // A move changes what the source folder holds, so its listing is read again; a copy leaves the
    // sources in place.
    if (moving) w.refresh_current_folder_view();
    // "Issues" adds the files skipped during planning to those that failed in the run. Of 5 files
    // with one skipped and one failed, the line reads "Moved: 3 | Issues: 2", followed by the
    // destination.
    w._set_status_text((moving ? QStringLiteral("Moved: ") : QStringLiteral("Copied: ")) + QString::number(done) +
                       QStringLiteral(" | Issues: ") + QString::number(failed.size()) + QStringLiteral(" | Into: ") +
                       dest);
    if (!failed.isEmpty())
        ui_seam::ui().warning(
            w.command_window(), moving ? QStringLiteral("Move completed with issues") : QStringLiteral("Copy completed with issues"),
            (moving ? QStringLiteral("Moved: ") : QStringLiteral("Copied: ")) + QString::number(done) +
                QStringLiteral("\nIssues: ") + QString::number(failed.size()) + QStringLiteral("\n\n") +
                failure_details(failed));
}

}  // namespace imagemgr::actions
