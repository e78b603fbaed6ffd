/*
 * Checks a panel that stacks a feed, a folder view and a search page, and links them with the
 * window around it. Signals of the pages travel outwards through the panel's own signals, while
 * selection commands travel inwards to the page now showing. Loading the feed takes two steps:
 * stage_feed_rebuild stores the arguments, and a later load uses them, disables both buttons
 * during the scan and reports feed_loaded. Many cases compare exact numbers of selectionChanged,
 * so a connection added or dropped in the panel's wiring shows up here.
 */
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "support/test_env.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// What the window asks of the panel through its two doors.
imagemgr::ThumbnailReload& reload(RightStackPanel& p) { return p; }
imagemgr::FeedLoad& load(RightStackPanel& p) { return p; }
// Passed to the panel's constructor as a function, so that it can ask for a square picture of the
// size it needs.
QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    return pix;
}
}  // namespace

// Any widget that offers the selection interface can be a page: the panel
// does not care about its class.
class FakePage : public QWidget, public imagemgr::SelectablePage {
    Q_OBJECT
public:
    QStringList calls;
    void select_all() override { calls << "select_all"; }
    void clear_selection() override { calls << "clear_selection"; }
    void invert_selection() override { calls << "invert_selection"; }
    QStringList get_selected_image_paths() const override { return {"/x/a.jpg", "/x/b.jpg"}; }
};

// A page with no selection at all.
class PlainPage : public QWidget {
    Q_OBJECT
public:
    // Invokable, so a lookup by name through Qt's meta-object system would find these methods.
    // That they stay uncalled proves the panel goes by the interface.
    Q_INVOKABLE void select_all() { ++calls; }
    Q_INVOKABLE QStringList get_selected_image_paths() const { return {"/x/a.jpg"}; }
    int calls = 0;
};

class TestRightStackPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void construction() {
        RightStackPanel p(placeholder);
        QCOMPARE(p.stack->count(), 3);
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);
        // The casts give both sides the type QWidget*, as QCOMPARE needs matching types.
        QCOMPARE(p.stack->widget(RightStackPanel::VIEW_FEED), static_cast<QWidget*>(p.feed));
        QCOMPARE(p.stack->widget(RightStackPanel::VIEW_FOLDER), static_cast<QWidget*>(p.folder_view));
        QCOMPARE(p.stack->indexOf(p.search_results), 2);
        QCOMPARE(p.stack->widget(2), static_cast<QWidget*>(p.search_results));
        QCOMPARE(p.thumb_size, 160);
        QVERIFY(!p.loaded_once());
        // Nothing is staged and nothing remembered at first; both are optionals without a value.
        QVERIFY(!p.pending_rebuild_args() && !p.last_search());
        QCOMPARE(p.btn_load->text(), "Load Folders");
        QCOMPARE(p.btn_load->toolTip(), tooltips::TOOLTIPS.at(u"im_load_folders_btn"));
        QCOMPARE(p.btn_close_feed->toolTip(), tooltips::TOOLTIPS.at(u"im_close_feed"));
        QCOMPARE(p.lbl_wait->text(), QStringLiteral("Click “Load Folders” to scan and show folders with images."));
    }

    void routing_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("feed") << "feed";
        QTest::newRow("folder view") << "folder";
        QTest::newRow("search") << "search";
    }
    void routing() {
        QFETCH(QString, source);
        RightStackPanel p(placeholder);
        const QStringList sent = {"/lib/a.jpg", "/lib/b.jpg"};
        QStringList received;
        QString received_path;
        int received_index = -1;
        // The lambda keeps the list just as it arrives. Assigning a QStringList shares its data
        // instead of copying the entries, which the isSharedWith check below depends on.
        connect(&p, &RightStackPanel::open_viewer, this, [&](const QString& path, const QStringList& l, int i) {
            received_path = path;
            received = l;
            received_index = i;
        });
        QSignalSpy explorer(&p, &RightStackPanel::open_in_explorer);
        // The feed and the folder view send through a separate `signals` object, the search page
        // directly. The panel has to treat all three sources alike.
        if (source == "feed") {
            Q_EMIT p.feed->signals->open_viewer("/lib/b.jpg", sent, 1);
            Q_EMIT p.feed->signals->open_in_explorer("/lib");
        } else if (source == "folder") {
            Q_EMIT p.folder_view->signals->open_viewer("/lib/b.jpg", sent, 1);
            Q_EMIT p.folder_view->signals->open_in_explorer("/lib");
        } else {
            Q_EMIT p.search_results->open_viewer("/lib/b.jpg", sent, 1);
            Q_EMIT p.search_results->open_in_explorer("/lib");
        }
        QCOMPARE(received_path, "/lib/b.jpg");
        QCOMPARE(received_index, 1);
        QCOMPARE(received, sent);
        QVERIFY(received.isSharedWith(sent));  // handed on, not rebuilt
        QCOMPARE(explorer.count(), 1);
        QCOMPARE(explorer.at(0).at(0).toString(), "/lib");
    }

    void routing_other_signals() {
        RightStackPanel p(placeholder);
        QSignalSpy back(&p, &RightStackPanel::folder_back_requested);
        QSignalSpy from_search(&p, &RightStackPanel::open_folder_from_search);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        QSignalSpy explorer(&p, &RightStackPanel::open_in_explorer);
        Q_EMIT p.folder_view->signals->back_to_feed();
        QCOMPARE(back.count(), 1);
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);  // the window decides
        Q_EMIT p.search_results->open_folder_in_manager("/lib/sub");
        QCOMPARE(from_search.at(0).at(0).toString(), "/lib/sub");
        Q_EMIT p.search_results->show_properties("/lib/a.jpg");
        Q_EMIT p.search_results->copy_path("/lib/a.jpg");
        // Properties and copy requests are sent from the same page, but must not end up as a
        // request to open the file manager.
        QCOMPARE(explorer.count(), 0);
        // Wired twice: once by the routing table, once by the tolerant wiring.
        Q_EMIT p.folder_view->signals->selectionChanged();
        QCOMPARE(sel.count(), 2);
        sel.clear();
        Q_EMIT p.feed->signals->selectionChanged();
        // The feed is connected in the same double way as the folder view.
        QCOMPARE(sel.count(), 2);
        sel.clear();
        p.show_search_results({"/lib/a.jpg"});
        p.search_results->list->item(0)->setSelected(true);
        // The search list is connected once, so one selected row gives one signal. Showing the
        // results adds none.
        QCOMPARE(sel.count(), 1);
    }

    void feed_open_button_opens_folder_inside() {
        QTemporaryDir dir;
        RightStackPanel p(placeholder);
        QSignalSpy explorer(&p, &RightStackPanel::open_in_explorer);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        // The feed's request is met inside the panel by switching to the folder page, and is not
        // passed on as open_in_explorer.
        Q_EMIT p.feed->signals->open_in_ui(dir.path());
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FOLDER);
        QCOMPARE(p.folder_view->current_folder.value_or(QString()), dir.path());
        QCOMPARE(explorer.count(), 0);
        QVERIFY(sel.count() >= 1);
    }

    void selection_commands_by_type() {
        RightStackPanel p(placeholder);
        auto* fake = new FakePage;
        // The stack becomes the parent of the page and deletes it, so the test must not.
        p.stack->addWidget(fake);
        p.stack->setCurrentWidget(fake);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        p.select_all();
        p.clear_selection();
        p.invert_selection();
        QCOMPARE(fake->calls, (QStringList{"select_all", "clear_selection", "invert_selection"}));
        // One signal from the panel for each of the three commands.
        QCOMPARE(sel.count(), 3);
        QCOMPARE(p.get_selected_image_paths(), (QStringList{"/x/a.jpg", "/x/b.jpg"}));

        // Methods of the same names without the interface are not reached.
        auto* plain = new PlainPage;
        p.stack->addWidget(plain);
        p.stack->setCurrentWidget(plain);
        sel.clear();
        p.select_all();
        QCOMPARE(plain->calls, 0);
        // With a page that takes no commands the panel also stays silent: it reports a change only
        // when a command could be carried out.
        QCOMPARE(sel.count(), 0);
        QVERIFY(p.get_selected_image_paths().isEmpty());
    }

    void search_page_has_no_commands() {
        RightStackPanel p(placeholder);
        p.show_search_results({"/lib/a.jpg", "/lib/b.jpg"}, "cat", "Library");
        QCOMPARE(p.stack->currentIndex(), 2);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        p.select_all();
        p.clear_selection();
        p.invert_selection();
        QCOMPARE(sel.count(), 0);
        // The commands changed nothing, so nothing is selected. Reading the selection still works
        // on this page, as the row selected by hand below shows.
        QVERIFY(p.get_selected_image_paths().isEmpty());
        p.search_results->list->item(1)->setSelected(true);
        QCOMPARE(p.get_selected_image_paths(), QStringList{"/lib/b.jpg"});
    }

    void folder_view_selection() {
        QTemporaryDir dir;
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.filePath("a.png")));
        QVERIFY(img.save(dir.filePath("b.png")));
        RightStackPanel p(placeholder);
        p.open_folder_in_ui(dir.path());
        // Placed after the folder has been opened, so that signals from opening it are not counted
        // with those of select_all.
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        p.select_all();
        QCOMPARE(p.get_selected_image_paths().size(), 2);
        QCOMPARE(sel.count(), 3);  // the folder view's own report (twice) and the panel's
        p.clear_selection();
        QVERIFY(p.get_selected_image_paths().isEmpty());
    }

    void search_remember_and_restore() {
        RightStackPanel p(placeholder);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        p.restore_last_search("/lib/a.jpg");  // nothing remembered
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);
        QCOMPARE(sel.count(), 0);

        // A search without results still shows its page, with a count of 0. The next call passes
        // no scope, and that part of the line is then left out.
        p.show_search_results({}, "cat", "Library");
        QCOMPARE(p.search_results->lbl->text(),
                 QStringLiteral("Results: 0   |   Query: \"cat\"   |   Scope: Library"));
        p.show_search_results({"/lib/a.jpg", "/lib/b.jpg", "/lib/c.jpg"}, "x");
        QCOMPARE(p.search_results->lbl->text(), QStringLiteral("Results: 3   |   Query: \"x\""));
        QCOMPARE(sel.count(), 0);
        // Leaves the search page, so that restoring has to bring it back as well as fill it.
        p.show_feed();
        p.restore_last_search("/lib/b.jpg");
        QCOMPARE(p.stack->currentIndex(), 2);
        QCOMPARE(p.search_results->list->count(), 3);
        QCOMPARE(p.get_selected_image_paths(), QStringList{"/lib/b.jpg"});
        // A path that is not among the results clears the selection of b.jpg instead of keeping
        // it. The null string below does the same.
        p.restore_last_search("/lib/zzz.jpg");
        QVERIFY(p.get_selected_image_paths().isEmpty());
        p.restore_last_search(QString());
        QVERIFY(p.get_selected_image_paths().isEmpty());
        // Restoring does not use up the remembered search, and it is the latest one with its three
        // paths, not the empty one before it.
        QCOMPARE(p.last_search()->paths.size(), 3);
    }

    void refresh_routing() {
        QTemporaryDir dir;
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString file = dir.filePath("a.png");
        QVERIFY(img.save(file));
        RightStackPanel p(placeholder);
        // The feed is loaded from the same directory, so the file could appear on either page and
        // the checks can tell which of them was refreshed.
        p.feed->rebuild_all_folders_feed(dir.path(), {});
        p.resize(600, 400);
        p.show();
        p.open_folder_in_ui(dir.path());
        // The cache is emptied before each reload; finding the file in it later proves that this
        // reload put it there.
        p.folder_view->forget_thumbnail_cache();
        // Folder view showing: the folder view's tile.
        // Each reload lands from the thumbnail pool.
        reload(p)._refresh_thumbnail_for_path(file);
        QTRY_VERIFY(p.folder_view->thumb_cache().contains(file));
        QCOMPARE(p.feed->loaded_thumbnail_count(), 0);
        // Search showing: still the folder view.
        p.folder_view->forget_thumbnail_cache();
        p.show_search_results({file});
        reload(p)._refresh_thumbnail_for_path(file);
        QTRY_VERIFY(p.folder_view->thumb_cache().contains(file));
        QCOMPARE(p.feed->loaded_thumbnail_count(), 0);
        // Feed showing: only the feed.
        p.folder_view->forget_thumbnail_cache();
        p.show_feed();
        // Showing the feed can start loads of its own. Waiting for them to finish makes the count
        // below a steady starting point.
        QTRY_COMPARE(p.feed->running_thumbnail_count(), 0);
        const int loaded = p.feed->loaded_thumbnail_count();
        reload(p)._refresh_thumbnail_for_path(file);
        QTRY_COMPARE(p.feed->running_thumbnail_count(), 0);
        // A tile that was already loaded is replaced and the count stays the same; if none was
        // loaded, it rises from 0 to 1.
        QCOMPARE(p.feed->loaded_thumbnail_count(), std::max(loaded, 1));
        QVERIFY(!p.folder_view->thumb_cache().contains(file));
    }

    void try_wire_tolerant() {
        RightStackPanel p(placeholder);
        // Null and an object without a fitting signal both give false, without stopping the
        // caller.
        QVERIFY(!p.try_wire(nullptr));
        QObject plain;
        QVERIFY(!p.try_wire(&plain));
        QStackedWidget other;  // has currentChanged(int)
        other.addWidget(new QWidget);
        other.addWidget(new QWidget);
        QVERIFY(p.try_wire(&other));
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        // The first added widget became current at index 0, before the spy existed, so this switch
        // is the one signal counted.
        other.setCurrentIndex(1);
        QCOMPARE(sel.count(), 1);
    }

    void thumb_size() {
        RightStackPanel p(placeholder);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        p.set_thumb_size(96);
        QCOMPARE(p.thumb_size, 96);
        QCOMPARE(p.feed->thumb_size, 96);
        QCOMPARE(p.folder_view->thumb_size, 96);
        // One signal for the whole change, although the size is handed to two pages.
        QCOMPARE(sel.count(), 1);
    }

    void bar_states() {
        QTemporaryDir dir;
        RightStackPanel p(placeholder);
        QSignalSpy loaded(&p, &RightStackPanel::feed_loaded);
        QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
        // Puts the search page in front, so the load without staged arguments can be seen to leave
        // the page alone as well as to show the hint.
        p.show_search_results({});
        load(p)._on_load_clicked();
        QCOMPARE(p.lbl_wait->text(), QStringLiteral("Please pick a Library Root first."));
        QCOMPARE(p.stack->currentIndex(), 2);
        QCOMPARE(loaded.count(), 0);

        p.stage_feed_rebuild(dir.path(), {}, std::nullopt, 80);
        QCOMPARE(p.lbl_wait->text(), QStringLiteral("Click “Load Folders” to open a feed of all folders with images."));

        QStringList during;
        connect(p.feed->signals, &ImageFeedSignals::scan_state, this, [&](bool busy) {
            // Records the bar at the moment the scan begins: the text, then each button as "1" or
            // "0". Afterwards it would be too late, since both buttons are enabled again.
            if (busy) during << p.lbl_wait->text() << QString::number(p.btn_load->isEnabled())
                             << QString::number(p.btn_close_feed->isEnabled());
        });
        sel.clear();
        p.btn_load->click();
        QCOMPARE(during, (QStringList{QStringLiteral("Please wait… scanning (UI will stay responsive)."), "0", "0"}));
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);
        // The end of the scan may come only after the event loop has run, so this waits. The start
        // was announced within the click and could be compared at once.
        QTRY_COMPARE(p.lbl_wait->text(), QStringLiteral("Loaded. Select a folder on the left to open it."));
        QVERIFY(p.btn_load->isEnabled() && p.btn_close_feed->isEnabled());
        QVERIFY(p.loaded_once());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(sel.count(), 2);
        QVERIFY(p.pending_rebuild_args().has_value());  // stays staged

        p.stage_feed_rebuild(dir.path(), {});
        // The wording depends on loaded_once: after a load, new arguments count as changed
        // settings. Closing the feed resets that, and the same call then gives the first wording
        // again.
        QCOMPARE(p.lbl_wait->text(), QStringLiteral("Settings changed. Click “Load Folders” to refresh the feed."));

        sel.clear();
        p.btn_close_feed->click();
        QCOMPARE(sel.count(), 2);
        QVERIFY(!p.loaded_once());
        QCOMPARE(p.lbl_wait->text(),
                 QStringLiteral("Feed closed. Click “Load Folders” to scan and show folders with images."));
        p.stage_feed_rebuild(dir.path(), {});
        QCOMPARE(p.lbl_wait->text(), QStringLiteral("Click “Load Folders” to open a feed of all folders with images."));

        p.stage_feed_rebuild(dir.filePath("missing"), {});
        load(p)._on_load_clicked();
        QCOMPARE(p.feed->lbl_status->text(), "Library root not found: " + dir.filePath("missing"));
        // A root that does not exist also ends in feed_loaded, so a listener is not left waiting;
        // the status label carries the reason.
        QCOMPARE(loaded.count(), 2);
    }

    // Requests made while the feed scans are dropped for good.
    void busy_guards() {
        QTemporaryDir dir;
        RightStackPanel p(placeholder);
        p.stage_feed_rebuild(dir.path(), {});
        QSignalSpy loaded(&p, &RightStackPanel::feed_loaded);
        // The checks sit in a callback. Had the scan never begun, they would not have run and the
        // case would pass without testing anything; a failed check also returns before this is
        // set.
        bool checked = false;
        connect(p.feed->signals, &ImageFeedSignals::scan_state, this, [&](bool busy) {
            if (!busy) return;
            // Made inside the callback, so it counts only what the three refused calls would send.
            QSignalSpy sel(&p, &RightStackPanel::selectionChanged);
            p.open_folder_in_ui(dir.path());
            p.close_feed();
            load(p)._on_load_clicked();
            QCOMPARE(sel.count(), 0);
            QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);
            QVERIFY(!p.folder_view->current_folder.has_value());
            checked = true;
        });
        load(p)._on_load_clicked();
        QVERIFY(checked);
        // The load asked for during the scan did not start a second one.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(p.stack->currentIndex(), RightStackPanel::VIEW_FEED);
        // Looked at again after the scan, because a request put aside instead of dropped would
        // have opened the folder by now.
        QVERIFY(!p.folder_view->current_folder.has_value());
    }
};

MOREL_TEST_MAIN(TestRightStackPanel)
#include "test_right_stack_panel.moc"
