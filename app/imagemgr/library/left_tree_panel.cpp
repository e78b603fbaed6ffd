/*
 * Shows the folders below one root as a tree that is read from disk level by level, with a check
 * state in column 1 for the folders to scan. Items store their path, and tree_items finds them
 * again by normalised path. A folder with subfolders starts with a placeholder child, which is
 * swapped for real items on expanding. rebuild_tree needs a root; it starts from fresh disk
 * contents, then reopens and reselects what was open. A changed check state passes through
 * _on_item_changed, which updates the No-Scan sets and reports them.
 */
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/ui/ui_fx.h"
#include "app/imagemgr/library/desktop_texts.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/state.h"
#include "app/platform/dir_kinds.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using imagemgr::_norm_path;
using imagemgr::platform_form;

namespace {

// Column 0 holds the folder path under this role. An item without a value here is a placeholder.
constexpr int kPathRole = Qt::UserRole;
// Also serves as a marker: _on_item_expanded compares a child's text with it to see whether the
// folder still has to be listed.
const QString kPlaceholderText = QStringLiteral("(loading\u2026)");
const QString kNoScanMark = QStringLiteral("  (No-Scan)");
const QString kEmptyMark = QStringLiteral(" (empty)");

const char* const kLinkButtonStyle =
    "QPushButton { color:#1a73e8; text-decoration: underline; padding:0px; }"
    "QPushButton:hover { color:#174ea6; }"
    "QPushButton:disabled { color:#999; text-decoration:none; }";

QBrush noscan_brush() {
    return QBrush(QColor(150, 150, 150));
}

QString join(const QString& dir, const QString& name) {
    // The root already ends in a slash, so "/" and "a" give "/a" and not "//a".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The path text an item carries (platform form of its stored value), or
// empty for an item without one (the placeholder).
QString item_path_text(const QTreeWidgetItem* item) {
    // Null is accepted, so the result of itemAt can be passed in directly even when the click hit
    // no item.
    if (!item) return {};
    const QString value = item->data(0, kPathRole).toString();
    return value.isEmpty() ? QString() : platform_form(value);
}

// The folder's parent in platform form; the root "/" is its own parent.
QString parent_of(const QString& path) {
    const QString form = platform_form(path);
    // Examples: /a/b has its last slash at 2 and gives /a, /a has it at 0 and gives /, and a bare
    // name gives a dot.
    const qsizetype slash = form.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return form.left(slash);
}

QString last_name(const QString& path) {
    const QString form = platform_form(path);
    // /a/b gives b, while / gives an empty string, which _display_name_for_folder replaces with
    // the path itself.
    return form.mid(form.lastIndexOf(QLatin1Char('/')) + 1);
}

bool same_as_path(const QString& a, const QString& b) {
    return platform::same_file_name(platform_form(a), platform_form(b));
}

int component_count(const QString& path) {
    // The leading slash counts as one component: / is 1, a/b is 2 and /a/b is 3.
    // _get_expanded_paths sorts parents before children with this.
    return static_cast<int>(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) +
           (path.startsWith(QLatin1Char('/')) ? 1 : 0);
}

// The components of `target` below `root` (both cleaned absolute paths), or
// none when target does not lie inside root (root itself: an empty list).
std::optional<QStringList> relative_parts(const QString& root, const QString& target) {
    // Both sides are compared as path keys, so the platform's rules on equal names apply to the
    // containment test too.
    const QString rk = platform::path_key(root);
    const QString tk = platform::path_key(target);
    if (rk == tk) return QStringList{};
    // The closing slash keeps siblings apart: without it /a/bc would count as lying inside /a/b.
    const QString prefix = rk.endsWith(QLatin1Char('/')) ? rk : rk + QLatin1Char('/');
    if (!tk.startsWith(prefix)) return std::nullopt;
    // For root /a and target /a/b/c this gives b and c. The parts are cut from the key and not
    // from the target as written, so they are meant for lookups and not for display.
    return platform::path_key(target).mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

}  // namespace

LeftTreePanel::LeftTreePanel(QWidget* parent) : QWidget(parent) {
    btn_hide_empty = new QPushButton(QStringLiteral("Hide Empty"), this);
    btn_unhide_empty = new QPushButton(QStringLiteral("Unhide Empty"), this);
    tree = new QTreeWidget(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    controls->addWidget(btn_hide_empty);
    controls->addWidget(btn_unhide_empty);
    controls->addStretch(1);
    layout->addLayout(controls);

    for (QPushButton* b : {btn_hide_empty, btn_unhide_empty}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString::fromUtf8(kLinkButtonStyle));
    }
    btn_hide_empty->setToolTip(tooltips::TOOLTIPS.at(u"im_hide_empty"));
    btn_unhide_empty->setToolTip(tooltips::TOOLTIPS.at(u"im_unhide_empty"));
    connect(btn_hide_empty, &QPushButton::clicked, this, &LeftTreePanel::_ui_hide_empty_main);
    connect(btn_unhide_empty, &QPushButton::clicked, this, &LeftTreePanel::_ui_unhide_empty_main);

    tree->setHeaderLabels({QStringLiteral("Folders"), QStringLiteral("Scan")});
    tree->setColumnHidden(1, true);
    tree->setColumnWidth(0, 320);
    tree->setColumnWidth(1, 60);
    // Lets Qt take one row's height for the whole tree, so rows of different heights must not be
    // added.
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree, 1);

    // Expanding loads a level, a changed item may alter the No-Scan set, and selection and double
    // click both ask for the folder to be opened.
    connect(tree, &QTreeWidget::itemExpanded, this, &LeftTreePanel::_on_item_expanded);
    connect(tree, &QTreeWidget::itemChanged, this, &LeftTreePanel::_on_item_changed);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &LeftTreePanel::_on_selection_changed);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &LeftTreePanel::_on_double_clicked);
    connect(tree, &QTreeWidget::itemClicked, this, &LeftTreePanel::_on_item_clicked);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &LeftTreePanel::_on_context_menu);

    auto* hint = new QLabel(QStringLiteral("Tip: Uncheck folders you do NOT want scanned."), this);
    // A field-coloured strip under the tree, in the palette's colours: white
    // with grey text on a light desktop, dark with light grey text on a dark one.
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; padding: 4px 6px 20px 6px;"
                                       "border-top: 1px solid palette(mid); background: palette(base);")
                            .arg(file_styles::muted_base_text(0.45).name()));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Sets the buttons from the flag's starting value; later changes reach them through
    // rebuild_tree.
    _sync_hide_controls();
}

