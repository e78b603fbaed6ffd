/*
 * Builds the image manager's menu bar from a table of handlers and checks its entries, shortcuts,
 * enabled states, fallbacks and viewer mode. Host supplies the window and handlers that only note
 * their name, so a triggered entry can be traced to its operation. build() has to run before the
 * bar, `actions` or `selection_actions` are looked at. Message boxes and opened links go to a
 * recording seam, shared by the tests and reset before each one.
 */
#include "app/imagemgr/commands/menus.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

using Field = MenuHandlers::Fn MenuHandlers::*;

// Each field of the bar's table under the name of the window operation it holds.
const QList<QPair<QString, Field>> kFields{
    {"close_image_manager", &MenuHandlers::close_image_manager},
    {"action_add_folder_to_library", &MenuHandlers::add_folder_to_library},
    {"action_remove_folder_from_library", &MenuHandlers::remove_folder_from_library},
    {"action_edit_selected", &MenuHandlers::edit_selected},
    {"action_resize_selected", &MenuHandlers::resize_selected},
    {"action_compress_selected", &MenuHandlers::compress_selected},
    {"action_resize_compress_selected", &MenuHandlers::resize_compress_selected},
    {"action_convert_selected", &MenuHandlers::convert_selected},
    {"action_cut", &MenuHandlers::cut},
    {"action_copy", &MenuHandlers::copy},
    {"action_paste", &MenuHandlers::paste},
    {"action_delete_selected", &MenuHandlers::delete_selected},
    {"action_rename_selected", &MenuHandlers::rename_selected},
    {"action_move_to_folder", &MenuHandlers::move_to_folder},
    {"action_copy_to_folder", &MenuHandlers::copy_to_folder},
    {"action_select_all", &MenuHandlers::select_all},
    {"action_deselect_all", &MenuHandlers::deselect_all},
    {"action_invert_selection", &MenuHandlers::invert_selection},
    {"_update_selection_menus", &MenuHandlers::update_selection_menus},
    {"_update_view_menus", &MenuHandlers::update_view_menus},
    {"_update_folders_menu", &MenuHandlers::update_folders_menu},
    {"action_view_library", &MenuHandlers::view_library},
    {"action_start_slideshow", &MenuHandlers::start_slideshow},
    {"action_sort_by_name", &MenuHandlers::sort_by_name},
    {"action_sort_by_date_modified", &MenuHandlers::sort_by_date_modified},
    {"action_sort_by_file_size", &MenuHandlers::sort_by_file_size},
    {"action_sort_ascending", &MenuHandlers::sort_ascending},
    {"action_sort_descending", &MenuHandlers::sort_descending},
    {"action_manage_library_folders", &MenuHandlers::manage_library_folders},
    {"action_rescan_selected_folder", &MenuHandlers::rescan_selected_folder},
    {"action_clear_thumbnail_cache", &MenuHandlers::clear_thumbnail_cache},
    {"action_help_overview", &MenuHandlers::help_overview},
    {"action_help_view_edit", &MenuHandlers::help_view_edit},
    {"action_help_feature_reference", &MenuHandlers::help_feature_reference},
    {"action_help_report_problem", &MenuHandlers::help_report_problem},
    {"action_help_check_updates", &MenuHandlers::help_check_updates},
    {"action_help_open_logs_folder", &MenuHandlers::help_open_logs_folder},
};

// A host that records which handler ran, by the operation's name.
struct Host {
    QMainWindow window;
    QStringList called;
    // Fills only the handlers that are named and leaves the others empty, which is how a test
    // takes an operation away. The handlers hold `this`, so the Host must stay where it is and
    // outlive the menus; the tests declare it first for that reason.
    MenuHandlers table(const QStringList& names) {
        MenuHandlers h;
        // `n = n` copies the name into the handler, since C++17 does not allow a structured
        // binding to be captured by its plain name. `h.*field` picks the member through the
        // pointer stored in kFields.
        for (const auto& [n, field] : kFields)
            if (names.contains(n)) h.*field = [this, n = n] { called << n; };
        return h;
    }
};

QStringList all_handlers() {
    QStringList names;
    for (const auto& [n, field] : kFields) names << n;
    return names;
}

// Depends on kFields being initialized already, which holds because it is defined earlier in this
// same source file.
const QStringList kAllHandlers = all_handlers();

