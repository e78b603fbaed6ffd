#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/tools/crop_interactor.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/ui/ui_seam.h"
#include "image/image_turn.h"
#include "../image_fixtures.h"
#include "support/carried_pictures.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageReader>
#include <QDir>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QProcess>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A JPEG whose EXIF orientation (6) asks for a quarter turn clockwise.
QByteArray jpeg_with_orientation(const QImage& img, quint16 orientation) {
    QByteArray jpeg;
    {
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG", 95);
    }
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto le16 = [&](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) tiff.append(char((v >> (8 * i)) & 0xff)); };
    le16(1);          // one entry
    le16(0x0112);     // Orientation
    le16(3);          // SHORT
    le32(1);          // count
    le16(orientation);
    le16(0);
    le32(0);          // no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int len = app1.size() + 2;
    QByteArray seg("\xff\xe1", 2);
    seg.append(char(len >> 8)).append(char(len & 0xff)).append(app1);
    return jpeg.left(2) + seg + jpeg.mid(2);
}

void write_png(const QString& path, const QImage& img) { QVERIFY(img.save(path, "PNG")); }

// A PNG of a few kilobytes whose header declares `w` x `h` pixels (its data
// covers only a few rows).
QByteArray png_declaring(quint32 w, quint32 h) {
    const auto crc = [](const QByteArray& d) {
        quint32 c = 0xffffffffu;
        for (const char ch : d) {
            c ^= uchar(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
        return b;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        return be32(quint32(data.size())) + typed + be32(crc(typed));
    };
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray idat = qCompress(QByteArray(64 * 1024, '\0')).mid(4);  // zlib stream without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

// A JPEG of `img` cut to half its bytes: its header is whole, its data is not.
QByteArray truncated_jpeg(const QImage& img) {
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return jpeg.left(jpeg.size() / 2);
}

void write_jpeg(const QString& path, const QImage& img) { QVERIFY(img.save(path, "JPEG", 90)); }

// Peak resident memory of this process, in MB.
double peak_rss_mb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The text the scene shows in place of a picture; empty when there is none.
QString scene_text(const PhotoViewer& v) {
    for (QGraphicsItem* item : v.scene->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) return text->toPlainText();
    return {};
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent ev(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// The tuning slider of that name.
QSlider* tune_slider(const PhotoViewer& v, const QString& name) {
    for (const auto& [n, slider] : v.tools->tune_sliders())
        if (n == name) return slider;
    return nullptr;
}

// After a drag's release: the viewer holds what `direct`, the session's own
// commit of the drag's base and final value, made, as one undo step, with the
// whole picture on screen; an undo gives the base back.
void expect_committed_as(PhotoViewer& v, const EditSession& direct, const QImage& base, bool recorded) {
    QVERIFY(fixtures::same_pixels(v.edit_session.preview(), direct.preview()));
    QCOMPARE(v.edit_session.undo_stack().size(), direct.undo_stack().size());
    QCOMPARE(v.edit_session.dirty(), recorded);
    QCOMPARE(v.pix_item->pixmap().size(), QSize(1400, 1000));
    QVERIFY(fixtures::same_pixels(v.pix_item->pixmap().toImage(), direct.preview()));
    if (recorded) {
        v.tools->btn_undo->click();
        QTRY_VERIFY(!v.busy());
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), base));
    }
}

// The slider of a drag family: fill light, straighten, highlight recovery,
// or else the tuning's Contrast.
QSlider* drag_slider(const PhotoViewer& v, const QString& family) {
    return family == u"fill"         ? v.tools->fill_slider
           : family == u"straighten" ? v.tools->straight_slider
           : family == u"highlight"  ? v.tools->highlight_slider
                                     : tune_slider(v, "Contrast");
}

// While alive, this process acts as an unprivileged user, so that a file's
// permission bits hold for it as they do for a user (tests run as root).
struct AsAnotherUser {
    bool active = false;
    AsAnotherUser() { active = ::geteuid() != 0 || ::seteuid(65534) == 0; }
    ~AsAnotherUser() {
        if (::getuid() == 0) (void)::seteuid(0);
    }
};

// A viewer whose view has a fixed viewport size (no scroll bars).
struct Fixture {
    PhotoViewer v;
    explicit Fixture(QSize viewport = QSize(840, 640)) {
        v.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v.view->setFixedSize(viewport);
        v.resize(viewport.width() + 600, viewport.height() + 200);
        v.show();
        if (!QTest::qWaitForWindowExposed(&v)) qWarning("the viewer was never shown");
    }
};

}  // namespace

class TestPhotoViewer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes a 1400 x 1000 pattern as `name` and opens it in `v`; true once
    // the picture is ready for editing.
    QString open_big_pattern(PhotoViewer& v, const QString& name, int seed) const {
        const QString file = path(name);
        write_png(file, fixtures::pattern(1400, 1000, seed));
        v.open_single(file);
        return file;
    }
    static bool edit_ready(const PhotoViewer& v) {
        return QTest::qWaitFor([&] { return v.edit_session.ready() && !v.busy(); }, 20000);
    }
    static bool settle() { QTest::qWait(5); return true; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void constructed_state() {
        PhotoViewer v;
        QCOMPARE(v.zoom_slider->value(), 100);
        QCOMPARE(v.lbl_zoom->text(), "100%");
        QVERIFY(!v.btn_prev->isEnabled() && !v.btn_next->isEnabled() && !v.btn_revert->isEnabled());
        QVERIFY(!v.tools->btn_apply->isEnabled() && !v.tools->btn_undo->isEnabled());
        QCOMPARE(v._crop_preset, "Free");
        QCOMPARE(v.current_index(), -1);
        QCOMPARE(v._cbo_slideshow_speed->currentIndex(), 1);
        QCOMPARE(v._slideshow_interval_ms(), 3000);
        QVERIFY(v._chk_slideshow_loop->isChecked() && v._slideshow_loop);
        QCOMPARE(v.btn_slideshow->text(), QStringLiteral("▶  Slideshow"));
        QCOMPARE(v.btn_fit->objectName(), "FitBtn");
        QCOMPARE(v.lbl_info->objectName(), "InfoLabel");
        auto* root = qobject_cast<QVBoxLayout*>(v.layout());
        QCOMPARE(root->itemAt(2)->layout(), static_cast<QLayout*>(v._slideshow_row));
        QVERIFY(v.get_current_path().isEmpty());
        QSignalSpy back(&v, &PhotoViewer::backRequested);
        v.btn_back->click();
        QCOMPARE(back.count(), 1);
        v._chk_slideshow_loop->setChecked(false);
        QVERIFY(!v._slideshow_loop);
    }

    void label_shortening_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tip");
        const QString name28 = QString(28, 'n');
        QTest::newRow("exact limit") << name28 + " | x" << 28 << name28 + " | x" << name28;
        QTest::newRow("one more") << QString(28, 'a') + "b | x" << 28 << QString(13, 'a') + "…" + QString(9, 'a') + "b | x"
                                  << QString(28, 'a') + "b";
        QTest::newRow("no separator") << QString(100, 'z') << 28 << QString(100, 'z') << "";
        QTest::newRow("empty") << "" << 28 << "" << "";
        QTest::newRow("starts with separator") << " | rest | more" << 28 << " | rest | more" << "";
        QTest::newRow("only first splits") << "a | b | c" << 28 << "a | b | c" << "a";
        // Code points, not UTF-16 units: 30 emoji shorten to 13 + … + 10 emoji.
        const QString e = QString::fromUtf8("\xF0\x9F\x98\x80");
        QString many, head, tail;
        for (int i = 0; i < 30; ++i) many += e;
        for (int i = 0; i < 13; ++i) head += e;
        for (int i = 0; i < 10; ++i) tail += e;
        QTest::newRow("emoji") << many + " | x" << 28 << head + "…" + tail + " | x" << many;
        QTest::newRow("28 emoji fit") << many.left(56) + " | x" << 28 << many.left(56) + " | x" << many.left(56);
        QTest::newRow("default limit") << QString(41, 'q') + " | r" << 40 << QString(25, 'q') + "…" + QString(10, 'q') + " | r"
                                       << QString(41, 'q');
    }
    void label_shortening() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QFETCH(QString, tip);
        TruncatingLabel l(QString(), nullptr, limit);
        l.setText(text);
        QCOMPARE(l.text(), shown);
        QCOMPARE(l.toolTip(), tip);
        QCOMPARE(l.full_text(), text);
    }

    // Too narrow for the whole line: the name (shortened only past its limit)
    // and the position in the list stay whole; the date, dimensions and size
    // between them give way, and a note after the position before them. The
    // tooltip holds the whole line once anything after the name is cut.
    void info_line_narrow_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("spare_chars");  // room beyond name, position and one field, in average characters
        QTest::addColumn<bool>("fields_whole");
        QTest::addColumn<bool>("line_whole");  // all after the name shown
        const QString damaged = QStringLiteral("  |  damaged: VipsJpeg: Premature end of input file");
        QTest::newRow("all fits") << "" << 80 << true << true;
        QTest::newRow("fields cut") << "" << 8 << false << false;
        QTest::newRow("no room for fields") << "" << 0 << false << false;
        QTest::newRow("note cut, fields whole") << damaged << 75 << true << false;
    }
    void info_line_narrow() {
        QFETCH(QString, note);
        QFETCH(int, spare_chars);
        QFETCH(bool, fields_whole);
        QFETCH(bool, line_whole);
        const QString name = QStringLiteral("IMG_20240715_143051_HDR_panorama.jpg");
        const QString fields = QStringLiteral("  |  2026-12-18 10:20  |  100000×100000 px  |  12.34 MB    ");
        const QString position = QStringLiteral("(2 of 8)");
        TruncatingLabel l(QString(), nullptr, 28);
        l.setText(name + fields + position + note);
        const QString short_name = l.text().left(l.text().indexOf(" | "));
        QCOMPARE(short_name.size(), 24);  // 13 + "…" + the last 9 and the space
        const QFontMetrics fm = l.fontMetrics();
        const QMargins m = l.contentsMargins();
        const int least = fm.horizontalAdvance(short_name + " |  …    " + position) + m.left() + m.right();
        l.resize(least + fm.averageCharWidth() * spare_chars, 30);
        l.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        const QString shown = l.shown_text();
        QVERIFY2(fm.horizontalAdvance(shown) <= l.contentsRect().width(), qPrintable(shown));
        QVERIFY2(shown.startsWith(short_name + " |"), qPrintable(shown));
        QVERIFY2(shown.contains(position), qPrintable(shown));
        QCOMPARE(shown.contains(fields.mid(1)), fields_whole);
        QCOMPARE(shown.endsWith(fields.mid(1) + position + note), line_whole);
        QCOMPARE(l.toolTip(), line_whole ? name + " " : name + fields + position + note);
        // Only the name is shortened: from its separator on, the line is kept whole.
        QCOMPARE(l.text().mid(short_name.size()), (name + fields + position + note).mid(name.size() + 1));
    }

    // At its default width the viewer shows a short name and the position
    // whole, however much the rest of the line holds.
    void info_line_keeps_name_and_position_in_the_viewer() {
        QStringList list;
        for (int i = 0; i < 12; ++i) {
            list << path(QString("a2_shoot_%1.png").arg(i, 2, 10, QChar('0')));
            write_png(list.last(), fixtures::solid(30, 20, 10, 20, 30));
        }
        PhotoViewer v;
        v.resize(1200, 800);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.open_images(list, 1);
        QCoreApplication::processEvents();
        const QString shown = v.lbl_info->shown_text();
        QVERIFY2(shown.startsWith("a2_shoot_01.png  |  "), qPrintable(shown));
        QVERIFY2(shown.contains("(2 of 12)"), qPrintable(shown));
        QVERIFY(v.lbl_info->fontMetrics().horizontalAdvance(shown) <= v.lbl_info->contentsRect().width());
    }

    void info_line() {
        write_png(path("info.png"), fixtures::solid(30, 20, 10, 20, 30));
        PhotoViewer v;
        v.open_single(path("info.png"));
        const QString full = v.lbl_info->full_text();
        QVERIFY2(full.startsWith("info.png  |  "), qPrintable(full));
        QVERIFY(full.contains(QStringLiteral("  |  30×20 px  |  ")));
        QVERIFY(full.endsWith(" MB    (1 of 1)"));
        QCOMPARE(v.paths(), QStringList{path("info.png")});
        QCOMPARE(v.get_current_path(), path("info.png"));
    }

    void index_clamped_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("past the end") << 7 << 2;
        QTest::newRow("negative") << -2 << 0;
        QTest::newRow("middle") << 1 << 1;
    }
    void index_clamped() {
        QFETCH(int, index);
        QFETCH(int, shown);
        QStringList list;
        for (int i = 0; i < 3; ++i) {
            list << path(QString("n%1.png").arg(i));
            write_png(list.last(), fixtures::solid(8, 8, 10 * i, 0, 0));
        }
        PhotoViewer v;
        v.open_images(list, index);
        QCOMPARE(v.current_index(), shown);
        QCOMPARE(v.btn_prev->isEnabled(), shown > 0);
        QCOMPARE(v.btn_next->isEnabled(), shown < 2);
        QVERIFY(v.lbl_info->full_text().endsWith(QString("(%1 of 3)").arg(shown + 1)));
        v.open_images({});
        QCOMPARE(v.current_index(), -1);
        QVERIFY(v.lbl_info->text().isEmpty());
        QVERIFY(!v.pix_item);
        QVERIFY(v.edit_session.ready());  // keeps its previous content
    }

    void fit_data() {
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("pct");
        QTest::newRow("scale 0.2") << QSize(140, 100) << QSize(500, 300) << 20;
        QTest::newRow("smaller than viewport") << QSize(840, 640) << QSize(300, 200) << 100;
        QTest::newRow("floor 10") << QSize(60, 60) << QSize(800, 400) << 10;
        QTest::newRow("0.125 to 12") << QSize(140, 140) << QSize(800, 800) << 12;
        QTest::newRow("0.135 to 14 by height") << QSize(440, 140) << QSize(300, 740) << 14;
        QTest::newRow("narrow viewport") << QSize(30, 400) << QSize(10, 10) << 10;
    }
    void fit() {
        QFETCH(QSize, viewport);
        QFETCH(QSize, picture);
        QFETCH(int, pct);
        write_png(path("fit.png"), fixtures::solid(picture.width(), picture.height(), 50, 60, 70));
        Fixture f(viewport);
        QCOMPARE(f.v.view->viewport()->size(), viewport);
        f.v.open_single(path("fit.png"));
        QTRY_COMPARE(f.v.view->zoom_pct(), pct);
        QCOMPARE(f.v.lbl_zoom->text(), QString::number(pct) + "%");
        QCOMPARE(f.v.zoom_slider->value(), pct);
    }

    void zoom_view_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("signals");
        QTest::newRow("0") << 0 << 10 << 1;
        QTest::newRow("-5") << -5 << 10 << 1;
        QTest::newRow("5") << 5 << 10 << 1;
        QTest::newRow("1000") << 1000 << 400 << 1;
        QTest::newRow("same") << 100 << 100 << 0;
        QTest::newRow("150") << 150 << 150 << 1;
    }
    void zoom_view() {
        QFETCH(int, set);
        QFETCH(int, zoom);
        QFETCH(int, signals);
        ZoomView v;
        QSignalSpy spy(&v, &ZoomView::zoomChanged);
        QVERIFY(!v.renderHints().testFlag(QPainter::SmoothPixmapTransform));
        v.set_zoom_pct(set);
        QCOMPARE(v.zoom_pct(), zoom);
        QCOMPARE(spy.count(), signals);
        QCOMPARE(v.transform().m11(), zoom / 100.0);
        QCOMPARE(v.renderHints().testFlag(QPainter::SmoothPixmapTransform), signals > 0);
    }

    void ctrl_wheel_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("zoom");
        QTest::newRow("up") << 100 << 120 << true << 110;
        QTest::newRow("tiny delta") << 100 << 3 << true << 110;
        QTest::newRow("down") << 100 << -120 << true << 90;
        QTest::newRow("horizontal only") << 100 << 0 << true << 90;
        QTest::newRow("at 400") << 400 << 120 << true << 400;
        QTest::newRow("at 10") << 10 << -120 << true << 10;
        QTest::newRow("no ctrl") << 100 << 120 << false << 100;
    }
    void ctrl_wheel() {
        QFETCH(int, start);
        QFETCH(int, dy);
        QFETCH(bool, ctrl);
        QFETCH(int, zoom);
        ZoomView v;
        v.set_zoom_pct(start);
        QSignalSpy spy(&v, &ZoomView::zoomChanged);
        QWheelEvent ev(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(dy == 0 ? 120 : 0, dy), Qt::NoButton,
                       ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.viewport(), &ev);
        QCOMPARE(v.zoom_pct(), zoom);
        QCOMPARE(spy.count(), zoom != start ? 1 : 0);
    }

    void grid_lines_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QLine>>("lines");
        QTest::newRow("900x600") << QSize(900, 600)
                                 << QList<QLine>{QLine(300, 0, 300, 599), QLine(600, 0, 600, 599), QLine(0, 200, 899, 200),
                                                 QLine(0, 400, 899, 400)};
        QTest::newRow("1000x700") << QSize(1000, 700)
                                  << QList<QLine>{QLine(333, 0, 333, 699), QLine(666, 0, 666, 699),
                                                  QLine(0, 233, 999, 233), QLine(0, 466, 999, 466)};
    }
    void grid_lines() {
        QFETCH(QSize, size);
        QFETCH(QList<QLine>, lines);
        const auto got = ZoomView::grid_lines(size);
        QCOMPARE(QList<QLine>(got.begin(), got.end()), lines);
    }

    void exif_rotated_jpeg_upright() {
        // 40 x 20, red on the left: turned a quarter clockwise, red is on top.
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) img.setPixelColor(x, y, Qt::red);
        testenv::write_file(path("exif.jpg"), jpeg_with_orientation(img, 6));
        PhotoViewer v;
        v.open_single(path("exif.jpg"));
        QCOMPARE(v.edit_session.preview().size(), QSize(20, 40));
        const QColor top = v.edit_session.preview().pixelColor(10, 5);
        QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    }

    void transparent_png_keeps_colours() {
        QImage img(4, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, qRgba(200, 10, 20, 0));
        img.setPixel(1, 0, qRgba(5, 250, 6, 0));
        img.setPixel(2, 0, qRgba(7, 8, 240, 128));
        img.setPixel(3, 0, qRgba(90, 91, 92, 255));
        write_png(path("alpha.png"), img);
        PhotoViewer v;
        v.open_single(path("alpha.png"));
        const QImage& p = v.edit_session.preview();
        // Straight colours with their alpha: the session keeps transparency.
        QCOMPARE(p.format(), QImage::Format_RGBA8888);
        QCOMPARE(p.pixelColor(0, 0), QColor(200, 10, 20, 0));
        QCOMPARE(p.pixelColor(1, 0), QColor(5, 250, 6, 0));
        QCOMPARE(p.pixelColor(2, 0), QColor(7, 8, 240, 128));
        QCOMPARE(p.pixelColor(3, 0), QColor(90, 91, 92, 255));
    }

    // A broken file after a good one: the session is emptied, so neither
    // rotate-and-save nor an edit plus Apply can write the good file in the
    // broken one's stead.
    void failed_decode_after_good_one() {
        write_png(path("good.png"), fixtures::solid(40, 20, 200, 0, 0));
        testenv::write_file(path("broken.png"), "not an image");
        const QByteArray good_bytes = testenv::read_file(path("good.png"));
        Fixture f(QSize(200, 200));
        f.v.open_images({path("good.png"), path("broken.png")}, 0);
        QTRY_COMPARE(f.v.view->zoom_pct(), 100);
        f.v.view->set_zoom_pct(150);
        f.v.next_image();
        QVERIFY(f.v.lbl_info->full_text().startsWith("broken.png  |  "));
        QVERIFY(f.v.lbl_info->full_text().contains(QStringLiteral("—×— px")));
        QVERIFY(!f.v.pix_item);
        QVERIFY(f.v._qt_current_img.isNull());
        settle();
        QCOMPARE(f.v.lbl_zoom->text(), "150%");
        QVERIFY(!f.v.edit_session.ready());
        f.v.rotate_left_and_save();
        f.v.tools->btn_sepia->click();
        QVERIFY(!f.v.tools->btn_apply->isEnabled());
        f.v.tools->btn_apply->click();
        QVERIFY(!f.v.edit_session.dirty());
        QCOMPARE(testenv::read_file(path("good.png")), good_bytes);
        QCOMPARE(testenv::read_file(path("broken.png")), QByteArray("not an image"));
        QVERIFY(!QFileInfo::exists(path(".morel_originals/good.png")));
    }

    void rotate_and_save_writes_the_shown_file() {
        write_png(path("turn.png"), fixtures::solid(40, 20, 0, 200, 0));
        PhotoViewer v;
        v.rotate_left_and_save();  // nothing loaded: nothing written
        v.open_single(path("turn.png"));
        v.rotate_right_and_save();
        QCOMPARE(QImage(path("turn.png")).size(), QSize(20, 40));
        QVERIFY(QFileInfo::exists(path(".morel_originals/turn.png")));
        QVERIFY(!v.edit_session.dirty());
        QCOMPARE(v.edit_session.preview().size(), QSize(20, 40));
    }

    void slideshow() {
        QStringList list;
        for (int i = 0; i < 3; ++i) {
            list << path(QString("s%1.png").arg(i));
            write_png(list.last(), fixtures::solid(6, 6, 0, 0, 40 * i));
        }
        PhotoViewer v;
        v.slideshow_play();
        QVERIFY(!v.slideshow_active());
        QVERIFY(!v._slideshow_timer->isActive());
        v.open_images(list, 1);
        v.slideshow_play();
        QVERIFY(v.slideshow_active());
        QCOMPARE(v.btn_slideshow->text(), QStringLiteral("⏸  Pause"));
        QCOMPARE(v._slideshow_timer->interval(), 3000);
        v._cbo_slideshow_speed->setCurrentIndex(2);
        QCOMPARE(v._slideshow_timer->interval(), 1000);
        v._slideshow_tick();
        QCOMPARE(v.current_index(), 2);
        v._slideshow_tick();  // loop: back to the first
        QCOMPARE(v.current_index(), 0);
        QVERIFY(v.slideshow_active());
        v._chk_slideshow_loop->setChecked(false);
        v.next_image();
        v.next_image();
        QCOMPARE(v.current_index(), 2);
        v._slideshow_tick();
        QVERIFY(!v.slideshow_active());
        QCOMPARE(v.btn_slideshow->text(), QStringLiteral("▶  Slideshow"));
        QVERIFY(!v.btn_slideshow->isChecked());
        v._cbo_slideshow_speed->setCurrentIndex(0);  // paused: nothing changes
        QCOMPARE(v._slideshow_timer->interval(), 1000);
    }

    void escape_order() {
        write_png(path("esc.png"), fixtures::pattern(60, 40));
        Fixture f(QSize(300, 300));
        PhotoViewer& v = f.v;
        v.open_images({path("esc.png")});
        v.setFocus();
        v.slideshow_play();
        v.tools->btn_crop_start->click();
        QVERIFY(v._cropper->is_active());
        v._rotate_right();
        QVERIFY(v.edit_session.dirty());
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(!v.slideshow_active());
        QVERIFY(v._cropper->is_active());
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(!v._cropper->is_active());
        QVERIFY(v.tools->btn_crop_start->isEnabled());
        QVERIFY(v.edit_session.dirty());
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(!v.edit_session.dirty());
        // Keys: F5 toggles, A and D step, modifiers ignored.
        QTest::keyClick(&v, Qt::Key_F5);
        QVERIFY(v.slideshow_active());
        QTest::keyClick(&v, Qt::Key_F5);
        QVERIFY(!v.slideshow_active());
    }

    void keys_step() {
        QStringList list;
        for (int i = 0; i < 3; ++i) {
            list << path(QString("k%1.png").arg(i));
            write_png(list.last(), fixtures::solid(6, 6, 40 * i, 0, 0));
        }
        PhotoViewer v;
        v.open_images(list, 0);
        QTest::keyClick(&v, Qt::Key_D);
        QTest::keyClick(&v, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(v.current_index(), 2);
        QTest::keyClick(&v, Qt::Key_D);  // at the end: nothing
        QCOMPARE(v.current_index(), 2);
        QTest::keyClick(&v, Qt::Key_A, Qt::ShiftModifier);
        QCOMPARE(v.current_index(), 1);
        // The arrows also step while the picture area has the focus.
        QTest::keyClick(v.view, Qt::Key_Left);
        QCOMPARE(v.current_index(), 0);
        QTest::keyClick(v.view, Qt::Key_Right);
        QCOMPARE(v.current_index(), 1);
        // And while a clicked button of the viewer keeps the focus.
        const struct {
            QWidget* focus;
            Qt::Key key;
            int index;
        } presses[] = {{v.btn_next, Qt::Key_Right, 2},
                       {v.btn_back, Qt::Key_Left, 1},
                       {v.btn_slideshow, Qt::Key_Left, 0},
                       {v.btn_fit, Qt::Key_Right, 1}};
        for (const auto& p : presses) {
            QTest::keyClick(p.focus, p.key);
            QCOMPARE(v.current_index(), p.index);
        }
        v.btn_prev->click();
        QCOMPARE(v.current_index(), 1);  // deferred to the event loop
        QTRY_COMPARE(v.current_index(), 0);
    }

    void crop_round_trip() {
        write_png(path("crop.png"), fixtures::pattern(300, 200));
        Fixture f(QSize(400, 300));
        PhotoViewer& v = f.v;
        v.open_single(path("crop.png"));
        QTRY_COMPARE(v.view->zoom_pct(), 100);
        QWidget* vp = v.view->viewport();
        const QPoint origin = v.view->mapFromScene(QPointF(0, 0));
        v._crop_apply();  // not started, no rectangle: nothing
        QVERIFY(!v.edit_session.dirty());
        v.tools->btn_crop_start->click();
        QVERIFY(v._cropper->is_active());
        QCOMPARE(v.view->dragMode(), QGraphicsView::NoDrag);
        QVERIFY(!v.tools->btn_crop_start->isEnabled() && v.tools->btn_crop_apply->isEnabled());
        v.tools->btn_crop_apply->click();  // no rectangle yet: stays in crop mode
        QVERIFY(v._cropper->is_active());
        // A 4 px wide rectangle is refused, crop mode stays.
        mouse(vp, QEvent::MouseButtonPress, origin + QPoint(10, 10));
        mouse(vp, QEvent::MouseMove, origin + QPoint(13, 60));
        mouse(vp, QEvent::MouseButtonRelease, origin + QPoint(13, 60));
        v.tools->btn_crop_apply->click();
        QVERIFY(v._cropper->is_active() && !v.edit_session.dirty());
        // 200 x 100 viewport px over the image: 199 x 99 image px.
        mouse(vp, QEvent::MouseButtonPress, origin + QPoint(40, 80));
        mouse(vp, QEvent::MouseMove, origin + QPoint(239, 179));
        mouse(vp, QEvent::MouseButtonRelease, origin + QPoint(239, 179));
        QCOMPARE(v.tools->lbl_crop_size->text(), QStringLiteral("Crop: 199 × 99 px"));
        // Presets while cropping refit the rectangle and the read-out.
        v.tools->cbo_crop->setCurrentText("1:1");
        QCOMPARE(v._cropper->current_rect()->size(), QSize(100, 100));
        QCOMPARE(v.tools->lbl_crop_size->text(), QStringLiteral("Crop: 99 × 99 px"));
        v.tools->cbo_crop->setCurrentText("Free");
        v.tools->btn_crop_apply->click();
        QCOMPARE(v.edit_session.preview().size(), QSize(99, 99));
        QVERIFY(v.edit_session.dirty());
        QVERIFY(!v._cropper->is_active());
        QCOMPARE(v.tools->lbl_crop_size->text(), QStringLiteral("Crop: —"));
        QVERIFY(v.tools->btn_crop_start->isEnabled() && !v.tools->btn_crop_apply->isEnabled());
        QCOMPARE(v.view->dragMode(), QGraphicsView::ScrollHandDrag);
        // Escape on the viewport: the tool cancels itself, the viewer's tail follows.
        v.tools->btn_crop_start->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(vp, &esc);
        QVERIFY(!v._cropper->is_active());
        QVERIFY(v.tools->btn_crop_start->isEnabled() && !v.tools->btn_crop_apply->isEnabled());
        QCOMPARE(v.view->dragMode(), QGraphicsView::ScrollHandDrag);
    }

    void fill_light_protocol() {
        write_png(path("fill.png"), fixtures::pattern(30, 20));
        PhotoViewer v;
        v.open_single(path("fill.png"));
        const QImage original = v.edit_session.preview();
        // Neutral release: base back, no undo entry.
        Q_EMIT v.tools->fillLightPressed();
        Q_EMIT v.tools->fillLightReleased();
        QVERIFY(!v.edit_session.dirty());
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
        // A change without a press neither previews nor commits.
        const quint64 asked = v.tune_preview_asked();
        v.tools->fill_slider->setValue(40);
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
        QCOMPARE(v.tune_preview_asked(), asked);
        Q_EMIT v.tools->fillLightPressed();
        QSignalSpy shown(&v, &PhotoViewer::dragPreviewShown);
        v.tools->fill_slider->setValue(60);
        QVERIFY(!v.edit_session.dirty());
        // The effect is on screen; the session keeps the base until the release.
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toULongLong() == v.tune_preview_asked());
        QVERIFY(!fixtures::same_pixels(v.pix_item->pixmap().toImage(), original));
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
        Q_EMIT v.tools->fillLightReleased();
        QCOMPARE(int(v.edit_session.undo_stack().size()), 1);
        QVERIFY(v.tools->btn_undo->isEnabled());
        v.tools->btn_undo->click();
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
        QVERIFY(!v.tools->btn_undo->isEnabled());
    }

    void straighten_and_tuning_protocol() {
        write_png(path("tune.png"), fixtures::pattern(30, 20));
        PhotoViewer v;
        v.open_single(path("tune.png"));
        const QImage original = v.edit_session.preview();
        Q_EMIT v.tools->straightenPressed();
        QVERIFY(v.view->grid_enabled());
        v.tools->straight_slider->setValue(40);
        Q_EMIT v.tools->straightenReleased();
        QVERIFY(!v.view->grid_enabled());
        QCOMPARE(int(v.edit_session.undo_stack().size()), 1);
        // A tuning change by key starts a drag without a press; all-zero release adds nothing.
        auto* exposure = v.tools->tune_sliders().front().second;
        exposure->setValue(30);
        QVERIFY(v._drags->active(SliderDrags::Family::Tuning));
        exposure->setValue(0);
        Q_EMIT v.tools->tuneReleased("Exposure");
        QCOMPARE(int(v.edit_session.undo_stack().size()), 1);
        QVERIFY(!v._drags->active(SliderDrags::Family::Tuning));
        // Highlight release without a value: one entry, image unchanged.
        const QImage before = v.edit_session.preview();
        Q_EMIT v.tools->highlightRecoveryReleased();
        QCOMPARE(int(v.edit_session.undo_stack().size()), 2);
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), before));
        v.tools->btn_undo->click();
        v.tools->btn_undo->click();
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
    }

    // A tuning drag previews a picture of the view's size on a worker and
    // leaves the working image alone; the release commits what a commit
    // without any drag gives, pixel for pixel, as one undo step, and puts
    // the whole picture back on screen.
    void tuning_drag_commits_as_without_a_drag_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<int>("exposure");  // set meanwhile without a press; 0: untouched
        QTest::newRow("contrast drag") << "Contrast" << QList<int>{5, 12, 20, 33, 47, 50} << 0;
        QTest::newRow("temperature and exposure") << "Temperature" << QList<int>{-10, -40, -75} << 30;
        QTest::newRow("dragged back to zero") << "Saturation" << QList<int>{30, 60, 15, 0} << 0;
    }
    void tuning_drag_commits_as_without_a_drag() {
        QFETCH(QString, slider);
        QFETCH(QList<int>, moves);
        QFETCH(int, exposure);
        Fixture f;
        PhotoViewer& v = f.v;
        const QString file = open_big_pattern(v, "tune_big.png", 3);
        QVERIFY(edit_ready(v));
        const QImage base = v.edit_session.preview();
        QSlider* control = tune_slider(v, slider);
        QSignalSpy shown(&v, &PhotoViewer::tunePreviewShown);
        control->setSliderDown(true);
        for (const int value : moves) control->setValue(value);
        if (exposure != 0) tune_slider(v, "Exposure")->setValue(exposure);
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toULongLong() == v.tune_preview_asked());
        // The screen shows the reduced preview; the session still holds the base.
        QVERIFY(v.pix_item->pixmap().width() <= v.view->viewport()->width());
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), base));
        QVERIFY(!v.edit_session.dirty());
        control->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);

        EditSession direct;
        direct.load_from_pil(base, file);
        const bool recorded = direct.commit_tuning(base, v.tools->get_tuning_values());
        expect_committed_as(v, direct, base, recorded);
    }

    // A fill-light, straighten or highlight-recovery drag keeps what the
    // session's own commit of the drag's base and final value makes, byte for
    // byte, as one undo step, whatever was previewed meanwhile; the whole
    // picture is on screen after it.
    void slider_drag_commits_as_without_a_drag_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QList<int>>("moves");
        QTest::newRow("fill light up") << "fill" << QList<int>{10, 24, 40, 66};
        QTest::newRow("fill light down") << "fill" << QList<int>{-20, -56, -100};
        QTest::newRow("fill light back to zero") << "fill" << QList<int>{30, 60, 0};
        QTest::newRow("straighten") << "straighten" << QList<int>{5, 17, 42};
        QTest::newRow("straighten back") << "straighten" << QList<int>{-30, -73};
        QTest::newRow("straighten back to zero") << "straighten" << QList<int>{12, 0};
        QTest::newRow("highlight") << "highlight" << QList<int>{10, 35, 80};
        QTest::newRow("highlight to zero") << "highlight" << QList<int>{40, 0};
    }
    void slider_drag_commits_as_without_a_drag() {
        QFETCH(QString, family);
        QFETCH(QList<int>, moves);
        Fixture f;
        PhotoViewer& v = f.v;
        const QString file = open_big_pattern(v, "drag_big.png", 5);
        QVERIFY(edit_ready(v));
        const QImage base = v.edit_session.preview();
        QSlider* control = drag_slider(v, family);
        control->setSliderDown(true);
        for (const int value : moves) control->setValue(value);
        control->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);

        EditSession direct;
        direct.load_from_pil(base, file);
        bool recorded = true;
        if (family == u"fill")
            recorded = direct.commit_fill_light(base, v.tools->current_fill_value());
        else if (family == u"straighten")
            recorded = direct.commit_rotate(base, v.tools->current_straight_value() / 100.0 * 5.0);
        else
            direct.commit_highlight_recovery(base, std::clamp(v.tools->highlight_slider->value() / 100.0, 0.0, 1.0));
        QCOMPARE(v.edit_session.preview().format(), direct.preview().format());
        QCOMPARE(v.edit_session.preview().size(), QSize(1400, 1000));
        QVERIFY(v.edit_session.preview() == direct.preview());
        QCOMPARE(v.pix_item->transform(), QTransform());
        QVERIFY(!v.view->grid_enabled());
        expect_committed_as(v, direct, base, recorded);
    }

    // A slider step only hands its preview to the drags' worker: with the
    // worker held, the step has returned while its work waits there, and
    // neither the screen nor the session changed; the preview lands once the
    // worker runs, at the view's size, over the whole picture's place.
    void slider_step_leaves_the_work_to_the_worker_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("fill light") << "fill";
        QTest::newRow("straighten") << "straighten";
        QTest::newRow("highlight recovery") << "highlight";
        QTest::newRow("tuning") << "tuning";
    }
    void slider_step_leaves_the_work_to_the_worker() {
        QFETCH(QString, family);
        Fixture f;
        PhotoViewer& v = f.v;
        open_big_pattern(v, "step_big.png", 6);
        QVERIFY(edit_ready(v));
        QSlider* control = drag_slider(v, family);
        const QImage base = v.edit_session.preview();
        const qint64 screen = v.pix_item->pixmap().cacheKey();
        QSignalSpy shown(&v, &PhotoViewer::dragPreviewShown);
        QThreadPool* worker = v._drags->worker_pool();
        QSemaphore hold;
        worker->start([&hold] { hold.acquire(); });
        // A failed check must not leave the worker held.
        const auto let_go = qScopeGuard([&] {
            hold.release();
            worker->waitForDone();
        });
        control->setSliderDown(true);
        control->setValue(60);
        // Back from the step: its work waits on the worker.
        QVERIFY(v._drags->pending() > 0);
        QCOMPARE(v.edit_session.preview().cacheKey(), base.cacheKey());
        QCOMPARE(v.pix_item->pixmap().cacheKey(), screen);
        QCOMPARE(v.pix_item->transform(), QTransform());
        QVERIFY(shown.isEmpty());
        hold.release();
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toULongLong() == v.tune_preview_asked());
        QCOMPARE(v._drags->pending(), 0);
        QVERIFY(v.pix_item->pixmap().width() < base.width());
        QVERIFY(!v.pix_item->transform().isIdentity());
        QCOMPARE(v.pix_item->sceneBoundingRect().size(), QSizeF(base.size()));
        QVERIFY(fixtures::same_pixels(v.edit_session.preview(), base));
        QVERIFY(!v.edit_session.dirty());
        control->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);
        QVERIFY(v.edit_session.dirty());
        QCOMPARE(v.pix_item->pixmap().size(), base.size());
    }

    // A preview made late never shows over a newer one: values set while
    // the worker is behind are skipped for the newest, and what was made for
    // a drag that has ended lands nowhere, even while a new drag runs.
    void stale_tuning_previews_dropped_data() {
        QTest::addColumn<bool>("drag_ends");
        QTest::newRow("worker behind newer values") << false;
        QTest::newRow("late after its drag ended") << true;
    }
    void stale_tuning_previews_dropped() {
        QFETCH(bool, drag_ends);
        Fixture f;
        PhotoViewer& v = f.v;
        open_big_pattern(v, "tune_late.png", 4);
        QVERIFY(edit_ready(v));
        QSlider* contrast = tune_slider(v, "Contrast");
        QThreadPool* worker = v._drags->worker_pool();
        auto worker_done = [&] {
            worker->waitForDone();
            QCoreApplication::processEvents();
        };
        QSignalSpy shown(&v, &PhotoViewer::tunePreviewShown);
        contrast->setSliderDown(true);
        worker_done();  // the reduced picture is made
        // The worker is held while values come in.
        QSemaphore hold;
        worker->start([&hold] { hold.acquire(); });
        contrast->setValue(20);
        const quint64 first = v.tune_preview_asked();
        contrast->setValue(35);
        const quint64 skipped = v.tune_preview_asked();
        contrast->setValue(50);
        const quint64 newest = v.tune_preview_asked();
        if (drag_ends) {
            contrast->setSliderDown(false);
            QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);
            const QImage committed = v.edit_session.preview();
            QVERIFY(v.edit_session.dirty());
            // A new drag begins on the committed picture.
            contrast->setSliderDown(true);
            hold.release();
            worker_done();
            worker_done();
            QVERIFY(shown.isEmpty());
            QCOMPARE(v.pix_item->pixmap().size(), QSize(1400, 1000));
            QVERIFY(fixtures::same_pixels(v.pix_item->pixmap().toImage(), committed));
            contrast->setValue(60);
            QTRY_COMPARE(shown.size(), 1);
            QVERIFY(shown.last().at(0).toULongLong() > newest);
        } else {
            hold.release();
            QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toULongLong() == newest);
            worker_done();
            QList<quint64> serials;
            for (const QList<QVariant>& signal : shown) serials << signal.at(0).toULongLong();
            QVERIFY(!serials.contains(skipped));
            QVERIFY(std::is_sorted(serials.begin(), serials.end()));
            QCOMPARE(serials.last(), newest);
            QVERIFY(serials.size() <= 2 && (serials.size() == 1 || serials.first() == first));
        }
        contrast->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);
    }

    // The work of a drag that has ended, held back on the worker until the
    // next drag of its kind has begun on the new base, lands nowhere: the
    // screen keeps the committed picture until the new drag's own preview.
    void an_ended_drags_preview_never_lands_in_the_next_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("made");  // the old work made, only its landing still to come
        for (const bool made : {false, true}) {
            const char* when = made ? "made, not yet landed" : "held on the worker";
            QTest::addRow("fill light, old work %s", when) << "fill" << made;
            QTest::addRow("straighten, old work %s", when) << "straighten" << made;
            QTest::addRow("highlight recovery, old work %s", when) << "highlight" << made;
        }
    }
    void an_ended_drags_preview_never_lands_in_the_next() {
        QFETCH(QString, family);
        QFETCH(bool, made);
        Fixture f;
        PhotoViewer& v = f.v;
        open_big_pattern(v, "late_drag.png", 4);
        QVERIFY(edit_ready(v));
        QSlider* control = drag_slider(v, family);
        QThreadPool* worker = v._drags->worker_pool();
        auto worker_done = [&] {
            worker->waitForDone();
            QCoreApplication::processEvents();
        };
        QSignalSpy shown(&v, &PhotoViewer::dragPreviewShown);
        control->setSliderDown(true);
        worker_done();  // the reduced picture is made
        // The worker is held: the preview of the value below waits there.
        QSemaphore hold;
        worker->start([&hold] { hold.acquire(); });
        const auto let_go = qScopeGuard([&] {
            hold.release();  // a spare permit, when the body let go already, holds nothing
            worker->waitForDone();
        });
        control->setValue(control->minimum() + (control->maximum() - control->minimum()) * 3 / 4);
        const quint64 old_work = v.tune_preview_asked();
        QVERIFY(v._drags->pending() > 0);
        if (made) {
            // The old work runs to its end; its landing waits in the event queue.
            hold.release();
            worker->waitForDone();
        }
        control->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);
        QVERIFY(v.edit_session.dirty());
        const QImage committed = v.edit_session.preview();
        const QSize screen_size = v.pix_item->pixmap().size();
        // The next drag of the same kind begins on the committed picture, then
        // the old work runs.
        control->setSliderDown(true);
        if (!made) hold.release();
        worker_done();
        worker_done();
        QVERIFY(shown.isEmpty());
        QCOMPARE(v.pix_item->pixmap().size(), screen_size);
        QVERIFY(fixtures::same_pixels(v.pix_item->pixmap().toImage(), committed));
        control->setValue(control->value() == control->maximum() ? control->minimum() : control->maximum());
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(shown.last().at(0).toULongLong() > old_work);
        control->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.busy(), 20000);
    }

    // A drag's base never outlives the image or the undo: Undo in the middle
    // of a drag must not let the release commit the undone base.
    void drag_state_dropped_on_undo_and_show() {
        write_png(path("d1.png"), fixtures::pattern(30, 20, 1));
        write_png(path("d2.png"), fixtures::pattern(20, 30, 2));
        PhotoViewer v;
        v.open_images({path("d1.png"), path("d2.png")});
        v.tools->highlight_slider->setValue(50);  // base taken, no release
        QVERIFY(v._drags->active(SliderDrags::Family::Highlight));
        v.next_image();
        QVERIFY(!v._drags->active(SliderDrags::Family::Highlight));
        Q_EMIT v.tools->fillLightPressed();
        v.next_image();  // at the end: no show, state kept
        v.prev_image();
        QVERIFY(!v._drags->active(SliderDrags::Family::Fill));
        Q_EMIT v.tools->fillLightReleased();
        QVERIFY(!v.edit_session.dirty());
        QCOMPARE(v.edit_session.preview().size(), QSize(30, 20));
    }

    void button_table() {
        write_png(path("btn.png"), fixtures::pattern(30, 20));
        PhotoViewer v;
        auto state = [&] {
            return QList<bool>{v.tools->btn_apply->isEnabled(), v.tools->btn_cancel->isEnabled(),
                               v.tools->btn_undo->isEnabled(), v.btn_revert->isEnabled()};
        };
        QCOMPARE(state(), (QList<bool>{false, false, false, false}));
        v.open_single(path("btn.png"));
        QCOMPARE(state(), (QList<bool>{false, false, false, false}));
        v.tools->btn_rotate_left->click();
        QCOMPARE(state(), (QList<bool>{true, true, true, false}));
        QCOMPARE(v.edit_session.preview().size(), QSize(20, 30));
        QVERIFY(v.lbl_info->full_text().contains("  |  30×20 px  |  "));
        v.tools->btn_apply->click();
        QCOMPARE(state(), (QList<bool>{false, false, false, true}));
        QCOMPARE(QImage(path("btn.png")).size(), QSize(20, 30));
        // The info line says what the file on disk now holds.
        QVERIFY2(v.lbl_info->full_text().contains("  |  20×30 px  |  "), qPrintable(v.lbl_info->full_text()));
        QCOMPARE(v.lbl_info->full_text(), v._info_text(path("btn.png")) + "    (1 of 1)");
        // After Apply, an edit then Undo shows the saved picture.
        v.tools->btn_flip_h->click();
        v.tools->btn_undo->click();
        QCOMPARE(v.pix_item->pixmap().size(), QSize(20, 30));
        v.tools->btn_sepia->click();
        v.tools->btn_cancel->click();
        QCOMPARE(state(), (QList<bool>{false, false, false, true}));
    }

    void revert_with_seam_answers() {
        write_png(path("rev.png"), fixtures::solid(30, 20, 10, 200, 10));
        const QByteArray first = testenv::read_file(path("rev.png"));
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v._apply_revert();  // nothing loaded: nothing asked
        QCOMPARE(seam.calls.size(), 0);
        v.open_single(path("rev.png"));
        v._apply_revert();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Revert", "No original backup found for this image."}));
        v.tools->btn_rotate_right->click();
        v.tools->btn_apply->click();
        QVERIFY(testenv::read_file(path("rev.png")) != first);
        seam.reset();
        seam.buttons << QMessageBox::No;
        v.btn_revert->click();
        QCOMPARE(SEAM_LAST(seam, "message").args.at(0), "Revert to Original");
        QCOMPARE(SEAM_LAST(seam, "message").args.at(1),
                 "This will overwrite the current edited image with the original.\n\nContinue?");
        QVERIFY(testenv::read_file(path("rev.png")) != first);
        seam.buttons << QMessageBox::Yes;
        v.btn_revert->click();
        QCOMPARE(testenv::read_file(path("rev.png")), first);
        QCOMPARE(v.edit_session.preview().size(), QSize(30, 20));
        QVERIFY(v.edit_session.ready() && !v.edit_session.dirty());
    }

    // Every save of a session goes through, not only the first of the process.
    void every_save_goes_through_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Apply on a picture, then on the next") << "apply";
        QTest::newRow("Rotate Right on two pictures in turn") << "rotate";
        QTest::newRow("Apply after Revert") << "revert";
    }
    void every_save_goes_through() {
        QFETCH(QString, how);
        const QString a = path("turn-" + how + "-a.png"), b = path("turn-" + how + "-b.png");
        write_png(a, fixtures::pattern(30, 20, 1));
        write_png(b, fixtures::pattern(30, 20, 2));
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        const auto turn_and_apply = [&] {
            v.tools->btn_rotate_right->click();
            QTRY_VERIFY(v.edit_session.dirty() && !v.busy());
            v.tools->btn_apply->click();
            QTRY_VERIFY(!v.busy());
        };
        if (how == "rotate") {
            // The viewer's own Rotate Right on each picture in turn (a tile's
            // is the window's file command, tested with the window).
            for (const QString& file : {a, b}) {
                v.open_single(file);
                QTRY_VERIFY(!v.busy() && v.edit_session.path() == file && v.edit_session.ready());
                v.rotate_right_and_save();
                QTRY_VERIFY(QImage(file).size() == QSize(20, 30) && !v.busy() && v.edit_session.ready());
            }
        } else {
            v.open_images({a, b});
            turn_and_apply();
            if (how == "revert") {
                seam.buttons << QMessageBox::Yes;
                v.btn_revert->click();
                QTRY_VERIFY(v.edit_session.ready() && !v.busy());
                QCOMPARE(QImage(a).size(), QSize(30, 20));
                turn_and_apply();
            }
            v.next_image();
            QTRY_VERIFY(v.edit_session.path() == b && v.edit_session.ready() && !v.busy());
            turn_and_apply();
        }
        for (const ui_seam::RecordingUiSeam::Call& call : seam.calls)
            QVERIFY2(call.icon != QMessageBox::Warning, qPrintable(call.args.join(" | ")));
        QCOMPARE(QImage(a).size(), QSize(20, 30));
        QCOMPARE(QImage(b).size(), QSize(20, 30));
        QVERIFY(!v.edit_session.dirty());
    }

    // A picture saved anew by another program after the viewer opened it
    // (its backup there from an earlier session) is never written over, from
    // the first save on.
    void file_saved_elsewhere_after_opening_is_left_alone() {
        const QString file = path("elsewhere.png");
        write_png(file, fixtures::pattern(30, 20, 4));
        {
            PhotoViewer earlier;
            earlier.open_single(file);
            earlier.tools->btn_flip_h->click();
            earlier.tools->btn_apply->click();
            QTRY_VERIFY(!earlier.busy() && !earlier.edit_session.dirty());
        }
        const QString backup = dir.filePath(".morel_originals/elsewhere.png");
        const QByteArray first = testenv::read_file(backup);
        QVERIFY(!first.isEmpty());
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(file);
        QTRY_VERIFY(v.edit_session.ready() && !v.busy());
        write_png(file, fixtures::pattern(40, 10, 5));  // another program's save, in place
        const QByteArray theirs = testenv::read_file(file);
        v.tools->btn_rotate_right->click();
        QTRY_VERIFY(v.edit_session.dirty() && !v.busy());
        v.tools->btn_apply->click();
        QTRY_VERIFY(!v.busy());
        QCOMPARE(SEAM_LAST(seam, "message").args.at(1),
                 "Cannot save '" + file + "': the file was changed on disk since it was opened; the file is left as it is");
        QCOMPARE(testenv::read_file(file), theirs);
        QCOMPARE(testenv::read_file(backup), first);
        QVERIFY(v.edit_session.dirty());
        // The backup there is another picture's: Revert never puts it over theirs.
        seam.buttons << QMessageBox::Yes;
        v._apply_revert();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Revert", "No original backup found for this image."}));
        QCOMPARE(testenv::read_file(file), theirs);
    }

    // When the original cannot be backed up (a plain file where the backup
    // folder goes), the file is not written until the user says so.
    void save_without_backup_asks_first_data() {
        QTest::addColumn<bool>("rotate_and_save");
        QTest::newRow("apply") << false;
        QTest::newRow("rotate and save") << true;
    }
    void save_without_backup_asks_first() {
        QFETCH(bool, rotate_and_save);
        const QString sub = path(rotate_and_save ? "nobackup_rotate" : "nobackup_apply");
        QDir().mkpath(sub);
        write_png(sub + "/x.png", fixtures::pattern(30, 20));
        testenv::write_file(sub + "/.morel_originals", "not a folder");
        const QByteArray first = testenv::read_file(sub + "/x.png");
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(sub + "/x.png");
        const auto save = [&] {
            if (rotate_and_save) v.rotate_right_and_save();
            else {
                v.tools->btn_rotate_right->click();
                v.tools->btn_apply->click();
            }
        };
        seam.buttons << QMessageBox::No;
        save();
        QCOMPARE(seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(seam, "message").icon, QMessageBox::Question);
        QVERIFY2(SEAM_LAST(seam, "message").args.at(1).startsWith("Could not back up '" + sub + "/x.png': "),
                 qPrintable(SEAM_LAST(seam, "message").args.at(1)));
        QCOMPARE(testenv::read_file(sub + "/x.png"), first);
        QCOMPARE(v.edit_session.dirty(), !rotate_and_save);
        seam.buttons << QMessageBox::Yes;
        if (rotate_and_save) v.rotate_right_and_save();
        else v.tools->btn_apply->click();
        QCOMPARE(seam.count("message"), 2);
        QTRY_COMPARE(QImage(sub + "/x.png").size(), QSize(20, 30));
        QVERIFY(!v.edit_session.dirty());
    }

    // A save that fails (a folder where the file should be replaced) warns
    // with the file and keeps the edits.
    void failed_save_warns_and_keeps_edits() {
        const QString sub = path("savefail");
        QDir().mkpath(sub);
        write_png(sub + "/x.png", fixtures::solid(10, 10, 1, 2, 3));
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(sub + "/x.png");
        v.tools->btn_flip_v->click();
        QFile::remove(sub + "/x.png");
        QDir().mkpath(sub + "/x.png");  // now a folder: the replace must fail
        v.tools->btn_apply->click();
        QCOMPARE(seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(seam, "message").icon, QMessageBox::Warning);
        QVERIFY(SEAM_LAST(seam, "message").args.at(1).contains("x.png"));
        QVERIFY(v.edit_session.dirty());
        QVERIFY(v.tools->btn_apply->isEnabled());
    }

    // Each shown image announces its whole picture once (the window's menu
    // refresh follows it); the noise badge follows from its worker.
    void whole_picture_announced_and_noise_badge() {
        write_png(path("menu.png"), fixtures::pattern(40, 30));
        QWidget host;
        auto* v = new PhotoViewer(&host);
        QSignalSpy shown(v, &PhotoViewer::pictureShown);
        v->open_single(path("menu.png"));
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toBool());
        int whole = 0;
        for (const QList<QVariant>& args : shown) whole += args.at(0).toBool() ? 1 : 0;
        QCOMPARE(whole, 1);
        // "—" shows until the worker's estimate arrives; wait for the estimate itself.
        QTRY_VERIFY(v->tools->lbl_noise_level->text().contains(QStringLiteral("  (")) &&
                    !v->tools->lbl_noise_level->text().startsWith(QStringLiteral("—")));
    }

    // A header that declares more than the limit is refused before any
    // decode: the reason shows, memory stays small, nothing can be edited.
    void too_large_picture_refused_from_its_header_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("size");
        QTest::newRow("png") << "huge.png" << png_declaring(40000, 40000) << "40000 x 40000";
        QTest::newRow("35-byte gif") << "huge.gif" << testenv::gif_claiming(65535, 65535) << "65535 x 65535";
        QTest::newRow("progressive jpeg") << "huge.jpg" << testenv::jpeg_claiming(65500, 65500, true)
                                          << "65500 x 65500";
    }
    void too_large_picture_refused_from_its_header() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, size);
        testenv::write_file(path(name), bytes);
        write_png(path("fine.png"), fixtures::solid(30, 20, 1, 2, 3));
        PhotoViewer v;
        v.open_images({path("fine.png"), path(name)}, 1);
        const QString reason =
            path(name) + QStringLiteral(": image too large (%1 pixels; at most 250 megapixels)").arg(size);
        QCOMPARE(v.unreadable_reason(), reason);
        QCOMPARE(scene_text(v), reason);
        QVERIFY(v.lbl_info->full_text().startsWith(name + QStringLiteral("  |  ")));
        QVERIFY(!v.pix_item && !v.busy());
        QVERIFY(!v.edit_session.ready());
        QVERIFY2(peak_rss_mb() < 500, qPrintable(QString::number(peak_rss_mb())));
        v.prev_image();
        QVERIFY(v.unreadable_reason().isEmpty() && scene_text(v).isEmpty());
        QVERIFY(v.edit_session.ready());
    }

    // The message in place of a picture is wrapped inside the view at any
    // width and zoom, so the whole path and the cause can be read.
    void unreadable_message_inside_the_view_data() {
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<int>("zoom");        // set before the file shows
        QTest::addColumn<int>("narrowed_to");  // the view's width afterwards; 0 keeps it
        QTest::newRow("wide") << QSize(840, 640) << 100 << 0;
        QTest::newRow("narrow") << QSize(360, 300) << 100 << 0;
        QTest::newRow("zoomed out") << QSize(840, 640) << 20 << 0;
        QTest::newRow("zoomed in") << QSize(840, 640) << 300 << 0;
        QTest::newRow("view narrowed") << QSize(840, 640) << 100 << 420;
    }
    void unreadable_message_inside_the_view() {
        QFETCH(QSize, viewport);
        QFETCH(int, zoom);
        QFETCH(int, narrowed_to);
        const QString huge = path(QString(120, 'h') + ".png");
        testenv::write_file(huge, png_declaring(100000, 100000));
        Fixture f(viewport);
        f.v.view->set_zoom_pct(zoom);
        f.v.open_single(huge);
        if (narrowed_to > 0) f.v.view->setFixedSize(narrowed_to, viewport.height());
        QCoreApplication::processEvents();
        QVERIFY(f.v.unreadable_reason().endsWith(QStringLiteral(": image too large (100000 x 100000 pixels; at most 250 megapixels)")));
        QCOMPARE(scene_text(f.v), f.v.unreadable_reason());
        QGraphicsItem* text = f.v.scene->items().value(0);
        QVERIFY(text);
        const QRect on_screen =
            text->deviceTransform(f.v.view->viewportTransform()).mapRect(text->boundingRect()).toAlignedRect();
        QVERIFY2(f.v.view->viewport()->rect().contains(on_screen),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(on_screen.x()).arg(on_screen.y()).arg(on_screen.width()).arg(on_screen.height())));
    }

    // An empty file says so, naming the file, instead of an unknown format.
    void empty_file_said_to_be_empty() {
        const QString empty = path("empty_upload.jpg");
        testenv::write_file(empty, QByteArray());
        PhotoViewer v;
        v.open_single(empty);
        QCOMPARE(v.unreadable_reason(), empty + QStringLiteral(": empty file (0 bytes)"));
        QCOMPARE(scene_text(v), v.unreadable_reason());
        QVERIFY(v.lbl_info->full_text().startsWith(QStringLiteral("empty_upload.jpg  |  ")));
        QVERIFY(!v.pix_item && !v.edit_session.ready());
    }

    // A file that cannot be shown says why in its own words: the link to a
    // folder, the dangling or looping link, the missing permission, the
    // decoder's cause of a broken header (not a generic "cannot read").
    void unreadable_files_name_their_cause_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");  // empty: the decoder's own, whatever its words
        QTest::newRow("link to a folder") << "folder" << "is a folder";
        QTest::newRow("dangling link") << "dangling" << "No such file or directory";
        QTest::newRow("looping link") << "loop" << "Too many levels of symbolic links";
        QTest::newRow("no read permission") << "locked" << "Permission denied";
        QTest::newRow("broken PNG header") << "png" << "";
        QTest::newRow("broken JPEG header") << "jpeg" << "";
    }
    void unreadable_files_name_their_cause() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        // Outside the sandbox's private folders, which the other user may not enter.
        QTemporaryDir here(QStringLiteral("/tmp/morel_viewer_XXXXXX"));
        QVERIFY(here.isValid());
        QVERIFY(::chmod(QFile::encodeName(here.path()).constData(), 0711) == 0);
        const QString file = here.filePath("shot.jpg");
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(here.filePath("album")));
            QVERIFY(QFile::link(here.filePath("album"), file));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(here.filePath("nowhere.jpg"), file));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(file, file));
        } else if (kind == "locked") {
            write_png(file, fixtures::solid(8, 8, 1, 2, 3));
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0) == 0);
        } else if (kind == "png") {
            testenv::write_file(file, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18) + QByteArray(40, 'x'));
        } else {
            testenv::write_file(file, QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + QByteArray(40, 'x'));
        }
        PhotoViewer v;
        {
            AsAnotherUser other;
            QVERIFY(other.active);
            v.open_single(file);
        }
        QTRY_VERIFY(!v.busy());
        const QString reason = v.unreadable_reason();
        QVERIFY2(reason.startsWith(file + ": "), qPrintable(reason));
        if (!cause.isEmpty()) QCOMPARE(reason, file + ": " + cause);
        QVERIFY2(!reason.contains("Unable to read image data") && !reason.contains("File not found"),
                 qPrintable(reason));
        QVERIFY2(v.lbl_info->full_text().startsWith("shot.jpg  |  "), qPrintable(v.lbl_info->full_text()));
        QVERIFY(!v.pix_item && !v.edit_session.ready());
    }

    // A FIFO among good files is never opened (an open would wait for a
    // writer): it shows as unreadable and the neighbours still show.
    void fifo_shown_unreadable_without_opening() {
        const QString fifo = path("pipe.jpg");
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
        write_png(path("before.png"), fixtures::solid(8, 8, 9, 9, 9));
        write_png(path("after.png"), fixtures::solid(8, 6, 9, 9, 9));
        PhotoViewer v;
        v.open_images({path("before.png"), fifo, path("after.png")}, 1);
        QCOMPARE(v.unreadable_reason(), fifo + QStringLiteral(": not a regular file"));
        QCOMPARE(v.lbl_info->full_text(), QStringLiteral("pipe.jpg  |  not a regular file    (2 of 3)"));
        QVERIFY(!v.pix_item && !v.edit_session.ready());
        v.next_image();
        QCOMPARE(v.edit_session.preview().size(), QSize(8, 6));
        v.rotate_left_and_save();
        v.prev_image();
        v.rotate_left_and_save();  // the FIFO: nothing to rotate, nothing opened
        QCOMPARE(v.unreadable_reason(), fifo + QStringLiteral(": not a regular file"));
    }

    // Qt's readers fill in a cut BMP or GIF; the image library's strict
    // decode refuses them, so the viewer may show them but never saves over
    // them, and its Rotate leaves them byte for byte.
    void cut_bmp_and_gif_never_saved_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("BMP cut in its rows") << "cut.bmp";
        QTest::newRow("GIF cut in its data") << "cut.gif";
    }
    void cut_bmp_and_gif_never_saved() {
        QFETCH(QString, name);
        const QString cut = path(name);
        QByteArray bytes = testenv::animated_gif(160, 120, 1);  // Qt writes no GIF
        if (name.endsWith(".bmp")) {
            bytes.clear();
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(fixtures::pattern(160, 120).save(&buf, "BMP"));
        }
        bytes.chop(bytes.size() / 3);
        testenv::write_file(cut, bytes);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(cut);
        QTRY_VERIFY(!v.busy());
        v.rotate_right_and_save();
        QTRY_VERIFY(!v.busy());
        v.tools->btn_rotate_left->click();
        v.tools->btn_apply->click();
        QTRY_VERIFY(!v.busy());
        QCOMPARE(testenv::read_file(cut), bytes);
        QVERIFY(!QFileInfo::exists(path(".morel_originals/" + name)));
        // Shown as damaged (with the cause), or not at all.
        QVERIFY(!v.edit_session.damaged().isEmpty() || !v.unreadable_reason().isEmpty());
    }

    // Turns and mirrors alone, then Apply: the file itself is turned, as a
    // tile's Rotate turns it (a JPEG's coefficients moved in one go, an
    // animation with every frame, a PNG's own pixels), never encoded anew
    // from the pixels on screen.
    void turns_alone_apply_as_the_file_turn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("clicks");
        QTest::newRow("JPEG, right twice and a mirror") << "whole.jpg" << QStringList{"right", "right", "flip_h"};
        QTest::newRow("JPEG, left and back") << "whole.jpg" << QStringList{"left", "right"};
        QTest::newRow("JPEG, upside down") << "whole.jpg" << QStringList{"flip_v"};
        QTest::newRow("JPEG turned by its EXIF, left") << "exif6.jpg" << QStringList{"left"};
        QTest::newRow("animated GIF, left and a mirror") << "anim.gif" << QStringList{"left", "flip_v"};
        QTest::newRow("PNG, right") << "a.png" << QStringList{"right"};
        QTest::newRow("PNG, left, mirrored, left") << "b.png" << QStringList{"left", "flip_h", "left"};
    }
    void turns_alone_apply_as_the_file_turn() {
        QFETCH(QString, name);
        QFETCH(QStringList, clicks);
        const QString file = path(name);
        const QImage picture = fixtures::pattern(64, 48);  // whole 16x16 blocks
        if (name == "whole.jpg") write_jpeg(file, picture);
        else if (name == "exif6.jpg") testenv::write_file(file, jpeg_with_orientation(picture, 6));
        else if (name == "anim.gif") testenv::write_file(file, testenv::animated_gif(30, 20, 3));
        else write_png(file, picture);
        const bool png = name.endsWith(".png");
        const QByteArray before = testenv::read_file(file);
        const QString copy = path("copy_" + name);
        testenv::write_file(copy, before);
        std::vector<image_io::Turn> steps;
        for (const QString& c : clicks)
            steps.push_back(c == "left"     ? image_io::Turn::Left
                            : c == "right"  ? image_io::Turn::Right
                            : c == "flip_h" ? image_io::Turn::FlipH
                                            : image_io::Turn::FlipV);
        const QByteArray expected = image_io::turned_file(copy, steps);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(file);
        QTRY_VERIFY(!v.busy() && v.edit_session.ready());
        for (const QString& c : clicks) {
            QPushButton* button = c == "left"     ? v.tools->btn_rotate_left
                                  : c == "right"  ? v.tools->btn_rotate_right
                                  : c == "flip_h" ? v.tools->btn_flip_h
                                                  : v.tools->btn_flip_v;
            button->click();
            QTRY_VERIFY(!v.busy());
        }
        QCOMPARE(int(v.edit_session.undo_stack().size()), int(clicks.size()));
        v.tools->btn_apply->click();
        QTRY_VERIFY(!v.busy() && !v.edit_session.dirty());
        QCOMPARE(seam.count("message"), 0);
        QVERIFY(testenv::read_file(file) == expected);
        // A PNG's pixels are the ones on screen, turned step by step there.
        if (png) QVERIFY(fixtures::same_pixels(QImage(file).convertToFormat(QImage::Format_RGB888), v.edit_session.preview()));
        QCOMPARE(testenv::read_file(path(".morel_originals/" + name)), before);
    }

    // An animated GIF is turned with every frame, never cut to the one shown.
    void animated_gif_rotates_every_frame() {
        const QString anim = path("anim.gif");
        testenv::write_file(anim, testenv::animated_gif(30, 20, 3));
        const QByteArray bytes = testenv::read_file(anim);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(anim);
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.edit_session.preview().size(), QSize(30, 20));
        v.rotate_right_and_save();
        QTRY_VERIFY(testenv::read_file(anim) != bytes);
        QCOMPARE(seam.count("message"), 0);
        QImageReader reader(anim);
        QCOMPARE(reader.imageCount(), 3);
        QCOMPARE(reader.size(), QSize(20, 30));
        QTRY_COMPARE(v.edit_session.preview().size(), QSize(20, 30));
    }

    // A truncated JPEG may be shown, but no edit, rotate-and-save or Apply
    // is ever saved over it: each is refused with the file and the cause.
    void damaged_jpeg_shown_but_never_saved() {
        const QString cut = path("cut.jpg");
        testenv::write_file(cut, truncated_jpeg(fixtures::pattern(160, 120)));
        const QByteArray bytes = testenv::read_file(cut);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.open_single(cut);
        QVERIFY(v.pix_item);
        QVERIFY(!v.edit_session.damaged().isEmpty());
        QVERIFY2(v.lbl_info->full_text().contains(QStringLiteral("  |  damaged: ") + v.edit_session.damaged()),
                 qPrintable(v.lbl_info->full_text()));
        // Said beside the slideshow controls too, where no field cuts it.
        QVERIFY(v.lbl_damaged->isVisibleTo(&v));
        QCOMPARE(v.lbl_damaged->text(), QStringLiteral("Damaged: ") + v.edit_session.damaged());
        const auto refused = [&](int n) {
            QCOMPARE(seam.count("message"), n);
            const QString text = SEAM_LAST(seam, "message").args.value(1);
            QVERIFY2(text.contains(cut) && text.contains(v.edit_session.damaged()), qPrintable(text));
        };
        v.tools->btn_rotate_left->click();
        refused(1);
        v.rotate_right_and_save();
        refused(2);
        v.tools->btn_upscale->click();
        refused(3);
        // A slider edit stays on screen, but Apply refuses to write it.
        Q_EMIT v.tools->fillLightPressed();
        v.tools->fill_slider->setValue(50);
        Q_EMIT v.tools->fillLightReleased();
        QVERIFY(v.edit_session.dirty());
        v.tools->btn_apply->click();
        refused(4);
        QVERIFY(!v.edit_session.save_overwrite().ok());
        QCOMPARE(testenv::read_file(cut), bytes);
        QVERIFY(!QFileInfo::exists(path(".morel_originals/cut.jpg")));
        // A whole picture shown next says nothing of damage.
        write_jpeg(path("whole.jpg"), fixtures::pattern(160, 120));
        v.open_single(path("whole.jpg"));
        QVERIFY(v.pix_item && v.edit_session.damaged().isEmpty());
        QVERIFY(!v.lbl_damaged->isVisibleTo(&v));
    }

    // A large JPEG is painted first from a reduced decode that covers the
    // fitted size; the whole picture replaces it, and only then can it be
    // edited or zoomed beyond the fit.
    void first_look_replaced_by_the_whole_picture() {
        const QString big = path("big.jpg");
        write_jpeg(big, fixtures::pattern(1600, 1200));
        Fixture f(QSize(240, 220));  // fits at 12 %: 192 x 144, so 1/8 (200 x 150) covers it
        PhotoViewer& v = f.v;
        struct Shown {
            bool whole;
            QSize pixmap;
            bool ready;
            bool tools_enabled;
            int ceiling;
            int slider;
            int slider_max;
        };
        QList<Shown> shown;
        int slider_pushed = 0;
        connect(&v, &PhotoViewer::pictureShown, this, [&](bool whole) {
            shown.append({whole, v.pix_item->pixmap().size(), v.edit_session.ready(), v.tools->isEnabled(),
                          v.view->zoom_ceiling(), v.zoom_slider->value(), v.zoom_slider->maximum()});
            if (whole) return;
            // An edit asked for while only the first look shows does nothing.
            v.tools->btn_rotate_left->click();
            // Nor does a zoom beyond the fit: the slider goes back to it.
            v.zoom_slider->setValue(200);
            slider_pushed = v.zoom_slider->value();
        });
        v.open_single(big);
        QVERIFY(v.busy());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_COMPARE(shown.size(), 2);
        QTRY_VERIFY(!v.busy());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(shown[0].whole, false);
        QCOMPARE(shown[0].pixmap, QSize(200, 150));
        QVERIFY(!shown[0].ready && !shown[0].tools_enabled);
        QCOMPARE(shown[0].ceiling, 12);
        // The slider shows the fitted zoom on its whole range, from the first
        // look on, and does not move when the whole picture comes.
        for (const Shown& s : shown) {
            QCOMPARE(s.slider, 12);
            QCOMPARE(s.slider_max, 400);
        }
        QCOMPARE(slider_pushed, 12);
        QCOMPARE(v.zoom_slider->value(), 12);
        QCOMPARE(v.lbl_zoom->text(), QString("12%"));
        QCOMPARE(shown[1].whole, true);
        QCOMPARE(shown[1].pixmap, QSize(1600, 1200));
        QVERIFY(shown[1].ready);
        QCOMPARE(v.view->zoom_pct(), 12);
        QCOMPARE(v.view->zoom_ceiling(), 400);
        QVERIFY(!v.edit_session.dirty());
        QCOMPARE(v.edit_session.preview().size(), QSize(1600, 1200));
        // Edits now act on the whole picture, on the worker.
        v.tools->btn_rotate_left->click();
        QVERIFY(v.busy());
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.edit_session.preview().size(), QSize(1200, 1600));
        QCOMPARE(v.pix_item->pixmap().size(), QSize(1200, 1600));
    }

    // Opening a large picture with a long name: the progress line names it
    // but never makes the viewer wider than a 1366-pixel screen.
    void progress_line_keeps_the_width() {
        const QString big = path(QString(150, 'p') + ".png");
        write_png(big, fixtures::pattern(1200, 1000, 3));
        PhotoViewer v;
        v.resize(1366, 700);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.open_single(big);
        QVERIFY(v.busy() && v.lbl_busy->isVisibleTo(&v));
        QVERIFY(v.lbl_busy->text().contains(QFileInfo(big).fileName()));
        QVERIFY2(v.minimumSizeHint().width() <= 1366, qPrintable(QString::number(v.minimumSizeHint().width())));
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.width(), 1366);
    }

    // Apply and rotate-and-save of a large picture run on the worker; a
    // result for an image no longer shown is dropped.
    void large_picture_saves_on_the_worker() {
        const QString big = path("wide.png");
        write_png(big, fixtures::pattern(1200, 1000, 3));
        write_png(path("next.png"), fixtures::solid(10, 10, 1, 1, 1));
        PhotoViewer v;
        QSignalSpy saved(&v, &PhotoViewer::fileSaved);
        // Asked before the whole picture came (as the folder view's Rotate
        // does): the turn waits for it.
        v.open_images({big, path("next.png")}, 0);
        v.rotate_right_and_save();
        QVERIFY(v.busy());
        QTRY_VERIFY(saved.count() == 1 && v.edit_session.ready() && !v.busy());
        QCOMPARE(saved.at(0).at(0).toString(), big);
        QCOMPARE(QImage(big).size(), QSize(1000, 1200));
        QCOMPARE(v.edit_session.preview().size(), QSize(1000, 1200));
        v.tools->btn_rotate_left->click();
        QTRY_VERIFY(v.edit_session.dirty() && !v.busy());
        v.tools->btn_apply->click();
        QVERIFY(v.busy() && !v.tools->isEnabled() && v.lbl_busy->isVisibleTo(&v));
        QTRY_VERIFY(!v.busy());
        QVERIFY(v.tools->isEnabled() && !v.lbl_busy->isVisibleTo(&v));
        QCOMPARE(saved.count(), 2);
        QCOMPARE(QImage(big).size(), QSize(1200, 1000));
        QVERIFY(!v.edit_session.dirty());
        QCOMPARE(v.pix_item->pixmap().size(), QSize(1200, 1000));  // the saved picture stays on screen
        // Undo and Cancel of a large picture: the screen follows the session.
        v.tools->btn_flip_v->click();
        QTRY_VERIFY(v.edit_session.dirty() && !v.busy());
        v.tools->btn_rotate_right->click();
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.pix_item->pixmap().size(), QSize(1000, 1200));
        v.tools->btn_undo->click();
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.pix_item->pixmap().size(), QSize(1200, 1000));
        v.tools->btn_cancel->click();
        QTRY_VERIFY(!v.busy());
        QVERIFY(!v.edit_session.dirty());
        QVERIFY(fixtures::same_pixels(v.pix_item->pixmap().toImage(), v.edit_session.preview()));
        // Stepping on while an edit runs: its result is dropped.
        v.tools->btn_flip_h->click();
        QVERIFY(v.busy());
        v.next_image();
        QTRY_VERIFY(!v.busy());
        QCOMPARE(v.edit_session.path(), path("next.png"));
        QVERIFY(!v.edit_session.dirty());
    }

    void remove_bg_opens_site() {
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PhotoViewer v;
        v.tools->btn_remove_bg->click();
        QCOMPARE(seam.count("open_url"), 1);
        const QUrl url(SEAM_LAST(seam, "open_url").args.value(0));
        QVERIFY(url.scheme() == "https" || url.scheme() == "http");
        QVERIFY(!url.host().isEmpty());
    }
};

MOREL_TEST_MAIN(TestPhotoViewer)
#include "test_photo_viewer.moc"