// --- window-facing operations ----------------------------------------------

void LeftTreePanel::set_root(const QString& root) {
    // The new root replaces the old one even when empty, but rebuild_tree then returns early and
    // the tree keeps its items.
    root_path = root;
    rebuild_tree();
}

// Keeps the two sets in step: noscan holds the paths as given, for reporting, and noscan_norm
// holds their normalised form, for lookups. The tree is not redrawn; apply_noscan_visuals does
// that.
void LeftTreePanel::set_noscan_paths(const QSet<QString>& paths) {
    noscan = paths;
    QSet<QString> norm;
    // as_const keeps the loop from detaching the shared set, which would copy it for nothing.
    for (const QString& p : std::as_const(noscan)) norm.insert(_norm_path(p));
    noscan_norm = std::move(norm);
}

// Goes by the current item and not by the selection. Without a current item that has a path, as
// with a placeholder, the result is empty.
std::optional<QString> LeftTreePanel::get_selected_folder_path() const {
    if (!tree) return std::nullopt;
    if (const QTreeWidgetItem* item = tree->currentItem()) {
        const QString value = item->data(0, kPathRole).toString();
        if (!value.isEmpty()) return platform_form(value);
    }
    const QModelIndex index = tree->currentIndex();
    if (index.isValid()) {
        const QString value = index.data(kPathRole).toString();
        if (!value.isEmpty()) return platform_form(value);
    }
    return std::nullopt;
}

// --- Hide Empty, clicks, selection and menu ----------------------------------

void LeftTreePanel::_sync_hide_controls() {
    // The buttons mirror one flag, so exactly one of them is enabled at a time.
    if (btn_hide_empty) btn_hide_empty->setEnabled(!hide_empty_main_folders);
    if (btn_unhide_empty) btn_unhide_empty->setEnabled(hide_empty_main_folders);
}

void LeftTreePanel::_ui_hide_empty_main() {
    hide_empty_main_folders = true;
    // Hidden folders are left out when items are created, not hidden afterwards, so a change of
    // the flag needs a rebuild.
    rebuild_tree();
}

