// The viewer shows a wide-gamut photo in its true colours, through its
// embedded profile, from the first paint to every redisplay of an edit,
// while the edit session works on the file's own numbers (so a save keeps
// them with their profile).
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "image/image_io.h"
#include "support/colour_patches.h"
#include "support/test_env.h"

#include <QGraphicsPixmapItem>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using vips::VImage;

namespace {

double worst_shown(const QImage& shown, const std::vector<patches::Rgb>& expected) {
    return patches::worst_delta_e(image_io::from_qimage(shown.convertToFormat(QImage::Format_RGB888)), expected);
}

// The patches as a horizontal flip shows them: the columns reversed.
std::vector<patches::Rgb> flipped(const std::vector<patches::Rgb>& c) {
    std::vector<patches::Rgb> out;
    for (int row = 0; row < patches::kRows; ++row)
        for (int col = patches::kCols - 1; col >= 0; --col) out.push_back(c[size_t(row * patches::kCols + col)]);
    return out;
}

}  // namespace

class TestPhotoViewerColours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void adobe_rgb_photo_shows_in_true_colours() {
        QTemporaryDir dir;
        const QString file = dir.filePath("adobe.jpg");
        const QByteArray icc = patches::adobe_rgb();
        const VImage grid = patches::grid(patches::stored_numbers(icc, TYPE_RGB_8), 3, 48, VIPS_INTERPRETATION_sRGB, icc);
        testenv::write_file(file, patches::with_icc_segments(
                                      patches::buffer(grid, ".jpg", VImage::option()->set("Q", 97)->set("strip", true)), icc));
        PhotoViewer v;
        v.resize(1200, 800);
        v.show();
        v.open_single(file);
        QVERIFY(QTest::qWaitFor([&] { return v.edit_session.ready() && !v.busy(); }, 20000));
        QVERIFY(v.pix_item);
        const double shown = worst_shown(v.pix_item->pixmap().toImage(), patches::colours());
        QVERIFY2(shown <= 2.0, qPrintable(QString("shown: ΔE %1").arg(shown)));
        // The session holds the file's numbers, which read as sRGB are dull.
        QVERIFY(worst_shown(v.edit_session.preview(), patches::colours()) > 3.0);
        // An edit is shown through the same profile.
        auto* flip = v.tools->findChild<QPushButton*>(QStringLiteral("btnFlipH"));
        QVERIFY(flip);
        flip->click();
        QVERIFY(QTest::qWaitFor([&] { return v.edit_session.dirty() && !v.busy(); }, 20000));
        QTest::qWait(200);  // the button's flash and the redisplay
        const double edited = worst_shown(v.pix_item->pixmap().toImage(), flipped(patches::colours()));
        QVERIFY2(edited <= 2.0, qPrintable(QString("after an edit: ΔE %1").arg(edited)));
    }
};

MOREL_TEST_MAIN(TestPhotoViewerColours)
#include "test_photo_viewer_colours.moc"
