// Under a dark desktop palette every window stays readable, as a user sees
// it: each window is painted and measured, the text colour its palette
// resolves for labels and buttons, and on the painting itself the ink of
// typed texts and placeholders against their fields, of the cells of item
// views (alternating rows included) against their rows, and of check boxes
// and radio buttons in both states (their text, a frame that shows, and a
// mark that tells checked from unchecked).
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/window.h"
#include "app/launcher/dialog_dir_printer.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "app/launcher/ui_main.h"
#include "app/ui/dialog_bulk_rename.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_seam.h"
#include "support/contrast.h"
#include "support/test_env.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Text below 3:1 against its background is hard to read at any size.
constexpr double kMinimumRatio = 3.0;
// A check box or radio button whose frame stands below this from the
// surface around it reads as a blot, not a box.
constexpr double kFrameRatio = 3.0;

void settle(QWidget& w) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Everything a user reads in `w`, painted as it stands.
QStringList faults_in(QWidget* w) {
    QStringList faults = contrast::unreadable_texts(w, kMinimumRatio);
    faults += contrast::unreadable_fields(w, kMinimumRatio);
    faults += contrast::unreadable_cells(w, kMinimumRatio);
    faults += contrast::unreadable_indicators(w, kMinimumRatio, kFrameRatio);
    return faults;
}

}  // namespace

class TestDarkPalette : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ui_seam::RecordingUiSeam seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        paths::ensure_dirs();
        prefs().set_show_welcome(false);
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
        // As the program starts on a dark desktop.
        QPalette palette = contrast::dark_palette();
        file_styles::mend_placeholder_text(palette);
        QApplication::setPalette(palette);
        file_styles::install_app_style();
        // A shoot to list: enough rows for alternating colours.
        QDir().mkpath(dir.filePath("shoot"));
        for (int i = 1; i <= 6; ++i) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::gray);
            QVERIFY(img.save(dir.filePath(QStringLiteral("shoot/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')))));
        }
    }

    void ratio_of_known_colours() {
        QCOMPARE(contrast::ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast::ratio(QColor("#777777"), QColor("#777777")), 1.0);
        // White text on the palette's own dark window reads; on near-white it does not.
        QVERIFY(contrast::ratio(Qt::white, contrast::dark_palette().color(QPalette::Window)) > 7.0);
        QVERIFY(contrast::ratio(Qt::white, QColor("#f7f7f7")) < kMinimumRatio);
    }

    void launcher_is_readable() {
        MainWindow w;
        w.resize(900, 780);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle(w);
        const QStringList faults = faults_in(&w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void image_manager_is_readable() {
        ImageManagerWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle(w);
        const QStringList faults = faults_in(&w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // The tip under the tree and the welcome page take the dark surfaces
        // too, instead of standing as white slabs in the dark window.
        const QImage shot = w.grab().toImage();
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&w) || !label->text().startsWith(QStringLiteral("Tip:"))) continue;
            const QRect area(label->mapTo(&w, QPoint(0, 0)) * shot.devicePixelRatio(),
                             label->size() * shot.devicePixelRatio());
            QCOMPARE(shot.pixelColor(area.center() + QPoint(0, area.height() / 3)).lightness() < 128, true);
        }
        const QPoint centre = w.right_panel->mapTo(&w, w.right_panel->rect().center()) * shot.devicePixelRatio();
        QVERIFY2(shot.pixelColor(centre.x(), centre.y() - 40).lightness() < 128,
                 qPrintable(shot.pixelColor(centre.x(), centre.y() - 40).name()));
    }

    void dialogs_are_readable_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("lot renamer") << "lot renamer";
        QTest::newRow("directory printer") << "directory printer";
        QTest::newRow("advanced rename") << "advanced rename";
    }
    void dialogs_are_readable() {
        QFETCH(QString, dialog);
        std::unique_ptr<QDialog> d;
        const QString shoot = dir.filePath("shoot");
        if (dialog == "lot renamer") d = std::make_unique<LotRenamerDialog>(nullptr, dir.path());
        else if (dialog == "directory printer") d = std::make_unique<DirectoryPrinterDialog>(nullptr, dir.path());
        else d = std::make_unique<AdvancedRenameDialog>(nullptr, dir.path());
        d->resize(1200, 900);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Rows to read: the shoot listed, a text typed.
        if (auto* rename = dynamic_cast<AdvancedRenameDialog*>(d.get())) {
            rename->folder_edit->setText(shoot);
            rename->prefix_edit->setText(QStringLiteral("LOT1_"));
            QCOMPARE(rename->table->model()->rowCount(), 6);
        } else if (auto* printer = dynamic_cast<DirectoryPrinterDialog*>(d.get())) {
            seam.paths << shoot;
            printer->choose_folder();
            printer->generate_list();
            QTRY_VERIFY_WITH_TIMEOUT(printer->btn_generate->isEnabled() && printer->table->rowCount() == 6, 20000);
            printer->txt_custom->setEnabled(true);
        }
        settle(*d);
        const QStringList faults = faults_in(d.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void viewer_is_readable_with_a_picture_data() {
        QTest::addColumn<int>("tab");
        for (int i = 0; i < 4; ++i) QTest::addRow("tab %d", i) << i;
    }
    void viewer_is_readable_with_a_picture() {
        QFETCH(int, tab);
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(120, 90, 60));
        const QString file = dir.filePath("picture.png");
        QVERIFY(img.save(file));
        PhotoViewer v;
        v.resize(1400, 1500);  // tall enough that no tab scrolls
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy shown(&v, &PhotoViewer::pictureShown);
        v.open_single(file);
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toBool());
        if (tab >= v.tools->tabs->count()) QSKIP("no such tab");
        v.tools->tabs->setCurrentIndex(tab);
        settle(v);
        const QStringList faults = faults_in(&v);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

MOREL_TEST_MAIN(TestDarkPalette)
#include "test_dark_palette.moc"