// "text|shortcut|c" per entry ("-" for a separator; c: checkable marks).
QStringList describe(QMenu* menu) {
    // The shortcut field is written even when empty: a checked "Name" gives "Name||on", and the
    // "Sort By" submenu gives "Sort By||>".
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << "-";
            continue;
        }
        // As shown: "&&" is one ampersand.
        QString s = a->text().replace("&&", "&") + "|" + a->shortcut().toString();
        if (a->isCheckable()) s += a->isChecked() ? "|on" : "|off";
        if (a->menu()) s += "|>";
        out << s;
    }
    return out;
}

// Matches the exact title and returns null if there is none. Callers use the result unchecked, so
// a renamed menu makes them crash instead of failing a check.
QMenu* menu_of(QMainWindow& w, const QString& title) {
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

}  // namespace

class TestMenus : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    // Declared after _seam so that it is destroyed first, while the seam it points to still
    // exists.
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;

private Q_SLOTS:
    // Installed once for the whole class; the reset in init() keeps last() from finding a call
    // made by an earlier test.
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }
    void init() { _seam.reset(); }

    void bar_after_build_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        // Each row lists a whole menu in order, separators included, as it stands right after
        // build(). A new entry or a moved separator has to be entered here too.
        QTest::newRow("File") << "File"
                              << QStringList{"Close Image Manager|", "-", "Open Folder…|", "-",
                                             "Add Folder to Library…|", "Remove Folder from Library…|", "-"};
        QTest::newRow("Edit") << "Edit"
                              << QStringList{"Edit Selected…|Ctrl+E", "-", "Resize Selected…|Ctrl+R",
                                             "Compress Images…|Ctrl+Shift+C", "Resize & Compress…|Ctrl+Shift+R",
                                             "Convert Format…|Ctrl+Shift+X", "-", "Cut|Ctrl+X", "Copy|Ctrl+C",
                                             "Paste|Ctrl+V", "-", "Delete Selected|Del", "Rename Selected…|F2", "-",
                                             "Move to Folder…|", "Copy to Folder…|", "-", "Select All|Ctrl+A",
                                             "Deselect All|Ctrl+D", "Invert Selection|"};
        QTest::newRow("View") << "View"
                              << QStringList{"Library View|", "-", "Start Slideshow|F5", "-", "Sort By||>",
                                             "Sort Order||>", "-"};
        QTest::newRow("Folders") << "Folders"
                                 << QStringList{"Exclude From Scan (No-Scan)|", "Scan This Folder (Remove No-Scan)|",
                                                "Manage No-Scan Folders…|", "-", "Rescan Selected Folder|"};
        QTest::newRow("Tools") << "Tools" << QStringList{"-", "Clear Thumbnail Cache|"};
        QTest::newRow("Help") << "Help"
                              << QStringList{"Overview|", "Viewing and Editing|", "Feature Reference|", "-",
                                             "Report a Problem|", "Check for Updates|", "Open Logs Folder|"};
    }

    void bar_after_build() {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        Host host;
        ImageManagerMenus menus(&host.window, host.table(kAllHandlers));
        menus.build();
        QStringList titles;
        for (QAction* a : host.window.menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Folders", "Tools", "Help"}));
        QCOMPARE(describe(menu_of(host.window, menu)), entries);
        // The 18 are four File entries, nine of View (two plain entries, two submenus and the five
        // choices in them), four of Folders and one of Tools. Help entries are not kept in this
        // map.
        QCOMPARE(menus.actions.size(), 18);
        // One for each entry of the Edit menu, Paste and Select All among them.
        QCOMPARE(menus.selection_actions.size(), 15);
        QCOMPARE(describe(menus.actions["view_sort_by_menu"]->menu()),
                 (QStringList{"Name||on", "Date Modified||off", "File Size||off"}));
        QCOMPARE(describe(menus.actions["view_sort_order_menu"]->menu()),
                 (QStringList{"Ascending||on", "Descending||off"}));
    }

    void states_after_build() {
        Host host;
        ImageManagerMenus menus(&host.window, host.table(kAllHandlers));
        menus.build();
        for (QAction* a : menus.selection_actions) QVERIFY(!a->isEnabled());
        // Entries that start disabled. The loop below compares in both directions, so an entry
        // missing from this list has to be enabled, and a listed one has to be disabled.
        const QStringList off{"view_sort_by_menu", "view_sort_order_menu", "sort_by_name", "sort_by_modified",
                              "sort_by_size", "sort_order_asc", "sort_order_desc", "folders_exclude_from_scan",
                              "folders_scan_this_folder", "folders_rescan_selected"};
        for (auto it = menus.actions.cbegin(); it != menus.actions.cend(); ++it)
            QVERIFY2(it.value()->isEnabled() == !off.contains(it.key()), qPrintable(it.key()));
        for (QAction* a : menu_of(host.window, "Help")->actions()) QVERIFY(a->isEnabled());
    }

    void handlers_and_fallbacks() {
        Host host;
        QStringList names = kAllHandlers;
        // Two operations are taken away to reach their fallbacks. "_update_selection_menus" has to
        // remain, because build() throws without it.
        names.removeAll("action_help_report_problem");
        names.removeAll("_update_view_menus");
        ImageManagerMenus menus(&host.window, host.table(names));
        menus.build();
        // Entries reach their operation; the flag of `triggered` is not passed on.
        menus.set_folder_sort_enabled(true);
        // Sorting had to be enabled first: the sort entries start disabled, and QAction::trigger()
        // does nothing on a disabled action.
        menus.actions["sort_by_modified"]->trigger();
        QCOMPARE(host.called, QStringList{"action_sort_by_date_modified"});
        QVERIFY(menus.actions["sort_by_modified"]->isChecked());
        QVERIFY(!menus.actions["sort_by_name"]->isChecked());
        // Choosing the checked entry again must not uncheck it, yet the handler runs a second
        // time.
        menus.actions["sort_by_modified"]->trigger();
        QVERIFY(menus.actions["sort_by_modified"]->isChecked());
        QCOMPARE(host.called.size(), 2);
        // "Open Folder…" has no operation: the parentless "Coming Soon" box.
        menus.actions["file_open_folder"]->trigger();
        const auto* box = _seam.last("message");
        QVERIFY(box);
        QCOMPARE(box->args[0], QString("Coming Soon"));
        const QString host_name = QUrl(QString::fromUtf8(version::WEBSITE_URL)).host();
        // The label is the menu title and the entry joined by " / ", without the ellipsis that the
        // menu shows after "Open Folder".
        QCOMPARE(box->args[1], "'File / Open Folder' is not yet available in this version.\n\nCheck " + host_name +
                                   " for updates.");
        // A label names the entry as shown.
        menus.selection_actions["edit_resize_compress"]->setEnabled(true);
        // Enabled by hand just above, because no selection was reported and Edit entries start
        // disabled.
        menus.selection_actions["edit_resize_compress"]->trigger();
        QCOMPARE(host.called.last(), QString("action_resize_compress_selected"));
        // The View hook's fallback label, each time the menu is about to show.
        Q_EMIT menu_of(host.window, "View")->aboutToShow();
        // 16 is the length of the quoted label, counting both quotes and the space after it; the
        // rest of the message is not compared.
        QCOMPARE(SEAM_LAST(_seam, "message").args[1].left(16), QString("'View / Update' "));
        // The Help fallback opens the support page.
        QAction* report = menu_of(host.window, "Help")->actions()[4];
        // Index 4 counts the separator at index 3, which makes this "Report a Problem".
        report->trigger();
        QCOMPARE(SEAM_LAST(_seam, "open_url").args[0], QString::fromUtf8(version::WEBSITE_URL) + "/support");
    }

    void edit_hook_is_required() {
        Host host;
        // The table lacks the hook that refreshes the Edit menu. For that one build() throws,
        // whereas a missing View hook only leads to a message when the menu is about to show.
        ImageManagerMenus menus(&host.window, host.table({"close_image_manager"}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, menus.build());
    }

    void edit_hook_runs_before_edit_opens() {
        Host host;
        ImageManagerMenus menus(&host.window, host.table(kAllHandlers));
        menus.build();
        // Emitted by hand, so no menu has to be opened. That `called` then holds a single name
        // also shows that build() ran no handler itself.
        Q_EMIT menu_of(host.window, "Edit")->aboutToShow();
        QCOMPARE(host.called, QStringList{"_update_selection_menus"});
    }

    // Enters viewer mode with a known set of states, reports the opposite while inside, then
    // leaves. Recorded entries must return to their state on entering, while the remaining Edit
    // entries keep what was reported last.
    void viewer_mode_records_and_restores() {
        Host host;
        ImageManagerMenus menus(&host.window, host.table(kAllHandlers));
        menus.build();
        menus.set_has_selection(true);
        menus.set_folder_sort_enabled(true);
        // Neither a selection nor sorting enables this entry, so its recorded state is disabled.
        // That matters for the check after leaving.
        QVERIFY(!menus.actions["folders_rescan_selected"]->isEnabled());
        // The 25 entries viewer mode records, with their states on entering.
        QCOMPARE(ImageManagerMenus::library_only_keys().size() + ImageManagerMenus::viewer_gray_edit().size(), 25);
        // The recorded keys live in two maps, and this picks the right one. With the wrong map, []
        // would insert a null pointer and the call on it would crash.
        auto entry_of = [&menus](const QString& key) {
            return ImageManagerMenus::viewer_gray_edit().contains(key) ? menus.selection_actions[key]
                                                                        : menus.actions[key];
        };
        QMap<QString, bool> before;
        for (const QStringList* keys : {&ImageManagerMenus::library_only_keys(), &ImageManagerMenus::viewer_gray_edit()})
            for (const QString& key : *keys) before.insert(key, entry_of(key)->isEnabled());
        // The two lists add up to 25 and the map also holds 25, so no key appears twice.
        QCOMPARE(before.size(), 25);
        menus.set_viewer_mode(true);
        for (const QString& key : ImageManagerMenus::library_only_keys())
            QVERIFY2(!menus.actions[key]->isEnabled(), qPrintable(key));
        for (const QString& key : ImageManagerMenus::viewer_gray_edit())
            QVERIFY2(!menus.selection_actions[key]->isEnabled(), qPrintable(key));
        // Closing and the slideshow remain available in viewer mode.
        QVERIFY(menus.actions["morel_close"]->isEnabled());
        QVERIFY(menus.actions["view_slideshow"]->isEnabled());
        // In viewer mode only the six other Edit entries follow the selection,
        // and the folder operations change nothing.
        menus.set_has_selection(false);
        QVERIFY(!menus.selection_actions["edit_resize"]->isEnabled());
        menus.set_has_selection(true);
        QVERIFY(menus.selection_actions["edit_delete"]->isEnabled());
        // edit_copy is one of the nine Edit entries (15 less the six) that stay disabled in viewer
        // mode, although a selection has just been reported.
        QVERIFY(!menus.selection_actions["edit_copy"]->isEnabled());
        menus.set_folder_target_enabled(true);
        menus.set_folder_sort_enabled(false);
        // Reporting a folder target would otherwise enable this entry; viewer mode holds it back.
        QVERIFY(!menus.actions["folders_rescan_selected"]->isEnabled());
        // The last report before leaving is "no selection", the opposite of the state on entering,
        // so restored entries can be told from those that follow the report.
        menus.set_has_selection(false);
        // Leaving restores the 25 recorded states whatever was reported meanwhile.
        menus.set_viewer_mode(false);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(entry_of(it.key())->isEnabled() == it.value(), qPrintable(it.key()));
        // Recorded as enabled, so it comes back enabled although the last report said that nothing
        // is selected.
        QVERIFY(menus.selection_actions["edit_copy"]->isEnabled());
        // Comes back enabled despite set_folder_sort_enabled(false) in between.
        QVERIFY(menus.actions["sort_by_size"]->isEnabled());
        QVERIFY(!menus.actions["folders_rescan_selected"]->isEnabled());
        // Not among the recorded entries, so it keeps the last reported state.
        QVERIFY(!menus.selection_actions["edit_resize"]->isEnabled());
        // Leaving again without entering changes nothing: the recorded states
        // were let go.
        menus.set_viewer_mode(false);
        QVERIFY(menus.selection_actions["edit_copy"]->isEnabled());
        // Outside viewer mode the report reaches edit_copy again and disables it. If the old
        // record were still held, the next call would wrongly enable it.
        menus.set_has_selection(false);
        menus.set_viewer_mode(false);
        QVERIFY(!menus.selection_actions["edit_copy"]->isEnabled());
    }
};

MOREL_TEST_MAIN(TestMenus)
#include "test_menus.moc"