void LeftTreePanel::_ui_unhide_empty_main() {
    hide_empty_main_folders = false;
    rebuild_tree();
}

void LeftTreePanel::_on_item_clicked(QTreeWidgetItem* item, int column) {
    if (column != 1 || !item) return;
    // Any state other than Checked turns into Checked, so a click leaves one of two states.
    const Qt::CheckState next = item->checkState(1) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    {
        // The slot below runs the No-Scan handling once; the tree must not echo it.
        const QSignalBlocker block(tree);
        item->setCheckState(1, next);
    }
    // With the tree blocked above, itemChanged was not delivered, so the handler is called
    // directly.
    _on_item_changed(item, 1);
}

void LeftTreePanel::_on_selection_changed() {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    // Clearing the tree or the selection can bring an empty list here, and then no folder is
    // opened.
    if (selected.isEmpty()) return;
    const QString path = item_path_text(selected.first());
    if (!path.isEmpty()) Q_EMIT open_in_ui(path);
}

void LeftTreePanel::_on_double_clicked(QTreeWidgetItem* item, int) {
    const QString path = item_path_text(item);
    // Asks for the folder even when it is already selected, a case in which the selection signal
    // would not come again.
    if (!path.isEmpty()) Q_EMIT open_in_ui(path);
}

QMenu* LeftTreePanel::_build_context_menu(const QPoint& pos) {
    const QString path = item_path_text(tree->itemAt(pos));
    // Empty space and the placeholder have no path and get no menu; the caller receives null.
    if (path.isEmpty()) return nullptr;
    auto* menu = new QMenu(this);
    // Each right click builds a new menu, which deletes itself on closing instead of piling up
    // under the panel.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(ui_fx::add_menu_entry(menu, imagemgr::open_in_file_manager_text()), &QAction::triggered, this,
            [this, path] { Q_EMIT open_in_explorer(path); });
    connect(menu->addAction(QStringLiteral("Back to Folders Feed")), &QAction::triggered, this,
            [this] { Q_EMIT request_back_to_feed(); });
    return menu;
}

void LeftTreePanel::_on_context_menu(const QPoint& pos) {
    ui_fx::run_context_menu(_build_context_menu(pos), tree->viewport()->mapToGlobal(pos));
}

// --- items, media tests and lazy listing -------------------------------------

bool LeftTreePanel::_has_media_files_direct(const QString& folder) const {
    // Looks at the folder's own files and not below it. An empty listing gives false.
    std::vector<platform::KindEntry> entries;
    platform::list_entry_kinds(platform_form(folder), entries);
    return std::any_of(entries.begin(), entries.end(), [](const platform::KindEntry& e) {
        return e.kind == platform::EntryKind::File && imagemgr::is_media_file(e.name);
    });
}

bool LeftTreePanel::_has_media_anywhere(const QString& folder) {
    // Links to folders are followed; the identities entered during this one
    // test stop a link cycle from descending without end.
    std::unordered_set<platform::FileIdentity> visited;
    bool cut = false;
    return _media_walk(folder, visited, cut);
}

// Searches depth first and stops at the first media file. The cheap tests come first: the stored
// answer, then the identity, then the folder's own files, and the descent last.
bool LeftTreePanel::_media_walk(const QString& folder, std::unordered_set<platform::FileIdentity>& visited,
                                bool& cut) {
    const QString key = _norm_path(folder);
    if (const auto hit = _media_anywhere_cache.constFind(key); hit != _media_anywhere_cache.constEnd()) return *hit;
    // insert both records the identity and tells whether it was there before. A folder whose
    // identity cannot be read is walked without this test.
    if (const auto id = platform::file_identity(folder); id && !visited.insert(*id).second) {
        // Entered already in this test: what lies below is being looked at
        // there. No answer is stored for a folder reached again.
        cut = true;
        return false;
    }
    if (_has_media_files_direct(folder)) {
        _media_anywhere_cache.insert(key, true);
        return true;
    }
    std::vector<platform::KindEntry> entries;
    if (!platform::list_entry_kinds(platform_form(folder), entries)) {
        // A folder that cannot be listed counts as having no media until rebuild_tree clears the
        // cache.
        _media_anywhere_cache.insert(key, false);
        return false;
    }
    // Shared by all subfolders, so one cut branch is enough. If /a holds a link back to /a and no
    // media, the link sets this flag, and the "no" for /a is returned but not stored.
    bool below_cut = false;
    for (const platform::KindEntry& e : entries) {
        // A name that does not decode has no path text to descend by, and media in backup folders
        // does not count.
        if (e.kind != platform::EntryKind::Dir || !e.decodable || imagemgr::is_backup_folder_name(e.name)) continue;
        if (_media_walk(join(platform_form(folder), e.name), visited, below_cut)) {
            // A "yes" holds whatever else was cut short, so it is stored without looking at
            // below_cut.
            _media_anywhere_cache.insert(key, true);
            return true;
        }
    }
    // A "no" that rests on a cut-short branch is only true for this test.
    if (below_cut)
        cut = true;
    else
        _media_anywhere_cache.insert(key, false);
    return false;
}

