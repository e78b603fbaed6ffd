// The window's names for the command groups' commands and what only the
// window itself shows of them: its status line, its close, its viewer page
// and menus, and the page it tells the commands is shown.
#include "app/imagemgr/commands/actions/background_batch.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "fixtures.h"
#include "support/test_env.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

using imagemgr::actions::BatchJob;
using imagemgr::actions::BatchLanding;
namespace ops = imagemgr::ops;

namespace {

// OK on whichever option dialog the command opens.
int accept_dialog(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return d.result();
}

void write_image(const QString& path) { QVERIFY(imgfix::write_split(path, 40, 30)); }

}  // namespace

class TestWindowCommands : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;
    std::unique_ptr<QTemporaryDir> _lib;
    std::unique_ptr<ImageManagerWindow> _w;
    int _dialogs = 0;

    QString lib(const QString& rel = {}) { return rel.isEmpty() ? _lib->path() : _lib->filePath(rel); }

    // The window on the folder view of `folder`, with the first `n` tiles selected.
    ImageManagerWindow& window_on(const QString& folder, int n) {
        _w = std::make_unique<ImageManagerWindow>();
        QCoreApplication::processEvents();
        _w->open_folder_in_ui(folder);
        for (int i = 0; i < n; ++i) _w->right_panel->folder_view->list->item(i)->setSelected(true);
        _w->command_hooks.exec_dialog = [this](QDialog& d) {
            ++_dialogs;
            return accept_dialog(d);
        };
        _w->command_hooks.run_batch = [](QWidget*, const QString&, const BatchJob& job) {
            job(ops::BatchControl{})();
        };
        return *_w;
    }

private Q_SLOTS:
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }

    void init() {
        _seam.reset();
        _dialogs = 0;
        _lib = std::make_unique<QTemporaryDir>();
        imagemgr::ImageManagerState{_lib->path(), {}}.save();
    }

    void cleanup() { _w.reset(); }

    // The window's names (the menus and the tile menus call them) reach the
    // command groups.
    void no_selection_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("resize") << "action_resize_selected" << "No images selected to resize.";
        QTest::newRow("compress") << "action_compress_selected" << "No images selected to compress.";
        QTest::newRow("resize_compress") << "action_resize_compress_selected" << "No images selected.";
        QTest::newRow("convert") << "action_convert_selected" << "No images selected to convert.";
        QTest::newRow("edit") << "action_edit_selected" << "No image selected to edit.";
    }

    void no_selection() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.lbl_status->text(), text);
        QCOMPARE(_dialogs, 0);
    }

    // At 1366 x 768 the status line is narrower than a convert's report: the
    // counts stay readable, the error and the output folder give way, and the
    // whole report is the tooltip.
    void counts_stay_readable_on_a_narrow_status_line() {
        const QString name = QString(80, 'n') + ".jpg";
        for (const QString& n : {"a" + name, "b" + name}) testenv::write_file(lib(n), "not an image");
        ImageManagerWindow& w = window_on(lib(), 2);
        w.resize(1366, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.action_convert_selected();
        QCoreApplication::processEvents();
        const QString text = w.lbl_status->text();
        const QString shown = w.lbl_status->shown_text();
        QVERIFY2(shown != text && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.startsWith("Convert to WebP complete. OK: 0 | Failed: 2 | "), qPrintable(shown));
        QCOMPARE(w.lbl_status->toolTip(), text);
    }

    void closing_the_window_cancels_and_waits() {
        ImageManagerWindow& w = window_on(lib(), 0);
        w.show();
        std::atomic<bool> saw_cancel{false};
        std::atomic<bool> finished{false};
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        imagemgr::actions::run_batch_in_background(&w, "Working", [&](const ops::BatchControl& c) -> BatchLanding {
            // Bounded, so that a close that forgets the batch fails instead of hanging.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            saw_cancel = c.cancelled();
            finished = true;
            return {};
        });
        // The close waits for the batch: once the window is shut, the work has ended.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(saw_cancel);
        QVERIFY(finished);
        QVERIFY(!w.isVisible());
    }

    void edit_selected_opens_the_viewer() {
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 0);
        w.right_panel->folder_view->list->item(2)->setSelected(true);
        w.right_panel->folder_view->list->item(1)->setSelected(true);
        w.action_edit_selected();
        QVERIFY(w.viewer_page_shown());
        QCOMPARE(w.viewer->paths(), (QStringList{lib("a.jpg"), lib("b.jpg"), lib("c.jpg")}));
        const int shown = w.viewer->current_index();
        QCOMPARE(w.lbl_status->text(), "Editing: " + QFileInfo(w.viewer->paths()[shown]).fileName());
        QVERIFY(w.menus->viewer_mode());
        QVERIFY(w.menus->selection_actions["edit_resize"]->isEnabled());
    }

    // The commands refresh the page the user is on: the window says whether
    // that is the folder view.
    void the_window_tells_whether_the_folder_page_is_shown() {
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        auto& host = static_cast<imagemgr::actions::CommandHost&>(w);
        QVERIFY(host.folder_page_shown());
        w.show_feed();
        QVERIFY(!host.folder_page_shown());
        w.open_folder_in_ui(lib());
        QVERIFY(host.folder_page_shown());
        QCOMPARE(host.folder_view(), w.right_panel->folder_view);
    }
    void selection_commands_and_aliases_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::newRow("select all") << "action_select_all" << 3;
        QTest::newRow("deselect all") << "action_deselect_all" << 0;
        QTest::newRow("select none") << "action_select_none" << 0;
        QTest::newRow("deselect") << "action_deselect" << 0;
        QTest::newRow("invert") << "action_invert_selection" << 2;
        QTest::newRow("invert alias") << "action_invert" << 2;
    }

    void selection_commands_and_aliases() {
        QFETCH(QString, command);
        QFETCH(int, selected);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 1);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.get_selected_image_paths().size(), selected);
        QCOMPARE(w.menus->selection_actions["edit_copy"]->isEnabled(), selected > 0);
    }
};

MOREL_TEST_MAIN(TestWindowCommands)
#include "test_window_commands.moc"
