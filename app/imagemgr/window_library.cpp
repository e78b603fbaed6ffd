// Library root and No-Scan folders of the image manager window.
#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/window.h"

#include "app/platform/backups.h"
#include "app/platform/console.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <exception>

namespace {

// A QSet has no dependable iteration order. Sorting makes the same set of folders give the same
// list, so the saved state does not change from one save to the next without cause. For example
// "Zoo" comes before "apple", as Z is 0x5A and a is 0x61.
QStringList sorted_by_code_point(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());  // QString's operator< compares code units: upper case first
    return list;
}

}  // namespace

namespace imagemgr {

QStringList find_internal_originals(const QString& root) {
    const auto& names = ImageManagerWindow::INTERNAL_ORIGINALS();
    QStringList found;
    // The root is tested on its own because the loop below only tests sub-folders. A match ends
    // the search with that single entry, without looking inside.
    if (names.contains(QFileInfo(root).fileName().toLower())) return {platform_form(root)};
    QStringList pending{root};
    while (!pending.isEmpty()) {
        // Taking from the end makes the list a stack, which gives a depth-first walk without
        // recursion, so a deep tree cannot exhaust the call stack.
        const QString folder = pending.takeLast();
        // Names only, in listing order; links are neither followed nor entered.
        const QStringList subs =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
        // Folders to walk are collected first and pushed in reverse afterwards. With sub-folders a
        // and b, b is pushed before a, so a is taken next, and everything under a is finished
        // before b is looked at.
        QStringList enter;
        for (const QString& name : subs) {
            const QString path = folder + QLatin1Char('/') + name;
            if (names.contains(name.toLower()))
                found.append(platform_form(path));
            else
                enter.append(path);
        }
        // Depth first, top-down, each folder's sub-folders in listing order.
        for (auto it = enter.rbegin(); it != enter.rend(); ++it) pending.append(*it);
    }
    return found;
}

}  // namespace imagemgr

// The list is built on the first call and lives until the program ends, so the reference can be
// kept. Entries have to be lower case, because callers lower the folder name before looking it up;
// an entry with a capital would match nothing.
const QStringList& ImageManagerWindow::INTERNAL_ORIGINALS() {
    static const QStringList names{platform::ORIGINALS_DIRNAME, QStringLiteral("morel_originals")};
    return names;
}

// Tests the last path component alone, so an ordinary folder inside an internal one answers false.
bool ImageManagerWindow::_is_morel_internal_folder(const QString& path) {
    return INTERNAL_ORIGINALS().contains(QFileInfo(path).fileName().toLower());
}

void ImageManagerWindow::_save_state() {
    // A state file that cannot be written (a full disk) costs only the
    // remembered choices: one line naming the file and the cause, and the
    // window goes on with them in memory.
    try {
        state.save();
    } catch (const std::exception& e) {
        platform::print_error_line(QStringLiteral("[image manager] could not save the window's state: ") +
                                   QString::fromLocal8Bit(e.what()));
    }
}

// Keeps the two sets in step: noscan holds the paths as written, for the tree and the saved state,
// and noscan_norm the normalised ones, for the feed and the library search. Code that changes
// noscan directly must call this afterwards. Passing noscan itself is fine, since the assignment
// then changes nothing and the loop reads the member.
void ImageManagerWindow::_set_noscan(const QSet<QString>& paths) {
    noscan = paths;
    noscan_norm.clear();
    for (const QString& p : noscan) noscan_norm.insert(imagemgr::_norm_path(p));
}

void ImageManagerWindow::pick_library_root() {
    const QString start = state.library_root.isEmpty() ? imagemgr::_default_library_root() : state.library_root;
    const QString chosen =
        ui_seam::ui().existing_directory(this, QStringLiteral("Choose Library Root Folder"), start);
    // A cancelled dialog leaves the root, the saved state and the pages as they were.
    if (chosen.isEmpty()) return;
    // The root goes into the state before the refresh, which reads it from there.
    state.library_root = imagemgr::platform_form(chosen);
    txt_root->setText(state.library_root);
    _save_state();
    refresh_all_staged_only();
    _update_selection_menus();
}