bool LeftTreePanel::_should_hide_main_folder(const QString& folder) {
    // Tested first, so no disk walk is made while hiding is off.
    if (!hide_empty_main_folders) return false;
    return !_has_media_anywhere(folder);
}

QString LeftTreePanel::_display_name_for_folder(const QString& folder) const {
    QString base = last_name(folder);
    if (base.isEmpty()) base = folder;
    // The root itself gets no mark from this function. For other folders the folder's own files
    // decide, not those further down.
    if (root_path && !same_as_path(folder, *root_path) && !_has_media_files_direct(folder)) return base + kEmptyMark;
    return base;
}

bool LeftTreePanel::_is_noscan(const QString& path_text) const {
    return noscan_norm.contains(_norm_path(path_text));
}

QTreeWidgetItem* LeftTreePanel::_make_folder_item(const QString& folder) {
    const QString path_text = folder;
    const bool is_noscan = _is_noscan(path_text);
    QString base = _display_name_for_folder(folder);
    // The mark is taken off again because the test below can decide differently for folders
    // directly under the root.
    base.remove(kEmptyMark);
    base.remove(QStringLiteral("(empty)"));
    base = base.trimmed();
    const bool main = root_path && same_as_path(parent_of(folder), *root_path);
    // A folder directly under the root is empty if nothing below it has media, the same test that
    // hides it. Deeper folders go by their own files. Under root /p, with the one image
    // /p/a/b/x.jpg, neither a nor b is marked; with /p/a/b/c/x.jpg, b is.
    const bool empty = main ? !_has_media_anywhere(folder) : !_has_media_files_direct(folder);
    QString label = base;
    if (empty) label += kEmptyMark;
    if (is_noscan) label += kNoScanMark;

    auto* item = new QTreeWidgetItem(QStringList{label, QString()});
    item->setData(0, kPathRole, path_text);
    // The map holds bare pointers owned by the tree, so it must be emptied whenever the tree is
    // cleared. The caller still has to attach the item.
    tree_items.insert(_norm_path(path_text), item);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setCheckState(1, is_noscan ? Qt::Unchecked : Qt::Checked);
    if (is_noscan) item->setForeground(0, noscan_brush());
    // The placeholder gives the item its expand arrow without listing the level below. It carries
    // no path, which is how it is recognised.
    if (left_tree::detail::has_subdirs(folder)) item->addChild(new QTreeWidgetItem(QStringList{kPlaceholderText, QString()}));
    return item;
}

bool left_tree::detail::has_subdirs(const QString& folder) {
    std::vector<platform::KindEntry> entries;
    platform::list_entry_kinds(platform_form(folder), entries);
    // One subfolder is enough. Names that do not decode count here as well, although
    // _populate_children reports them instead of listing them.
    return std::any_of(entries.begin(), entries.end(), [](const platform::KindEntry& e) {
        return e.kind == platform::EntryKind::Dir && !imagemgr::is_backup_folder_name(e.name);
    });
}

