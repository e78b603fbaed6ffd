// The editor's Save over a photo it opened keeps what the photo was: its
// first state once in ".morel_originals" (where the image manager's Revert
// finds it), its EXIF block byte for byte but for orientation, size and
// thumbnail, its quality and its chroma sampling. A drawing saved to a new
// file makes no backup.
#include "app/ui/ui_seam.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/window.h"
#include "support/exif_fixtures.h"
#include "support/seam_calls.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_io.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_quality.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace visual_editor;

namespace {

void settle(VisualEditorWindow& w) {
    while (w.is_busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

struct Rig {
    Rig() : scoped(&seam) { window = std::make_unique<VisualEditorWindow>(); }
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped;
    std::unique_ptr<VisualEditorWindow> window;
};

// Opens `path` through the chooser, draws one line and saves over it.
void open_draw_and_save(Rig& rig, const QString& path) {
    VisualEditorWindow& w = *rig.window;
    rig.seam.paths << path;
    w.open_image();
    settle(w);
    w.scene->commit_line(QPointF(0, 0), QPointF(30, 30), Qt::red, 3);
    w.save_image();
    settle(w);
}

QByteArray camera_file(const testenv::ExifBlock& b, int w, int h, int quality, bool chroma_444) {
    void* data = nullptr;
    size_t len = 0;
    testenv::photo_like(w, h, 6.0).write_to_buffer(
        ".jpg", &data, &len,
        vips::VImage::option()->set("strip", true)->set("Q", quality)->set(
            "subsample_mode", chroma_444 ? VIPS_FOREIGN_SUBSAMPLE_OFF : VIPS_FOREIGN_SUBSAMPLE_ON));
    const QByteArray plain(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    QByteArray exif_segment("\xFF\xE1", 2);
    exif_segment.append(char((b.bytes.size() + 2) >> 8)).append(char((b.bytes.size() + 2) & 0xFF)).append(b.bytes);
    qsizetype at = 2;
    if (uchar(plain[2]) == 0xFF && uchar(plain[3]) == 0xE0) at = 4 + ((uchar(plain[4]) << 8) | uchar(plain[5]));
    return plain.left(at) + exif_segment + plain.mid(at);
}

bool chroma_whole(const QByteArray& jpeg) {
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(jpeg);
    if (!m || m->frame.components.size() != 3) return false;
    for (const auto& c : m->frame.components)
        if (c.h != m->frame.components[0].h || c.v != m->frame.components[0].v) return false;
    return true;
}

}  // namespace

class TestWindowSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void save_over_an_opened_photo_keeps_it() {
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0100.jpg");
        testenv::ExifOptions o;
        o.width = 64;
        o.height = 48;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        const QByteArray src = camera_file(b, 64, 48, 92, /*chroma_444=*/true);
        testenv::write_file(path, src);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.seam.paths << path;
        w.open_image();
        settle(w);
        QCOMPARE(w.current_file_path, std::optional<QString>(path));
        w.scene->commit_line(QPointF(0, 0), QPointF(30, 30), Qt::red, 3);
        w.save_image();
        settle(w);
        QCOMPARE(rig.seam.count("message"), 0);
        const QByteArray out = testenv::read_file(path);
        QVERIFY(out != src);
        // The first state, where the viewer's Revert looks for it.
        const QString backup = dir.filePath(".morel_originals/IMG_0100.jpg");
        QCOMPARE(testenv::read_file(backup), src);
        // Upright (stored with orientation 6): 48 x 64.
        const QByteArray kept = testenv::jpeg_exif_payload(out);
        const QByteArray expected = testenv::expected_after_save(b, 48, 64);
        QVERIFY2(kept == expected, qPrintable(testenv::first_difference(kept, expected)));
        const int quality = jpeg_quality::estimate(out).value_or(0);
        QVERIFY2(quality >= 92, qPrintable(QString::number(quality)));
        QVERIFY(chroma_whole(out));

        // A second save keeps the first state as the backup.
        w.scene->commit_line(QPointF(0, 40), QPointF(40, 0), Qt::blue, 3);
        w.save_image();
        settle(w);
        QCOMPARE(testenv::read_file(backup), src);
        QVERIFY(testenv::read_file(path) != out);
    }

    // The photo's first state cannot be kept (a plain file where its folder
    // belongs): the photo is not written over, and the warning says why.
    void a_photo_whose_first_state_cannot_be_kept_stays() {
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0101.jpg");
        const QByteArray src = camera_file(testenv::camera_exif({}), 64, 48, 90, /*chroma_444=*/false);
        testenv::write_file(path, src);
        testenv::write_file(dir.filePath(".morel_originals"), "a file, not a folder");
        Rig rig;
        open_draw_and_save(rig, path);
        QCOMPARE(rig.seam.count("message"), 1);
        const QString text = SEAM_LAST(rig.seam, "message").args.at(1);
        QVERIFY2(text.startsWith("Could not save the image.\n" + path + ": its first state could not be kept: "),
                 qPrintable(text));
        QCOMPARE(testenv::read_file(path), src);
    }

    // Opened through a symbolic link: the photo it leads to is written and
    // backed up beside itself; the link stays a link.
    void save_through_a_link_writes_the_photo() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("shoot"));
        const QString photo = dir.filePath("shoot/IMG_0102.jpg");
        const QString link = dir.filePath("IMG_0102 link.jpg");
        const QByteArray src = camera_file(testenv::camera_exif({}), 64, 48, 90, /*chroma_444=*/false);
        testenv::write_file(photo, src);
        QVERIFY(QFile::link(photo, link));
        Rig rig;
        open_draw_and_save(rig, link);
        QCOMPARE(rig.seam.count("message"), 0);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), photo);
        QVERIFY(testenv::read_file(photo) != src);
        QCOMPARE(testenv::read_file(dir.filePath("shoot/.morel_originals/IMG_0102.jpg")), src);
        QVERIFY(!QFileInfo::exists(dir.filePath(".morel_originals")));
    }

    void a_new_drawing_makes_no_backup() {
        QTemporaryDir dir;
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.scene->commit_line(QPointF(0, 0), QPointF(30, 30), Qt::red, 3);
        rig.seam.paths << dir.filePath("drawing.jpg");
        w.save_image();
        settle(w);
        QVERIFY(QFileInfo(dir.filePath("drawing.jpg")).isFile());
        QVERIFY(!QFileInfo::exists(dir.filePath(".morel_originals")));
        // Saved again over the file it made: still none.
        w.scene->commit_line(QPointF(0, 40), QPointF(40, 0), Qt::blue, 3);
        w.save_image();
        settle(w);
        QVERIFY(!QFileInfo::exists(dir.filePath(".morel_originals")));
    }
};

MOREL_TEST_MAIN(TestWindowSave)
#include "test_window_save.moc"