void ImageManagerWindow::refresh_all_staged_only() {
    QString root = state.library_root;
    // A root that has gone, such as an unplugged drive, is replaced by the default one. The
    // replacement is saved as well, so the old root is not tried again at the next start.
    if (!QFileInfo::exists(root)) {
        ui_seam::ui().warning(this, QStringLiteral("Missing Folder"), QStringLiteral("Library root not found:\n") + root);
        root = imagemgr::_default_library_root();
        state.library_root = root;
        txt_root->setText(root);
        _save_state();
    }
    left_panel->set_root(root);
    stage_feed_rebuild();
    show_feed();
    _update_selection_menus();
}

// The quiet counterpart of refresh_all_staged_only(): a missing root is left as it is, with no
// message and no fallback. It also loads the feed at once but does not switch to it, so the page
// in front stays.
void ImageManagerWindow::refresh_left_tree_only() {
    const QString root = state.library_root;
    if (!QFileInfo::exists(root)) return;
    left_panel->set_root(root);
    stage_feed_rebuild();
    try {
        if (right_panel) static_cast<imagemgr::FeedLoad*>(right_panel)->_on_load_clicked();
    } catch (const std::exception&) {
        // The tree and the staged feed are already up to date here; a failed load is logged and
        // does not reach the caller.
        imagemgr::log_handled_error(QStringLiteral("Loading the feed"));
    }
}

// Hands the root and the normalised No-Scan set to the panel without starting the load. Callers
// that want tiles straight away follow it with _on_load_clicked(). The panel must exist.
void ImageManagerWindow::stage_feed_rebuild() {
    right_panel->stage_feed_rebuild(state.library_root, noscan_norm, std::nullopt, 80);
}

void ImageManagerWindow::on_noscan_changed(const QStringList& noscan_list) {
    // Going through a set drops duplicates from the incoming list. It has to come first, as the
    // saved list, the tree and the staged feed below are all taken from the members it fills.
    _set_noscan(QSet<QString>(noscan_list.begin(), noscan_list.end()));
    state.noscan_paths = sorted_by_code_point(noscan);
    _save_state();
    left_panel->set_noscan_paths(noscan);
    left_panel->apply_noscan_visuals();
    stage_feed_rebuild();
    _update_selection_menus();
}

// Empties the No-Scan list but leaves defaults_seeded as it is, so once seeding has run, a reset
// does not bring the internal folders back. The tree is rebuilt here, where on_noscan_changed()
// only refreshes its visuals.
void ImageManagerWindow::reset_noscan() {
    _set_noscan({});
    state.noscan_paths.clear();
    _save_state();
    left_panel->set_noscan_paths({});
    left_panel->rebuild_tree();
    stage_feed_rebuild();
    show_feed();
    _update_selection_menus();
}

void ImageManagerWindow::_seed_default_noscan_once() {
    if (state.defaults_seeded) return;
    const QString root = state.library_root;
    // Leaves without setting the flag, so seeding is tried again on a later call, when the root
    // can be found.
    if (root.isEmpty() || !QFileInfo::exists(root)) return;
    bool changed = false;
    for (const QString& path : imagemgr::find_internal_originals(root)) {
        // Added to what the user already chose, not put in its place.
        noscan.insert(path);
        changed = true;
    }
    if (changed) {
        // The inserts above reached only noscan; this call derives noscan_norm from it again.
        _set_noscan(noscan);
        state.noscan_paths = sorted_by_code_point(noscan);
    }
    // Set even when nothing was found. Internal folders that appear later, or that lie under
    // another root, are not added by this method.
    state.defaults_seeded = true;
    _save_state();
    if (left_panel) {
        left_panel->set_noscan_paths(noscan);
        left_panel->apply_noscan_visuals();
    }
}