void LeftTreePanel::_populate_children(QTreeWidgetItem* parent_item, const QString& folder, int depth_limit) {
    // A single child without a path value is the placeholder. takeChild hands over ownership and
    // the unique_ptr deletes it. This comes before the listing, so an unreadable folder ends up
    // with no children.
    if (parent_item->childCount() == 1 && !parent_item->child(0)->data(0, kPathRole).isValid())
        std::unique_ptr<QTreeWidgetItem> placeholder(parent_item->takeChild(0));
    if (depth_limit <= 0) return;
    const QString base = platform_form(folder);
    std::vector<platform::KindEntry> entries;
    if (!platform::list_entry_kinds(base, entries)) return;
    // The lowered name is worked out once per folder, not at each comparison of the sort.
    struct Sub {
        QString key;
        QString path;
    };
    std::vector<Sub> subs;
    // Items carry text paths; a folder whose name is not UTF-8 has none that
    // opens it, so it is named in the status instead of being listed.
    QStringList left_out;
    for (const platform::KindEntry& e : entries) {
        if (e.kind != platform::EntryKind::Dir || imagemgr::is_backup_folder_name(e.name)) continue;
        if (e.decodable)
            subs.push_back({e.name.toLower(), join(base, e.name)});
        else
            left_out.append(join(base, e.name));
    }
    if (!left_out.isEmpty())
        Q_EMIT status_message(QStringLiteral("Folders not shown (name not valid UTF-8): ") +
                              left_out.join(QStringLiteral(", ")));
    // Names equal apart from case, such as A and a, keep the order in which the disk listing gave
    // them.
    std::stable_sort(subs.begin(), subs.end(), [](const Sub& a, const Sub& b) { return a.key < b.key; });
    // Hiding applies just to the folders directly under the root; deeper ones are listed even when
    // empty.
    const bool adding_main = root_path && same_as_path(folder, *root_path);
    for (const Sub& sub : subs) {
        // Skipped before an item is made, so a hidden folder is also absent from tree_items.
        if (adding_main && _should_hide_main_folder(sub.path)) continue;
        parent_item->addChild(_make_folder_item(sub.path));
    }
}

void LeftTreePanel::_on_item_expanded(QTreeWidgetItem* item) {
    const QString value = item ? item->data(0, kPathRole).toString() : QString();
    if (value.isEmpty()) return;
    // Lists the folder just while the placeholder is its sole child, so collapsing and expanding
    // again does not read the disk.
    if (item->childCount() == 1 && item->child(0)->text(0) == kPlaceholderText) {
        const QSignalBlocker block(tree);
        _populate_children(item, platform_form(value), 1);
    }
}

// --- rebuild, expansion state and No-Scan marks ------------------------------

void LeftTreePanel::rebuild_tree() {
    if (!root_path || root_path->isEmpty()) return;
    // The open folders and the current one are read from the old items, so this must come before
    // the tree is cleared.
    const QStringList expanded = _get_expanded_paths();
    const std::optional<QString> current = get_selected_folder_path();
    // Stored media answers would otherwise outlive changes on disk.
    _media_anywhere_cache.clear();
    {
        const QSignalBlocker block(tree);
        tree->clear();
        // clear() has just deleted the items, so the pointers in the map are dangling until this
        // line.
        tree_items.clear();
        QTreeWidgetItem* root_item = _make_folder_item(*root_path);
        // The root loses its checkable flag and is shown as checked, even if its path is in the
        // No-Scan set.
        root_item->setFlags(root_item->flags() & ~Qt::ItemIsUserCheckable);
        root_item->setCheckState(1, Qt::Checked);
        tree->addTopLevelItem(root_item);
        root_item->setExpanded(true);
        // The block also holds back itemExpanded, so the first level is filled here by hand.
        _populate_children(root_item, *root_path, 1);
    }
    _sync_hide_controls();
    _restore_expanded_paths(expanded);
    // Signals are live again, so reselecting the folder can send open_in_ui just as a click does.
    if (current) select_path_if_loaded(*current);
}

QStringList LeftTreePanel::_get_expanded_paths() const {
    QStringList found;
    std::vector<const QTreeWidgetItem*> stack;
    // Items are pushed in reverse so that they come off the stack from top to bottom. The stack
    // takes the place of recursion.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        const QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        const QString path = item_path_text(item);
        if (!path.isEmpty() && item->isExpanded()) found.append(path);
        for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
    QStringList unique;
    // Two spellings of the same path are kept once. This compares each path with those kept so
    // far, which suits the small number of open folders.
    for (const QString& p : std::as_const(found))
        if (std::none_of(unique.begin(), unique.end(), [&p](const QString& u) { return platform::same_path(u, p); }))
            unique.append(p);
    // Fewer components come first, so /a is reopened before /a/b; equal depths are sorted by name
    // without regard to case.
    std::stable_sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) {
        const int ca = component_count(a);
        const int cb = component_count(b);
        if (ca != cb) return ca < cb;
        return a.toLower() < b.toLower();
    });
    return unique;
}

