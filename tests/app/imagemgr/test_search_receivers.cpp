// The receivers the image manager gives the search results' "Copy Path" and
// "Properties" entries.
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/imagemgr/library/state.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

class TestSearchReceivers : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;

private Q_SLOTS:
    void initTestCase() {
        // No desktop bus: the Properties opener falls back to the seam.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam);
    }

    void copy_path_and_properties() {
        QTemporaryDir lib;
        testenv::write_file(lib.filePath("a <b>.jpg"), "x");
        imagemgr::ImageManagerState{lib.path(), {}}.save();
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        SearchResultsPanel* results = w.right_panel->search_results;
        const QString path = lib.filePath("a <b>.jpg");
        Q_EMIT results->copy_path(path);
        QCOMPARE(QGuiApplication::clipboard()->text(), path);
        _seam.reset();
        Q_EMIT results->show_properties(path);
        QCOMPARE(_seam.count("reveal_in_file_manager"), 1);
        QCOMPARE(SEAM_LAST(_seam, "reveal_in_file_manager").args.value(0), path);
        // A path that no longer exists: nothing happens.
        _seam.reset();
        Q_EMIT results->show_properties(lib.filePath("gone.jpg"));
        QCOMPARE(_seam.count("reveal_in_file_manager"), 0);
    }
};

MOREL_TEST_MAIN(TestSearchReceivers)
#include "test_search_receivers.moc"
