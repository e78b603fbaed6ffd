#include "app/platform/ui_seam.h"
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/clipboard_io.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/properties_bar.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/styles.h"
#include "app/visual_editor/toolbar.h"
#include "app/visual_editor/window.h"
#include "fake_scene.h"
#include "support/test_env.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace visual_editor;
using vetest::solid;

namespace {

QString write_png(const QString& dir, const QString& name, int w, int h) {
    const QString path = QDir(dir).filePath(name);
    solid(w, h, Qt::red).save(path, "PNG");
    return path;
}

struct Rig {
    Rig() : scoped(&seam) { window = std::make_unique<VisualEditorWindow>(); }
    void draw() { window->scene->commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3); }
    platform::RecordingUiSeam seam;
    platform::ScopedUiSeam scoped;
    std::unique_ptr<VisualEditorWindow> window;
};

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void start_state() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QCOMPARE(w.objectName(), APP_OBJECT_NAME);
        QCOMPARE(w.windowTitle(), APP_TITLE);
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(w.status_tool->text(), QStringLiteral("Tool: Select"));
        QCOMPARE(w.status_image->text(), QStringLiteral("1600 \u00D7 1000"));
        QCOMPARE(w.status_file->text(), QStringLiteral("Untitled"));
        QVERIFY(w.status_selection->text().isEmpty());
        QVERIFY(w.status_autosave->text().isEmpty());
        QCOMPARE(w.tool_state()->active_tool, TOOL_SELECT);
        QCOMPARE(w.canvas->active_tool(), TOOL_SELECT);
        QVERIFY(w.tool_panel->button_group->checkedButton()->text().endsWith("Select"));
        QCOMPARE(w.tool_panel->width(), 104);
        QCOMPARE(w.styleSheet(), build_stylesheet());
        QVERIFY(!w.act_undo->isEnabled());
        QCOMPARE(w.act_undo->text(), QStringLiteral("Undo"));
        QVERIFY(w.act_redo->shortcuts().contains(QKeySequence("Ctrl+Y")));
        QCOMPARE(w.act_redo->shortcuts().first(), QKeySequence(QKeySequence::Redo));
        QCOMPARE(w.recent_menu->actions().size(), 1);
        QCOMPARE(w.recent_menu->actions().first()->text(), QStringLiteral("(none)"));
        QVERIFY(!w.recent_menu->actions().first()->isEnabled());
    }

    void size_rule_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1040") << QSize(1920, 1040) << QSize(1200, 820);
        QTest::newRow("1366x728") << QSize(1366, 728) << QSize(1200, 700);
        QTest::newRow("1024x728") << QSize(1024, 728) << QSize(904, 700);
        QTest::newRow("small 800x560") << QSize(800, 560) << QSize(900, 700);
        QTest::newRow("no screen") << QSize() << QSize(1200, 820);
    }
    void size_rule() {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        const std::optional<QSize> area = available.isValid() ? std::optional<QSize>(available) : std::nullopt;
        QCOMPARE(starting_window_size(area), size);
    }

    void text_twice_gives_select() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w._set_active_tool(TOOL_TEXT);
        QCOMPARE(w.canvas->active_tool(), TOOL_TEXT);
        w._set_active_tool(TOOL_TEXT);
        QCOMPARE(w.tool_state()->active_tool, TOOL_SELECT);
        QCOMPARE(w.canvas->active_tool(), TOOL_SELECT);
        QVERIFY(w.tool_panel->button_group->checkedButton()->text().endsWith("Select"));
        w._set_active_tool(TOOL_LINE);
        w._set_active_tool(TOOL_LINE);
        QCOMPARE(w.canvas->active_tool(), TOOL_LINE);
    }

    void discard_question_only_with_content() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QVERIFY(w._confirm_discard());
        QCOMPARE(rig.seam.count("message"), 0);
        rig.draw();
        QVERIFY(!w._confirm_discard());  // the recording seam answers Cancel
        QCOMPARE(rig.seam.last("message")->args,
                 QStringList({"Close Project", "Close the current project? Unsaved changes will be lost."}));
        rig.seam.buttons << QMessageBox::Yes;
        QVERIFY(w._confirm_discard());
    }

    void new_canvas_and_close_project() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.set_new_canvas_hook([](QWidget*) { return std::make_optional(std::make_pair(800, 600)); });
        w.new_canvas();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 800, 600));
        QCOMPARE(w.status_image->text(), QStringLiteral("800 \u00D7 600"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("New canvas 800 \u00D7 600"));
        w.set_new_canvas_hook([](QWidget*) { return std::optional<std::pair<int, int>>(); });
        rig.draw();
        rig.seam.buttons << QMessageBox::Yes;
        w.new_canvas();  // rejected dialog: nothing changes
        QVERIFY(w.scene->has_content());
        rig.seam.buttons << QMessageBox::Yes;
        w.close_project();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1600, 1000));
        QCOMPARE(w.status_image->text(), QStringLiteral("1600 \u00D7 1000"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Project closed"));
    }

    void paste_into_empty_and_drawn() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QGuiApplication::clipboard()->clear();
        w.paste_image();
        QCOMPARE(rig.seam.last("message")->args, QStringList({"Paste", "No image in clipboard."}));
        QGuiApplication::clipboard()->setImage(solid(40, 30, Qt::blue).toImage());
        w.paste_image();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 40, 30));
        QCOMPARE(w.status_file->text(), QStringLiteral("Clipboard"));
        w.paste_image();  // content: a floating layer
        QVERIFY(w.scene->import_item());
        QCOMPARE(w.canvas->import_item(), w.scene->import_item());
        QCOMPARE(w.status->currentMessage(),
                 QStringLiteral("Move \u2192 click to place \u2192 click outside to stamp  |  Esc to cancel"));
    }

    void crop_without_band_and_empty_transforms() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.crop_to_selection();
        QCOMPARE(rig.seam.last("message")->args, QStringList({"Crop", "Draw a selection first."}));
        w.rotate_left();
        w.flip_horizontal();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1600, 1000));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        rig.draw();
        w.rotate_left();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1000, 1600));
        w.scene->set_selection_rect(QRectF(0, 0, 100, 100));
        w.crop_to_selection();
        QCOMPARE(w.status_file->text(), QStringLiteral("Cropped"));
        QVERIFY(!w.current_file_path);
    }

    void duplicate_and_delete_act_once() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        rig.draw();
        for (QGraphicsItem* i : w.scene->items()) {
            if (!w.scene->fixed_items().contains(i)) i->setSelected(true);
        }
        w.canvas->setFocus();
        QTest::keyClick(w.canvas, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.scene->undo_stack->count(), 2);
        QCOMPARE(w.act_undo->text(), QStringLiteral("Undo Duplicate"));
        QTest::keyClick(w.canvas, Qt::Key_Delete);
        QCOMPARE(w.scene->undo_stack->count(), 3);
        rig.seam.buttons << QMessageBox::Yes;
    }

    void save_suffix_rule_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");  // empty: the warning, nothing written
        QTest::newRow("none, PNG filter") << "shot" << "PNG Image (*.png)" << "shot.png";
        QTest::newRow("none, BMP filter") << "shot" << "BMP Image (*.bmp)" << "shot.bmp";
        QTest::newRow("none, JPEG filter") << "shot" << "JPEG Image (*.jpg *.jpeg)" << "shot.jpg";
        QTest::newRow("kept over filter") << "shot.png" << "JPEG Image (*.jpg *.jpeg)" << "shot.png";
        QTest::newRow("unknown suffix") << "shot.xyz" << "JPEG Image (*.jpg *.jpeg)" << "";
    }
    void save_suffix_rule() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QTemporaryDir dir;
        platform::RecordingUiSeam seam;
        platform::ScopedUiSeam scoped(&seam);
        seam.paths << dir.filePath(chosen);
        // The recording seam reports the first filter; answer the chosen one.
        struct FilterSeam : platform::RecordingUiSeam {
            QString filter;
            QString save_file_name(QWidget* p, const QString& c, const QString& d, const QString& f,
                                   QString* selected) override {
                const QString path = RecordingUiSeam::save_file_name(p, c, d, f, selected);
                if (selected) *selected = filter;
                return path;
            }
        } filter_seam;
        filter_seam.filter = filter;
        filter_seam.paths << dir.filePath(chosen);
        platform::ScopedUiSeam scoped2(&filter_seam);
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const std::optional<QString> path = save_image_via_dialog(image, nullptr, "untitled.jpg");
        if (written.isEmpty()) {
            QVERIFY(!path);
            QCOMPARE(filter_seam.last("message")->args, QStringList({"Save Image", "Could not save the image."}));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        } else {
            QCOMPARE(*path, dir.filePath(written));
            QImageReader reader(*path);
            QCOMPARE(QString::fromLatin1(reader.format()), QFileInfo(written).suffix() == "jpg" ? "jpeg" : QFileInfo(written).suffix());
            QCOMPARE(reader.size(), QSize(20, 10));
        }
    }

    void suggest_save_path_table_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "" << "untitled.jpg";
        QTest::newRow("png") << "/pics/shoe.png" << "/pics/shoe_edited.jpg";
        QTest::newRow("double extension") << "/pics/box.front.webp" << "/pics/box.front_edited.jpg";
        QTest::newRow("no extension") << "/pics/shoe" << "/pics/shoe_edited.jpg";
        QTest::newRow("repeated") << "/pics/shoe_edited.jpg" << "/pics/shoe_edited_edited.jpg";
        QTest::newRow("leading dot kept") << "/pics/.hidden.png" << "/pics/.hidden_edited.jpg";
        QTest::newRow("dotted folder") << "/pi.cs/shoe" << "/pi.cs/shoe_edited.jpg";
    }
    void suggest_save_path_table() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(suggest_save_path(source), expected);
    }

    void exif_rotated_jpeg_opens_upright() {
        QTemporaryDir dir;
        const QString path = dir.filePath("portrait.jpg");
        QImage landscape(40, 20, QImage::Format_RGB32);
        landscape.fill(Qt::white);
        QImageWriter writer(path, "jpeg");
        QVERIFY(writer.supportsOption(QImageIOHandler::ImageTransformation));
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(landscape));
        QCOMPARE(read_image_upright(path).size(), QSize(20, 40));
        platform::RecordingUiSeam seam;
        platform::ScopedUiSeam scoped(&seam);
        seam.paths << path;
        const auto opened = open_image_via_dialog();
        QVERIFY(opened);
        QCOMPARE(opened->first.size(), QSize(20, 40));
    }

    void text_file_named_png_warns() {
        QTemporaryDir dir;
        const QString path = dir.filePath("fake.png");
        testenv::write_file(path, "this is not a picture");
        platform::RecordingUiSeam seam;
        platform::ScopedUiSeam scoped(&seam);
        seam.paths << path;
        QVERIFY(!open_image_via_dialog());
        QCOMPARE(seam.last("message")->args, QStringList({"Open Image", "Could not open the selected image."}));
    }

    void clipboard_fallback_order() {
        QClipboard* cb = QGuiApplication::clipboard();
        cb->setText("only text");
        QVERIFY(!clipboard_has_image());
        QVERIFY(!get_clipboard_image());
        set_clipboard_pixmap(solid(7, 5, Qt::red));
        QVERIFY(clipboard_has_image());
        QCOMPARE(get_clipboard_image()->size(), QSize(7, 5));
        auto* mime = new QMimeData;
        mime->setImageData(QImage());
        cb->setMimeData(mime);
        QVERIFY(!get_clipboard_image());
    }

    void autosave_ticks() {
        QTemporaryDir tmp;
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        auto autosaves = [&] { return QDir(tmp.path()).entryList({"morel_autosave_*"}, QDir::Files); };
        {
            Rig rig;
            VisualEditorWindow& w = *rig.window;
            w._do_autosave();
            QVERIFY(autosaves().isEmpty());
            QVERIFY(w.status_autosave->text().isEmpty());
            rig.draw();
            w._do_autosave();
            QCOMPARE(autosaves().size(), 1);
            QVERIFY(autosaves().first().endsWith(".jpg"));
            QVERIFY(w.status_autosave->text().startsWith(QStringLiteral("\u27F3 Auto-saved ")));
            const QString path = *w.autosave_path();
            QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
            QCOMPARE(QImageReader(path).size(), QSize(1600, 1000));
            w._do_autosave();
            QCOMPARE(autosaves(), QStringList({QFileInfo(path).fileName()}));
            w.close();  // answered Cancel: stays, file stays
            QVERIFY(QFile::exists(path));
            rig.seam.buttons << QMessageBox::Yes;
            w.close();
            QVERIFY(!QFile::exists(path));
        }
        qunsetenv("TMPDIR");
    }

    void recent_files() {
        QTemporaryDir dir;
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w._clear_recent();
        for (int i = 0; i < 9; ++i) w._add_recent_file(dir.filePath(QStringLiteral("f%1.png").arg(i)));
        QCOMPARE(w._recent_files().size(), 8);
        QCOMPARE(w._recent_files().first(), dir.filePath("f8.png"));
        w._add_recent_file(dir.filePath("f3.png"));
        QCOMPARE(w._recent_files().first(), dir.filePath("f3.png"));
        QCOMPARE(w._recent_files().count(dir.filePath("f3.png")), 1);
        w._add_recent_file(dir.filePath("F3.png"));  // other text: its own entry
        QCOMPARE(w._recent_files().size(), 8);
        QCOMPARE(w.recent_menu->actions().last()->text(), QStringLiteral("Clear Recent Files"));
        // A missing file is dropped without the discard question.
        rig.draw();
        const int before = rig.seam.count("message");
        w._open_recent(dir.filePath("f3.png"));
        QCOMPARE(rig.seam.count("message"), before + 1);
        QCOMPARE(rig.seam.last("message")->args.at(0), QStringLiteral("Recent Files"));
        QVERIFY(!w._recent_files().contains(dir.filePath("f3.png")));
        // An ampersand shows as itself.
        const QString amp = write_png(dir.path(), "a&b.png", 30, 20);
        w._add_recent_file(amp);
        QCOMPARE(w.recent_menu->actions().first()->text(), QStringLiteral("a&&b.png"));
        rig.seam.buttons << QMessageBox::Yes;
        w._open_recent(amp);
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 30, 20));
        QCOMPARE(w.status_file->text(), QStringLiteral("a&b.png"));
        QCOMPARE(w._recent_files().first(), amp);
        w._clear_recent();
        QCOMPARE(w.recent_menu->actions().size(), 1);
        rig.seam.buttons << QMessageBox::Yes;
    }
};

MOREL_TEST_MAIN(TestWindow)
#include "test_window.moc"