void LeftTreePanel::_restore_expanded_paths(const QStringList& paths) {
    if (!root_path) return;
    const QString root = platform::canonical_or_clean(*root_path);
    for (const QString& p : paths) {
        const QString resolved = platform::canonical_or_clean(p);
        // After a change of root from /a to /b, the paths remembered under /a lie outside and are
        // dropped.
        if (!relative_parts(root, resolved)) continue;
        _expand_to_path(resolved);
    }
}

// Goes down from the root one component at a time: for root /p and target /p/a/b it opens /p/a and
// then /p/a/b. It stops at the first folder that has no item.
void LeftTreePanel::_expand_to_path(const QString& target) {
    if (!root_path) return;
    const QString root = platform::canonical_or_clean(*root_path);
    const QString resolved = platform::canonical_or_clean(target);
    QTreeWidgetItem* current = tree_items.value(_norm_path(root));
    if (!current) return;
    current->setExpanded(true);
    const auto parts = relative_parts(root, resolved);
    if (!parts) return;
    QString current_path = root;
    for (const QString& part : *parts) {
        current_path = join(current_path, part);
        const QString key = _norm_path(current_path);
        QTreeWidgetItem* child = tree_items.value(key);
        if (!child) {
            // A child with a path means this level was already listed, so the missing folder is
            // gone or hidden and another listing would not bring it. Otherwise the level is loaded
            // and looked up again.
            bool listed = false;
            for (int i = 0; i < current->childCount() && !listed; ++i)
                listed = current->child(i)->data(0, kPathRole).isValid();
            if (listed) return;
            {
                const QSignalBlocker block(tree);
                const QString value = item_path_text(current);
                if (!value.isEmpty()) _populate_children(current, value, 1);
            }
            child = tree_items.value(key);
            if (!child) return;
        }
        // With signals live, expanding loads the next level through _on_item_expanded, so the next
        // lookup can find its item.
        child->setExpanded(true);
        current = child;
    }
}

void LeftTreePanel::select_path_if_loaded(const QString& folder) {
    // Loads nothing: a folder whose level has not been listed is left unselected.
    if (QTreeWidgetItem* item = tree_items.value(_norm_path(folder))) tree->setCurrentItem(item);
}

void LeftTreePanel::_set_noscan_marks(QTreeWidgetItem* item, const QString& path_text, bool set_check) {
    const bool is_noscan = _is_noscan(path_text);
    // Changing column 0 sends itemChanged again when signals are live, but _on_item_changed
    // ignores that column, so there is no loop.
    item->setText(0, _display_name_for_folder(path_text) + (is_noscan ? kNoScanMark : QString()));
    // _on_item_changed passes false, since the check state is what it was called for.
    // apply_noscan_visuals passes true to bring the boxes in line with the set.
    if (set_check) item->setCheckState(1, is_noscan ? Qt::Unchecked : Qt::Checked);
    // A default brush removes the grey, so the view's own text colour returns.
    item->setForeground(0, is_noscan ? noscan_brush() : QBrush());
}

void LeftTreePanel::_on_item_changed(QTreeWidgetItem* item, int column) {
    if (column != 1 || !item) return;
    const QString path_text = item_path_text(item);
    if (path_text.isEmpty()) return;
    if (item->checkState(1) == Qt::Unchecked)
        noscan.insert(path_text);
    else
        noscan.remove(path_text);
    // Refreshes the normalised set before the marks are drawn, because _is_noscan reads that set.
    // A copy is passed, so the argument does not refer to the member being assigned.
    set_noscan_paths(QSet<QString>(noscan));
    _set_noscan_marks(item, path_text, false);
    QStringList list(noscan.begin(), noscan.end());
    // A QSet has no fixed order; sorting gives receivers the same list for the same set.
    std::sort(list.begin(), list.end());
    Q_EMIT noscan_changed(list);
}

void LeftTreePanel::apply_noscan_visuals() {
    // Without the block each changed check state would count as a user's choice and send
    // noscan_changed.
    const QSignalBlocker block(tree);
    const QList<QTreeWidgetItem*> items = tree_items.values();
    for (QTreeWidgetItem* item : items) {
        const QString path_text = item_path_text(item);
        if (path_text.isEmpty()) continue;
        _set_noscan_marks(item, path_text, true);
    }
}
