/*
 * Drives the editor window through its public commands and simulated input, then checks labels,
 * status messages, scene contents, undo steps, files on disk and warnings. Most cases build a Rig,
 * whose recording seam stands in for choosers and message boxes: a case queues the answers first,
 * calls the command, then counts and reads what was asked. Flattening, saving and reading a large
 * picture outlast the command that starts them, so such a case checks the busy state first, calls
 * settle() to run the event loop until the window is free, and looks at the outcome after that.
 * The recent files list, the clipboard, the override cursor, TMPDIR and the injected commit
 * failure outlive a single window, which is why cases clear or restore them around their checks.
 */
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/visual_editor/autosave.h"
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/clipboard_io.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/items.h"
#include "app/visual_editor/properties_bar.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/styles.h"
#include "app/visual_editor/toolbar.h"
#include "app/visual_editor/window.h"
#include "fake_scene.h"
#include "../imagemgr/commands/ops/image_fixtures.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "support/seam_calls.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "image/png_chunks.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>

#include <unistd.h>

using namespace visual_editor;
using vetest::solid;

namespace {

// Writes a plain red PNG and returns its full path, ready to be queued as a chooser's answer.
// Cases give their files different sizes, such as 30 x 20 and 50 x 40, so that the canvas size
// alone tells which file was opened.
QString write_png(const QString& dir, const QString& name, int w, int h) {
    const QString path = QDir(dir).filePath(name);
    solid(w, h, Qt::red).save(path, "PNG");
    return path;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: the register starts as
// all ones, bits leave at the low end, and the complement is returned.
quint32 crc32_of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast keeps a byte such as 0x89 from being sign-extended where char is signed;
        // 0xFFFFFF89 would disturb the upper 24 bits of the register as well.
        crc ^= quint8(c);
        // Subtracting the low bit from zero gives a mask: 0 - 1 wraps to 0xFFFFFFFF and lets the
        // polynomial through, 0 - 0 stays 0 and leaves a plain shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The rectangle or ellipse under a scene point.
QGraphicsItem* box_at(QGraphicsScene& scene, const QPointF& p) {
    // Qt lists the items at a point with the topmost first, so where boxes overlap the upper one
    // is returned. Items without handles, such as lines and pictures, are passed over, and null
    // comes back when no box is there.
    for (QGraphicsItem* item : scene.items(p)) {
        if (as_handle_resizable(item)) return item;
    }
    return nullptr;
}

// A small PNG whose header declares `w` x `h` pixels.
QByteArray png_declaring(int w, int h) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Starting from a real one-pixel PNG keeps the signature and the chunk layout valid, so that
    // just the declared size is false. The picture data still holds a single pixel, which keeps
    // the file tiny whatever size it claims.
    solid(1, 1, Qt::red).toImage().save(&buffer, "PNG");
    // Signature (8), length (4), "IHDR" at 12, width at 16, height at 20,
    // the chunk's CRC over type and data at 29.
    auto put = [&bytes](int at, quint32 v) {
        // PNG stores numbers with the high byte first, hence the shifts by 24, 16, 8 and 0: 40000
        // is 0x9C40 and becomes 00 00 9C 40.
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, quint32(w));
    put(20, quint32(h));
    // This has to follow both size changes, since it sums the changed bytes: 4 of type and 13 of
    // header data, 17 from offset 12 up to 28. With a stale checksum a reader could reject the
    // file for damage before it ever weighs the size.
    put(29, crc32_of(bytes.mid(12, 17)));
    return bytes;
}

// A JPEG cut off halfway through its picture data.
QByteArray truncated_jpeg() {
    // The varied colours make the compressed data large compared with the header. Half of the
    // bytes therefore still hold a whole header, from which a reader learns 256 x 256, and the cut
    // falls among the picture data.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.left(bytes.size() / 2);
}

// A mouse event at a scene point, sent to the canvas as the user's.
void send_mouse(EditorCanvas* canvas, QEvent::Type type, const QPointF& p, Qt::MouseButton button,
                Qt::MouseButtons held) {
    // The conversion depends on the zoom and scroll position at the time of the call and rounds to
    // whole view pixels. Cases that check exact scene coordinates set the zoom first.
    const QPoint local = canvas->mapFromScene(p);
    // The button is the one that changed and the held set is what is down after the event: a press
    // names the left button in both, a move has no changed button, and a release has nothing held.
    QMouseEvent ev(type, local, canvas->viewport()->mapToGlobal(local), button, held, Qt::NoModifier);
    // The viewport is the widget that receives mouse input in a graphics view. sendEvent delivers
    // at once, so the canvas has handled the event when this returns and the caller can check
    // straight away.
    QCoreApplication::sendEvent(canvas->viewport(), &ev);
}

// A picture of varied pixels, transparent to the right when asked.
QImage pattern(int w, int h, bool transparent) {
    // The pixels follow from the coordinates alone, so a second call with the same arguments gives
    // the same picture and can serve as the expected one in a comparison.
    QImage image(w, h, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The left half stays opaque even in the transparent variant, which lets a case crop a
            // part without any see-through pixel. With w = 60, x = 29 gets 255, while x = 30, y =
            // 0 gets 30 * 37 = 1110, modulo 256, that is 86.
            const int alpha = !transparent || x < w / 2 ? 255 : (x * 37 + y * 11) % 256;
            image.setPixel(x, y, qRgba((x * 9) % 256, (y * 13) % 256, (x * y) % 256, alpha));
        }
    }
    return image;
}

// The base picture of the scene.
QPixmap base_picture(EditorScene& scene) {
    // Takes the first editable picture item met in the scene's list, so callers use it where the
    // base is the one such item. A scene without one gives a null pixmap, which compares unequal
    // to any real picture.
    for (QGraphicsItem* item : scene.items()) {
        if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) return picture->pixmap();
    }
    return {};
}

// The window's commands that flatten the drawing, by name.
using Command = void (VisualEditorWindow::*)();
Command command_named(const QString& name) {
    // Table rows can hold a name but not conveniently a member pointer, hence this lookup. at()
    // throws for a name that is not listed, so a misspelt row stops there and does not call
    // through a null pointer.
    const std::map<QString, Command> commands = {
        {"crop", &VisualEditorWindow::crop_to_selection},
        {"rotate left", &VisualEditorWindow::rotate_left},
        {"rotate right", &VisualEditorWindow::rotate_right},
        {"flip horizontally", &VisualEditorWindow::flip_horizontal},
        {"flip vertically", &VisualEditorWindow::flip_vertical},
        {"copy", &VisualEditorWindow::copy_canvas_to_clipboard},
    };
    return commands.at(name);
}

// Lets a save or a flattening command the window started run to its end
// through the event loop.
void settle(VisualEditorWindow& w) {
    while (w.is_busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// One window together with the seam that answers for the user. Each case makes its own, so
// documents and undo histories do not leak from one case to the next.
struct Rig {
    // The seam is installed in the initialiser list and the window made in the body, so that
    // anything the window asks while it is being built already reaches the recording seam.
    Rig() : scoped(&seam) { window = std::make_unique<VisualEditorWindow>(); }
    // The smallest drawing that counts as content and so brings up the discard question. The line
    // passes through (5, 5), a point the save checks read back, and it leaves one step in the undo
    // history.
    void draw() { window->scene->commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3); }
    // A drag of the active tool across the canvas, between scene points.
    void drag(const QPointF& from, const QPointF& to) {
        auto send = [this](QEvent::Type type, const QPointF& p, Qt::MouseButton b, Qt::MouseButtons held) {
            send_mouse(window->canvas, type, p, b, held);
        };
        // Press, two moves and a release, as a hand would produce them. The stop halfway gives
        // tools that work on movement a point in between: from (20, 20) to (120, 90) it is (70,
        // 55).
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // The order of these three members matters. They are destroyed in reverse, so the window goes
    // first while the seam is still installed, then the seam is taken out, then it is destroyed.
    // The window is held by pointer so that a case can destroy it early with reset().
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped;
    std::unique_ptr<VisualEditorWindow> window;
};

// A tool picked in the tool column.
void pick_tool(VisualEditorWindow& w, const QString& tool_id) {
    // Emits the panel's own signal in place of clicking a button. A signal goes out even when its
    // widget is disabled, which lets the busy cases try to switch tools while the panel is locked.
    Q_EMIT w.tool_panel->toolSelected(tool_id);
}

// The recent files as the File menu lists them, newest first: each entry
// carries its path as its tooltip; "(none)" is a disabled entry.
QStringList menu_recent_files(const VisualEditorWindow& w) {
    QStringList paths;
    for (QAction* action : w.recent_menu->actions()) {
        // The entries end at the separator; what follows it, such as the clearing command, is no
        // file.
        if (action->isSeparator()) break;
        if (action->isEnabled()) paths << action->toolTip();
    }
    return paths;
}

// File > Recent Files > "Clear Recent Files" (not there while the list is empty).
void clear_recent(VisualEditorWindow& w) {
    // Does nothing when the list is empty, so a case may call it at the start whatever earlier
    // windows left in the settings.
    for (QAction* action : w.recent_menu->actions()) {
        if (action->text() == QLatin1String("Clear Recent Files")) {
            action->trigger();
            // Leaving at once matters: the trigger rebuilds the menu, and the list being walked
            // may then name actions that no longer exist.
            return;
        }
    }
}

// The File menu's recent entry for `path`; false when there is none.
bool open_recent(VisualEditorWindow& w, const QString& path) {
    for (QAction* action : w.recent_menu->actions()) {
        // The tooltip is compared because it holds the full path, while the visible text is the
        // file name with any ampersand doubled. The comparison is exact, upper and lower case
        // included.
        if (!action->isSeparator() && action->isEnabled() && action->toolTip() == path) {
            action->trigger();
            return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in "_data" fills a
// table, and the slot of the same name without that ending runs once for each row, fetching its
// values with QFETCH. A failed QVERIFY or QCOMPARE returns from the slot at once, so steps placed
// after it do not run.
class TestWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void start_state() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QCOMPARE(w.objectName(), APP_OBJECT_NAME);
        QCOMPARE(w.windowTitle(), APP_TITLE);
        // The window is not shown here. The message and the labels are set during construction and
        // can be read without a screen appearing.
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
        // The first shortcut in the list is the one a menu displays, so the platform's own Redo
        // key has to lead, with Ctrl+Y as a further choice.
        QCOMPARE(w.act_redo->shortcuts().first(), QKeySequence(QKeySequence::Redo));
        // The list comes from the stored settings, so this expects none to be kept there when the
        // case runs. Cases that add files therefore clear the list again before they end.
        QCOMPARE(w.recent_menu->actions().size(), 1);
        QCOMPARE(w.recent_menu->actions().first()->text(), QStringLiteral("(none)"));
        QVERIFY(!w.recent_menu->actions().first()->isEnabled());
    }

    // "Ready", posted before the window shows, covers the tool label once
    // it shows; the label comes back when the message goes.
    void ready_covers_tool_label_when_shown() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        // Visibility of the label means something only once the window is on screen, since a child
        // of a hidden window counts as invisible for that reason alone. QStatusBar hides its
        // ordinary widgets while a temporary message is up.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        QVERIFY(!w.status_tool->isVisible());
        w.status->clearMessage();
        QVERIFY(w.status_tool->isVisible());
    }

    void size_rule_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        // The widths fit the available width less 120, kept between 900 and 1200: 1920 gives 1800
        // and is held to 1200, 1024 gives 904, and 800 gives 680 and is raised to 900. Heights
        // stay between 700 and 820, so a very small screen gets a window larger than itself.
        QTest::newRow("1920x1040") << QSize(1920, 1040) << QSize(1200, 820);
        QTest::newRow("1366x728") << QSize(1366, 728) << QSize(1200, 700);
        QTest::newRow("1024x728") << QSize(1024, 728) << QSize(904, 700);
        QTest::newRow("small 800x560") << QSize(800, 560) << QSize(900, 700);
        QTest::newRow("no screen") << QSize() << QSize(1200, 820);
    }
    void size_rule() {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        // A default QSize is -1 x -1 and counts as invalid, so the "no screen" row turns into an
        // absent value and checks the size used when no screen is known.
        const std::optional<QSize> area = available.isValid() ? std::optional<QSize>(available) : std::nullopt;
        QCOMPARE(starting_window_size(area), size);
    }

    void text_twice_gives_select() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        pick_tool(w, TOOL_TEXT);
        QCOMPARE(w.canvas->active_tool(), TOOL_TEXT);
        QCOMPARE(w.status_tool->text(), QStringLiteral("Tool: Text"));
        // Picking Text a second time works as a switch back to Select. The tool state, the status
        // label, the canvas and the checked button each show the tool, and a change that updates
        // some of them would leave the window contradicting itself, so all four are checked.
        pick_tool(w, TOOL_TEXT);
        QCOMPARE(w.tool_state()->active_tool, TOOL_SELECT);
        QCOMPARE(w.status_tool->text(), QStringLiteral("Tool: Select"));
        QCOMPARE(w.canvas->active_tool(), TOOL_SELECT);
        QVERIFY(w.tool_panel->button_group->checkedButton()->text().endsWith("Select"));
        pick_tool(w, TOOL_LINE);
        // The switch belongs to Text; another tool picked twice simply stays.
        pick_tool(w, TOOL_LINE);
        QCOMPARE(w.canvas->active_tool(), TOOL_LINE);
    }

    void discard_question_only_with_content() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.close_project();  // an empty sheet: closed without a question
        QCOMPARE(rig.seam.count("message"), 0);
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Project closed"));
        // Emptied on purpose, so that a message found after the refused close could only have come
        // from that close.
        w.status->clearMessage();
        rig.draw();
        w.close_project();  // the recording seam answers Cancel: nothing closes
        QCOMPARE(rig.seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(rig.seam, "message").args,
                 QStringList({"Close Project", "Close the current project? Unsaved changes will be lost."}));
        QVERIFY(w.scene->has_content());
        QVERIFY(w.status->currentMessage().isEmpty());
        // Answers are taken from this queue. With the queue empty the seam answers Cancel, which
        // is how the attempt before this one was turned down.
        rig.seam.buttons << QMessageBox::Yes;
        w.close_project();
        QVERIFY(!w.scene->has_content());
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Project closed"));
    }

    void new_canvas_and_close_project() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        // The hook takes the place of the size dialog. A pair stands for an accepted dialog, an
        // empty optional for a rejected one.
        w.set_new_canvas_hook([](QWidget*) { return std::make_optional(std::make_pair(800, 600)); });
        w.new_canvas();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 800, 600));
        QCOMPARE(w.status_image->text(), QStringLiteral("800 \u00D7 600"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("New canvas 800 \u00D7 600"));
        w.set_new_canvas_hook([](QWidget*) { return std::optional<std::pair<int, int>>(); });
        rig.draw();
        // Yes is queued because the sheet now has content. The discard question then cannot be
        // what stops the command; the hook's empty answer is.
        rig.seam.buttons << QMessageBox::Yes;
        w.new_canvas();  // rejected dialog: nothing changes
        QVERIFY(w.scene->has_content());
        rig.seam.buttons << QMessageBox::Yes;
        w.close_project();
        // Closing goes back to the standard sheet and does not keep the 800 x 600 chosen before.
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1600, 1000));
        QCOMPARE(w.status_image->text(), QStringLiteral("1600 \u00D7 1000"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Project closed"));
    }

    // Open Image: the discard question comes before the chooser; a cancelled
    // question or chooser changes nothing.
    void open_image_command() {
        QTemporaryDir dir;
        const QString a = write_png(dir.path(), "a.png", 30, 20);
        const QString b = write_png(dir.path(), "b.png", 50, 40);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        // The recent files are shared through the settings, so without this the exact lists
        // compared below would include entries of earlier windows.
        clear_recent(w);
        rig.seam.paths << a;
        w.open_image();
        QCOMPARE(rig.seam.count("message"), 0);  // empty sheet: no question
        QCOMPARE(SEAM_LAST(rig.seam, "open_file_name").args.at(0), QStringLiteral("Open Image"));
        QCOMPARE(w.current_file_path, std::optional<QString>(a));
        QCOMPARE(w.status_file->text(), QStringLiteral("a.png"));
        QCOMPARE(w.status_image->text(), QStringLiteral("30 \u00D7 20"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Opened a.png"));
        QCOMPARE(menu_recent_files(w), QStringList({a}));

        rig.draw();
        // This answer stays in the queue, because the refused question keeps the chooser from
        // opening.
        rig.seam.paths << b;
        w.open_image();  // question answered Cancel: no chooser
        QCOMPARE(rig.seam.count("open_file_name"), 1);
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Close Project"));
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 30, 20));

        // Drops the unused b.png. An empty path queue stands for a cancelled chooser, and the
        // leftover answer would have opened that file here.
        rig.seam.paths.clear();
        rig.seam.buttons << QMessageBox::Yes;
        w.open_image();  // Yes, then the chooser cancelled: the old document stays
        QCOMPARE(rig.seam.count("open_file_name"), 2);
        QVERIFY(w.scene->has_content());
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 30, 20));
        QCOMPARE(w.status_file->text(), QStringLiteral("a.png"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Opened a.png"));

        const QString junk = dir.filePath("junk.png");
        testenv::write_file(junk, "no picture");
        rig.seam.paths << junk;
        rig.seam.buttons << QMessageBox::Yes;
        w.open_image();  // unreadable: the chooser's warning, nothing else
        QVERIFY(rig.seam.last("message"));
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Open Image"));
        // A warning about a file has a fixed first line, then the path, a colon and the cause on
        // the second. The cause comes from the reader, so just the part before it is compared.
        QVERIFY(SEAM_LAST(rig.seam, "message").args.at(1).startsWith("Could not open the selected image.\n" + junk + ": "));
        // The failed open comes after a Yes to the discard question, yet document, path and list
        // are still those of a.png: the old drawing is given up once the new picture has been
        // read, not when the question is answered.
        QCOMPARE(w.current_file_path, std::optional<QString>(a));
        QCOMPARE(menu_recent_files(w), QStringList({a}));

        rig.seam.paths << b;
        rig.seam.buttons << QMessageBox::Yes;
        w.open_image();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 50, 40));
        QCOMPARE(w.status_file->text(), QStringLiteral("b.png"));
        // The file opened last goes to the top and the earlier one moves down.
        QCOMPARE(menu_recent_files(w), QStringList({b, a}));
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Import Image asks no question: into an empty sheet it opens, onto a
    // drawing it starts a floating layer and leaves labels and recent files.
    void import_image_command_data() {
        QTest::addColumn<bool>("drawn");
        // The two rows cover both meanings of the command, and the flag decides which set of
        // expectations applies below.
        QTest::newRow("empty sheet") << false;
        QTest::newRow("drawn sheet") << true;
    }
    void import_image_command() {
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        const QString a = write_png(dir.path(), "a.png", 30, 20);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        clear_recent(w);
        if (drawn) rig.draw();
        rig.seam.paths << a;
        w.import_image();
        QCOMPARE(rig.seam.count("message"), 0);
        if (drawn) {
            QVERIFY(w.scene->import_item());
            // Scene and canvas each give access to the floating layer. They have to name the same
            // item, or mouse input would move something other than what the scene stamps.
            QCOMPARE(w.canvas->import_item(), w.scene->import_item());
            QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1600, 1000));
            // A layer that is floating has not made its file the document, so a later Save must
            // not go to the imported file.
            QVERIFY(!w.current_file_path);
            QCOMPARE(w.status_file->text(), QStringLiteral("Untitled"));
            QCOMPARE(w.status_image->text(), QStringLiteral("1600 \u00D7 1000"));
            QCOMPARE(menu_recent_files(w), QStringList());
            QCOMPARE(w.status->currentMessage(),
                     QStringLiteral("Move \u2192 click to place \u2192 click outside to stamp  |  Esc to cancel"));
        } else {
            QVERIFY(!w.scene->import_item());
            QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 30, 20));
            QCOMPARE(w.current_file_path, std::optional<QString>(a));
            QCOMPARE(w.status_file->text(), QStringLiteral("a.png"));
            QCOMPARE(w.status_image->text(), QStringLiteral("30 \u00D7 20"));
            QCOMPARE(menu_recent_files(w), QStringList({a}));
            QCOMPARE(w.status->currentMessage(), QStringLiteral("Opened a.png"));
        }
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Save and Save As against the state table: what the path, the file
    // label, the recent files and the message become.
    void save_commands_data() {
        QTest::addColumn<bool>("save_as");
        // Together the first two columns choose the path through the command: Save on a known file
        // writes without asking, while Save As and a first Save open the chooser.
        QTest::addColumn<bool>("known");       // a file was opened first
        QTest::addColumn<QString>("answer");   // the chooser's answer; empty: cancelled
        QTest::addColumn<QString>("suggested");  // empty: no chooser expected
        QTest::addColumn<QString>("written");  // file written; empty: none
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");  // empty: unchanged
        QTest::addColumn<QString>("recent_top");
        // The answer "out" has no suffix. The recording seam reports the first file filter, JPEG,
        // and the name becomes out.jpg.
        QTest::newRow("save, never saved") << false << false << "out" << "untitled.jpg" << "out.jpg" << "out.jpg"
                                           << "Saved out.jpg" << "out.jpg";
        QTest::newRow("save, never saved, cancelled")
            << false << false << "" << "untitled.jpg" << "" << "Untitled" << "" << "other.png";
        // Saving over the document's own file leaves the recent list alone, so other.png keeps the
        // top place. The Save As rows that write do put their file there.
        QTest::newRow("save, known file") << false << true << "" << "" << "a.png" << "a.png" << "Saved a.png"
                                          << "other.png";
        QTest::newRow("save as, known file") << true << true << "b.png" << "a_edited.jpg" << "b.png" << "b.png"
                                             << "Saved b.png" << "b.png";
        QTest::newRow("save as, never saved") << true << false << "c" << "untitled.jpg" << "c.jpg" << "c.jpg"
                                              << "Saved c.jpg" << "c.jpg";
        QTest::newRow("save as, cancelled") << true << true << "" << "a_edited.jpg" << "" << "a.png" << ""
                                            << "other.png";
    }
    void save_commands() {
        QFETCH(bool, save_as);
        QFETCH(bool, known);
        QFETCH(QString, answer);
        QFETCH(QString, suggested);
        QFETCH(QString, written);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, recent_top);
        QTemporaryDir dir;
        const QString a = write_png(dir.path(), "a.png", 30, 20);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        clear_recent(w);
        if (known) {
            rig.seam.paths << a;
            w.open_image();
        }
        // A marker on top of the list. If it is still first after the command, the save added
        // nothing; if not, the written file has taken its place. The file itself need not exist
        // for that.
        w._add_recent_file(dir.filePath("other.png"));
        rig.draw();
        // The text before the command differs between rows, "Ready" or "Opened a.png", so it is
        // remembered for the rows that expect no new message.
        const QString before = w.status->currentMessage();
        const QStringList files_before = QDir(dir.path()).entryList(QDir::Files);
        // A row with an empty answer queues nothing, and the chooser then behaves as cancelled.
        if (!answer.isEmpty()) rig.seam.paths << dir.filePath(answer);
        const int choosers = rig.seam.count("save_file_name");
        if (save_as) {
            w.save_image_as();
        } else {
            w.save_image();
        }
        settle(w);
        QCOMPARE(rig.seam.count("message"), 0);
        if (suggested.isEmpty()) {
            QCOMPARE(rig.seam.count("save_file_name"), choosers);
        } else {
            QCOMPARE(rig.seam.count("save_file_name"), choosers + 1);
            // Without a known file the suggestion is a bare name; with one it is a full path in
            // that file's folder, as in a_edited.jpg beside a.png.
            const QString expected = suggested == "untitled.jpg" ? suggested : dir.filePath(suggested);
            QCOMPARE(SEAM_LAST(rig.seam, "save_file_name").args.at(1), expected);
        }
        if (written.isEmpty()) {
            // Comparing the whole listing also catches a file written under an unexpected name.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files_before);
            QCOMPARE(w.current_file_path, known ? std::optional<QString>(a) : std::nullopt);
        } else {
            // The flattened drawing: the sheet's size, the line drawn in it.
            const QImage saved(dir.filePath(written));
            QCOMPARE(saved.size(), known ? QSize(30, 20) : QSize(1600, 1000));
            // Both backgrounds have a red value of 255, the white sheet as well as the opened red
            // picture. A low red at (5, 5) can therefore come only from the black line, which
            // shows that the drawing was flattened into the file.
            QVERIFY(saved.pixelColor(5, 5).red() < 100);
            QCOMPARE(w.current_file_path, std::optional<QString>(dir.filePath(written)));
        }
        QCOMPARE(w.status_file->text(), label);
        QCOMPARE(w.status->currentMessage(), message.isEmpty() ? before : message);
        const QString top = recent_top == "other.png" ? dir.filePath(recent_top) : dir.filePath(written);
        QCOMPARE(menu_recent_files(w).first(), top);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A known file that cannot be written: the warning, no "Saved" message,
    // the path kept and what is there left whole.
    void save_known_file_fails_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("cause");
        // The first row fails before anything is written, as no encoder fits the suffix. The
        // second has an encoder but finds a folder where the file should go, so its cause is the
        // system's.
        QTest::newRow("unknown suffix") << "a.xyz" << false << "no encoder for this file type";
        QTest::newRow("a folder at the path") << "a.png" << true << "Is a directory";
    }
    void save_known_file_fails() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (folder) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            testenv::write_file(path, "old bytes");
        }
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.draw();
        // The path is set by hand because neither target could be opened as a picture. This puts
        // the window in the state of a document with a known file without going through the
        // reader.
        w.current_file_path = path;
        w.status_file->setText(name);
        const QString before = w.status->currentMessage();
        w.save_image();
        settle(w);
        // The text of old, and the file and the cause on a second line.
        QVERIFY(rig.seam.last("message"));
        const QStringList lines = SEAM_LAST(rig.seam, "message").args.at(1).split('\n');
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Save Image"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("Could not save the image."));
        QVERIFY2(lines.at(1).contains(path) && lines.at(1).contains(cause), qPrintable(lines.at(1)));
        // A failed Save reports and stops; it does not fall back to asking for another name.
        QCOMPARE(rig.seam.count("save_file_name"), 0);
        QCOMPARE(w.status->currentMessage(), before);
        QCOMPARE(w.current_file_path, std::optional<QString>(path));
        if (folder) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QCOMPARE(testenv::read_file(path), QByteArray("old bytes"));
        }
        // The folder must hold the original entry and no other, so a partly written helper file
        // left beside it under a visible name would fail the case.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({name}));
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A save leaves the interface thread to its events: the command returns
    // before the file is written, and meanwhile the window shows it is busy
    // and refuses edits and a second save. The file is the one the scene's
    // own flattening encodes, and the document's path and label change only
    // once it is there.
    void save_runs_beside_the_window_data() {
        QTest::addColumn<bool>("save_as");
        QTest::addColumn<QString>("name");
        QTest::newRow("save over the opened PNG") << false << "a.png";
        QTest::newRow("save as a JPEG") << true << "b.jpg";
    }
    void save_runs_beside_the_window() {
        QFETCH(bool, save_as);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString opened = write_png(dir.path(), "a.png", 300, 200);
        // Kept so that the file can be shown to be still the old one right after the command
        // returns.
        const QByteArray old_bytes = testenv::read_file(opened);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.resize(900, 700);
        w.show();
        rig.seam.paths << opened;
        w.open_image();
        rig.draw();
        w.scene->commit_rect(QPointF(100, 50), QPointF(200, 150), Qt::blue, 5, QColor(0, 200, 0, 100));
        const QString path = dir.filePath(name);
        // Over the file it was opened from, what that file carried goes along.
        const QImage drawn = w.scene->render_to_image(is_png_path(path));
        // The expected bytes are computed before the save because the source file is an input:
        // after the save it would already hold the new picture. Save As to a new name has no
        // source to carry anything over from and uses the plain encoder.
        const QByteArray expected = path == opened ? encode_over_source(drawn, path).value() : encode_image(drawn, path);
        QVERIFY(!expected.isEmpty());
        if (save_as) rig.seam.paths << path;
        if (save_as) {
            w.save_image_as();
        } else {
            w.save_image();
        }
        const int choosers = rig.seam.count("save_file_name");
        // No event has been processed since the command, so the busy state must be set by the
        // command itself and not by something that arrives later.
        QVERIFY(w.is_saving());
        if (save_as) {
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(testenv::read_file(path), old_bytes);
        }
        // Path and label still name the opened file, in the Save As row too. If they switched
        // early, a save that then failed would leave the window naming a file that does not exist.
        QCOMPARE(w.current_file_path, std::optional<QString>(opened));
        QCOMPARE(w.status_file->text(), QStringLiteral("a.png"));
        // Busy, with edits and a second save refused; the view stays usable.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        for (QAction* action : {w.act_save, w.act_save_as, w.act_undo, w.act_open, w.act_new_canvas, w.act_delete,
                                w.act_rotate_left, w.act_close_project, w.recent_menu->menuAction()}) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        // Zooming changes the view and not the drawing, so it remains available while the picture
        // is being written.
        QVERIFY(w.act_zoom_in->isEnabled());
        QVERIFY(!w.props_bar->isEnabled());
        QVERIFY(!w.tool_panel->isEnabled());
        QVERIFY(w.canvas->input_locked());
        // Calling the commands directly goes around the disabled menu entries. The commands have
        // to refuse by themselves, and an unchanged chooser count shows that they stop before
        // asking for a name.
        w.save_image_as();
        w.save_image();
        QCOMPARE(rig.seam.count("save_file_name"), choosers);
        pick_tool(w, TOOL_RECT);
        const int items = w.scene->items().size();
        // The drag goes straight to the viewport, as a user's would, so the canvas lock is what
        // has to turn it away.
        rig.drag(QPointF(20, 20), QPointF(120, 90));
        QCOMPARE(w.scene->items().size(), items);
        bool ran_while_saving = false;
        // A queued call runs when the event loop gets to it. If it finds the save still under way,
        // the loop was running beside the write and was not held up until its end.
        QMetaObject::invokeMethod(&w, [&] { ran_while_saving = w.is_saving(); }, Qt::QueuedConnection);
        settle(w);
        QVERIFY(ran_while_saving);
        QCOMPARE(testenv::read_file(path), expected);
        QCOMPARE(w.current_file_path, std::optional<QString>(path));
        QCOMPARE(w.status_file->text(), name);
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Saved ") + name);
        QCOMPARE(rig.seam.count("message"), 0);
        // Unlocked, each action in its own state again.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(w.act_save->isEnabled());
        // Undo returns to what the history allows. Enabling each action without regard to its own
        // condition would offer Undo on an empty history.
        QCOMPARE(w.act_undo->isEnabled(), w.scene->undo_stack->canUndo());
        QVERIFY(w.props_bar->isEnabled());
        QVERIFY(!w.canvas->input_locked());
        rig.drag(QPointF(20, 20), QPointF(120, 90));
        // The very drag that was refused before now adds one item, so the earlier refusal came
        // from the lock and not from a gesture that draws nothing.
        QCOMPARE(w.scene->items().size(), items + 1);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Closing during a save waits for it: the file is written whole, then
    // the window closes as ever (the discard question). A failed save
    // warns and keeps the window open, the drawing being in no file; a
    // window destroyed meanwhile still writes the file whole.
    void close_during_save_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("close, the save fails") << "fails";
        QTest::newRow("window destroyed") << "destroyed";
    }
    void close_during_save() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.png");
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        rig.draw();
        // Rendered and encoded before the save starts, so the finished file can be compared byte
        // for byte even after the window is gone.
        const QByteArray expected = encode_image(w.scene->render_to_image(true), path);
        // This switch holds for the process and not for one window. It is set for the failing row
        // and turned off again once the save has ended, so that later cases write normally.
        platform::testing::fail_before_rename(how == "fails");
        rig.seam.paths << path;
        w.save_image_as();
        QVERIFY(w.is_saving());
        if (how == "destroyed") {
            // Destroying the window has to wait for the write, as the file is compared right after
            // with no event loop in between. From here on w refers to a destroyed object, hence
            // the return below.
            rig.window.reset();
            QCOMPARE(testenv::read_file(path), expected);
            QVERIFY(!QGuiApplication::overrideCursor());
            return;
        }
        const int boxes = rig.seam.count("message");
        // close() answers false and asks nothing yet: the discard question would be premature
        // while the outcome of the save is unknown.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(rig.seam.count("message"), boxes);
        // Meant for the question that follows a successful save. In the failing row the one box is
        // the warning, and no close follows it.
        rig.seam.buttons << QMessageBox::Yes;
        settle(w);
        platform::testing::fail_before_rename(false);
        // One more turn of the loop after the busy state has ended, since the postponed close may
        // arrive as an event of its own.
        QCoreApplication::processEvents();
        QCOMPARE(rig.seam.count("message"), boxes + 1);
        if (how == "fails") {
            QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Save Image"));
            QVERIFY(w.isVisible());
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Close Project"));
        QVERIFY(!w.isVisible());
        QCOMPARE(testenv::read_file(path), expected);
    }

    // A turn keeps the path: Save writes over the opened file, turned.
    void save_after_rotation_writes_opened_file() {
        QTemporaryDir dir;
        const QString a = write_png(dir.path(), "a.png", 30, 20);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.seam.paths << a;
        w.open_image();
        w.rotate_right();
        settle(w);
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Rotated right 90\u00B0"));
        QCOMPARE(w.status_file->text(), QStringLiteral("a.png"));
        w.save_image();
        settle(w);
        // No chooser opened, so the rotated drawing still counted as a.png. The size on disk went
        // from 30 x 20 to 20 x 30, which shows that the turned picture was written.
        QCOMPARE(rig.seam.count("save_file_name"), 0);
        QCOMPARE(QImage(a).size(), QSize(20, 30));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Saved a.png"));
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Save over the opened file after something else wrote it: the user is
    // asked first, and No leaves the newer file byte for byte and the
    // drawing unsaved. The editor's own saves, a file gone since, and Save
    // As to a file that is not the document's ask nothing.
    void save_over_file_changed_on_disk_data() {
        QTest::addColumn<QString>("change");   // what befalls the opened file before the save
        QTest::addColumn<QString>("save_as");  // Save As to this file instead of Save; empty: Save
        QTest::addColumn<int>("answer");       // to the question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        // The table column holds plain integers, so the buttons are stored as such and turned back
        // into the enumeration when they are queued.
        const int no = QMessageBox::No, yes = QMessageBox::Yes;
        QTest::newRow("rewritten, No") << "rewrite" << "" << no << true << false;
        QTest::newRow("rewritten, Yes") << "rewrite" << "" << yes << true << true;
        QTest::newRow("replaced by another file, No") << "replace" << "" << no << true << false;
        // Saving ourselves has to renew the remembered state of the file without ending the watch
        // on it: a foreign write after our own save is still noticed.
        QTest::newRow("rewritten after our own save, No") << "own save, rewrite" << "" << no << true << false;
        QTest::newRow("unchanged") << "none" << "" << no << false << true;
        QTest::newRow("after our own save") << "own save" << "" << no << false << true;
        // With the file gone there is nothing newer to lose, so the save writes it again without
        // asking.
        QTest::newRow("deleted") << "delete" << "" << no << false << true;
        QTest::newRow("rewritten, save as another file") << "rewrite" << "b.png" << no << false << true;
        // Closing the project cuts the tie to a.png. Save As to that name is then an ordinary
        // choice in the chooser, and the earlier rewrite no longer matters to this document.
        QTest::newRow("rewritten, project closed, save as it") << "rewrite, close" << "a.png" << no << false << true;
    }
    void save_over_file_changed_on_disk() {
        QFETCH(QString, change);
        QFETCH(QString, save_as);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString a = write_png(dir.path(), "a.png", 30, 20);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.seam.paths << a;
        w.open_image();
        rig.draw();
        // Matches two rows, the plain own save and the one rewritten afterwards. The second draw()
        // gives the next save something new to write.
        if (change.startsWith("own save")) {
            w.save_image();
            settle(w);
            QCOMPARE(w.status->currentMessage(), QStringLiteral("Saved a.png"));
            rig.draw();
        }
        // Another size than ours, so the stamp differs within one clock tick.
        QByteArray newer;
        QBuffer buffer(&newer);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(pattern(41, 7, false).save(&buffer, "PNG"));
        // Rewriting opens the existing file and truncates it, so it remains the same file with new
        // contents. The next branch puts a different file in its place, and both have to be
        // noticed.
        if (change.contains("rewrite")) {
            QFile f(a);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(newer), newer.size());
        } else if (change == "replace") {
            testenv::write_file(dir.filePath("saved.tmp"), newer);
            // QFile::rename does not replace an existing file, so the old one has to be removed
            // first.
            QVERIFY(QFile::remove(a) && QFile::rename(dir.filePath("saved.tmp"), a));
        } else if (change == "delete") {
            QVERIFY(QFile::remove(a));
        }
        if (change.endsWith("close")) {
            rig.seam.buttons << QMessageBox::Yes;
            // The close asks about the drawing and takes the Yes queued just before. A new line is
            // drawn afterwards so that there is something to save.
            w.close_project();
            rig.draw();
        }
        // Read after the outside change, so this is the newer content that a refused save must
        // leave in place.
        const QByteArray on_disk = testenv::read_file(a);
        const QString target = save_as.isEmpty() ? a : dir.filePath(save_as);
        // Over the file it was opened from, what that file carries now goes along.
        const QImage drawn = w.scene->render_to_image(true);
        // The source matters just while the document still belongs to it. After the project was
        // closed, a.png is a plain target although the path is the same.
        const bool over_opened = target == a && !change.endsWith("close");
        const QByteArray drawing = over_opened ? encode_over_source(drawn, target).value() : encode_image(drawn, target);
        const QString before = w.status->currentMessage();
        const int boxes = rig.seam.count("message");
        // Queued for each row, even those that expect no question. If one were asked there, the No
        // would keep the file from being written and the box count would be off.
        rig.seam.buttons << QMessageBox::StandardButton(answer);
        if (!save_as.isEmpty()) {
            rig.seam.paths << target;
            w.save_image_as();
        } else {
            w.save_image();
        }
        settle(w);
        QCOMPARE(rig.seam.count("message"), boxes + (asked ? 1 : 0));
        if (asked) {
            const auto& box = SEAM_LAST(rig.seam, "message");
            QCOMPARE(box.args.at(0), QStringLiteral("Save Image"));
            QCOMPARE(box.args.at(1), "'" + a + "' was changed on disk since it was opened. Save over it anyway?");
            // No is the default button, so pressing Enter without reading keeps the newer file.
            QCOMPARE(box.default_button, QMessageBox::No);
        } else {
            // The unused answer is removed so that it cannot answer a question of a later step.
            rig.seam.buttons.clear();
        }
        if (!written) {
            QCOMPARE(testenv::read_file(a), on_disk);
            QCOMPARE(w.status->currentMessage(), before);
            QCOMPARE(w.current_file_path, std::optional<QString>(a));
            QVERIFY(!w.is_busy());
            // Still unsaved: the next Save asks again.
            w.save_image();
            settle(w);
            // The queue is empty by now, so the seam answers Cancel to this second question and
            // the file again stays as it was. Asking twice shows that a refusal does not make the
            // outside change count as known.
            QCOMPARE(rig.seam.count("message"), boxes + 2);
            QCOMPARE(testenv::read_file(a), on_disk);
        } else {
            QCOMPARE(testenv::read_file(target), drawing);
            QCOMPARE(w.status->currentMessage(), "Saved " + QFileInfo(target).fileName());
            if (target != a) QCOMPARE(testenv::read_file(a), on_disk);
            // What we wrote is no change from outside.
            w.save_image();
            settle(w);
            // A second Save straight after the first adds no question, so the window took note of
            // the file as it had just written it.
            QCOMPARE(rig.seam.count("message"), boxes + (asked ? 1 : 0));
        }
        rig.seam.buttons << QMessageBox::Yes;
    }

    void copy_empty_sheet() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        // The clipboard is shared beyond this window. Emptying it first means that the picture
        // found below was put there by the command.
        QGuiApplication::clipboard()->clear();
        w.copy_canvas_to_clipboard();
        settle(w);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(1600, 1000));
        // An untouched sheet is copied as plain white at its full size; an empty drawing is no
        // reason for the command to refuse.
        QCOMPARE(copied.pixelColor(800, 500), QColor(Qt::white));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Canvas copied to clipboard"));
    }

    void paste_into_empty_and_drawn() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QGuiApplication::clipboard()->clear();
        w.paste_image();
        QCOMPARE(SEAM_LAST(rig.seam, "message").args, QStringList({"Paste", "No image in clipboard."}));
        QGuiApplication::clipboard()->setImage(solid(40, 30, Qt::blue).toImage());
        w.paste_image();
        // On an empty sheet the pasted picture becomes the document: the canvas takes its 40 x 30
        // and the label says where it came from. The same paste onto content starts a layer to be
        // placed by hand.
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
        // Without a selection the command warns and starts nothing, so there is no busy state to
        // wait for.
        w.crop_to_selection();
        QCOMPARE(SEAM_LAST(rig.seam, "message").args, QStringList({"Crop", "Draw a selection first."}));
        w.rotate_left();
        w.flip_horizontal();
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1600, 1000));
        // Turning or flipping an empty sheet changes nothing and reports nothing. The size would
        // not reveal a flip, but a message in place of "Ready" would.
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        rig.draw();
        w.rotate_left();
        settle(w);
        // With a line drawn the same command turns the sheet, and 1600 x 1000 becomes 1000 x 1600.
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1000, 1600));
        w.scene->set_selection_rect(QRectF(0, 0, 100, 100));
        w.crop_to_selection();
        settle(w);
        QCOMPARE(w.status_file->text(), QStringLiteral("Cropped"));
        QVERIFY(!w.current_file_path);
    }

    // Crop, rotate, flip and copy flatten the drawing beside the window:
    // the command returns at once and the event loop runs on, while the
    // window shows it is busy and refuses edits, the other commands and a
    // save; the result comes after.
    void flattening_commands_run_beside_the_window_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QSize>("size");  // the canvas after
        QTest::addColumn<QString>("message");
        // The crop takes the size of the selection, 120 x 80, the quarter turn swaps 300 x 200 to
        // 200 x 300, and the flip and the copy keep the size.
        QTest::newRow("crop") << "crop" << QSize(120, 80) << "Cropped to selection";
        QTest::newRow("rotate right") << "rotate right" << QSize(200, 300) << "Rotated right 90\u00B0";
        QTest::newRow("flip vertically") << "flip vertically" << QSize(300, 200) << "Flipped vertically";
        QTest::newRow("copy") << "copy" << QSize(300, 200) << "Canvas copied to clipboard";
    }
    void flattening_commands_run_beside_the_window() {
        QFETCH(QString, command);
        QFETCH(QSize, size);
        QFETCH(QString, message);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.resize(900, 700);
        w.show();
        w.scene->load_base_pixmap(QPixmap::fromImage(pattern(300, 200, false)));
        rig.draw();
        // Set in every row although crop is the one that uses it, so that the refused crop
        // attempted later would have a valid selection to work on.
        w.scene->set_selection_rect(QRectF(40, 30, 120, 80));
        // A digest of the content, compared right after the command returns to show that the scene
        // is untouched until the result arrives.
        const QByteArray drawing = w.scene->content_fingerprint();
        const int steps = w.scene->undo_stack->count();
        (w.*command_named(command))();
        QVERIFY(w.is_busy());
        // Busy and saving are separate states: these commands lock the window as a save does
        // without claiming that a file is being written.
        QVERIFY(!w.is_saving());
        QCOMPARE(w.scene->content_fingerprint(), drawing);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        for (QAction* action : {w.act_save, w.act_save_as, w.act_copy_canvas, w.act_crop_selection, w.act_rotate_left,
                                w.act_rotate_right, w.act_flip_h, w.act_flip_v, w.act_undo, w.act_open,
                                w.act_close_project}) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        QVERIFY(w.act_zoom_in->isEnabled());
        QVERIFY(!w.props_bar->isEnabled());
        QVERIFY(!w.tool_panel->isEnabled());
        QVERIFY(w.canvas->input_locked());
        // Refused: a second command, a save, an edit.
        for (const char* other : {"crop", "rotate left", "flip horizontally", "copy"}) {
            (w.*command_named(QString::fromLatin1(other)))();
        }
        w.save_image_as();
        // Save As was called directly while the window was busy, and no chooser appeared.
        QCOMPARE(rig.seam.count("save_file_name"), 0);
        pick_tool(w, TOOL_RECT);
        const int items = w.scene->items().size();
        rig.drag(QPointF(20, 20), QPointF(120, 90));
        QCOMPARE(w.scene->items().size(), items);
        bool ran_while_busy = false;
        QMetaObject::invokeMethod(&w, [&] { ran_while_busy = w.is_busy(); }, Qt::QueuedConnection);
        settle(w);
        QVERIFY(ran_while_busy);
        QCOMPARE(w.status->currentMessage(), message);
        QCOMPARE(w.scene->canvas_rect(), QRectF(QPointF(0, 0), QSizeF(size)));
        // A new base picture starts a new history; the crop's is its one step.
        QCOMPARE(w.scene->undo_stack->count(), command == "crop" ? 1 : command == "copy" ? steps : 0);
        QCOMPARE(rig.seam.count("message"), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(w.act_rotate_left->isEnabled());
        QVERIFY(w.props_bar->isEnabled());
        QVERIFY(!w.canvas->input_locked());
        QGuiApplication::clipboard()->clear();
        rig.seam.buttons << QMessageBox::Yes;
    }

    // The pictures are those of the direct path: the scene's own flattening,
    // cut or turned, made a pixmap; the crop's undo and redo swap the two.
    void flattening_commands_give_the_direct_result_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QTransform>("transform");
        QTest::newRow("crop") << "crop" << false << QTransform();
        QTest::newRow("crop, transparent") << "crop" << true << QTransform();
        // A cut that holds just opaque pixels may lose its alpha channel when it is made a pixmap.
        // This row checks that the window's result agrees with the direct one on that as well.
        QTest::newRow("crop, within the opaque half") << "crop opaque" << true << QTransform();
        QTest::newRow("rotate left") << "rotate left" << false << QTransform().rotate(-90);
        QTest::newRow("rotate right, transparent") << "rotate right" << true << QTransform().rotate(90);
        QTest::newRow("flip horizontally") << "flip horizontally" << false << QTransform::fromScale(-1, 1);
        QTest::newRow("flip vertically, transparent") << "flip vertically" << true << QTransform::fromScale(1, -1);
        QTest::newRow("copy") << "copy" << false << QTransform();
        QTest::newRow("copy, transparent") << "copy" << true << QTransform();
    }
    void flattening_commands_give_the_direct_result() {
        QFETCH(QString, command);
        QFETCH(bool, transparent);
        QFETCH(QTransform, transform);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.scene->load_base_pixmap(QPixmap::fromImage(pattern(60, 40, transparent)));
        w.scene->commit_rect(QPointF(5, 5), QPointF(25, 30), Qt::blue, 3, QColor(0, 200, 0, 100));
        w.scene->commit_line(QPointF(0, 39), QPointF(59, 0), Qt::red, 2);
        // Both selections have fractional edges, to check how they are widened to whole pixels.
        // The opaque one covers x from 2.5 to 22.5 and y from 1.5 to 31.5, which gives 21 x 31
        // pixels from (2, 1) and stays left of x = 30, where transparency begins. The other gives
        // 46 x 31 from (7, 3).
        const QRectF band = command == "crop opaque" ? QRectF(2.5, 1.5, 20, 30) : QRectF(7.5, 3.2, 45.1, 30);
        if (command.startsWith("crop")) w.scene->set_selection_rect(band);
        // Flattened by the scene itself before the command runs, as the reference for each result.
        // Afterwards the scene holds the changed picture and could no longer supply it.
        const QImage flat = w.scene->render_to_image(true);
        const QPixmap before = QPixmap::fromImage(flat);
        QPixmap expected;
        if (command.startsWith("crop")) {
            // The intersection keeps the cut inside the picture. QImage::copy fills any part
            // beyond the edges with blank pixels, and these would then count as part of the
            // result.
            expected = QPixmap::fromImage(flat.copy(band.toAlignedRect().intersected(flat.rect())));
        } else if (command != "copy") {
            expected = QPixmap::fromImage(flat.transformed(transform, Qt::SmoothTransformation));
        }
        QGuiApplication::clipboard()->clear();
        (w.*command_named(command.startsWith("crop") ? QStringLiteral("crop") : command))();
        settle(w);
        if (command == "copy") {
            // The clipboard receives the flattened picture with its transparency, and the scene
            // stays out of it, so the row ends here.
            QCOMPARE(QGuiApplication::clipboard()->image(), flat);
            return;
        }
        QPixmap result = base_picture(*w.scene);
        QCOMPARE(result.hasAlphaChannel(), expected.hasAlphaChannel());
        QCOMPARE(result.toImage(), expected.toImage());
        QCOMPARE(w.scene->has_transparency(), expected.hasAlphaChannel());
        if (!command.startsWith("crop")) return;
        w.scene->undo_stack->undo();
        // Undoing the crop brings back the whole drawing as one flattened picture, with the
        // rectangle and the line already part of its pixels.
        QCOMPARE(base_picture(*w.scene).toImage(), before.toImage());
        w.scene->undo_stack->redo();
        QCOMPARE(base_picture(*w.scene).toImage(), expected.toImage());
    }

    // A drawing that cannot be flattened ends in the same warning as ever,
    // with the document as it was and the window free again.
    void flattening_failures_warn_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QSize>("canvas");
        // At four bytes a pixel 100000000 x 10 comes to 4,000,000,000 bytes. The rows without area
        // fail for the opposite reason, since no picture can be made with a width of 0, and they
        // end in the same warning.
        QTest::newRow("crop, too large") << "crop" << QSize(100000000, 10);
        QTest::newRow("rotate, too large") << "rotate left" << QSize(100000000, 10);
        QTest::newRow("flip, no area") << "flip horizontally" << QSize(0, 100);
        QTest::newRow("eraser, too large") << "erase" << QSize(100000000, 10);
        QTest::newRow("copy, no area") << "copy" << QSize(0, 100);
    }
    void flattening_failures_warn() {
        QFETCH(QString, command);
        QFETCH(QSize, canvas);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.draw();
        // The size is changed after the line is drawn, so the canvas cannot be flattened although
        // the scene has content. An empty scene would let some commands return before they try.
        w.scene->set_canvas_size(canvas.width(), canvas.height());
        w.scene->set_selection_rect(QRectF(0, 0, 50, 5));
        const QByteArray drawing = w.scene->content_fingerprint();
        const int steps = w.scene->undo_stack->count();
        // A text that must survive: a copy that fails may not empty or replace what the user had
        // in the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("held"));
        if (command == "erase") {
            // The stroke is started on the scene and not through the mouse. The window still
            // becomes busy, because the scene hands it the flattening that an eraser needs.
            w.scene->begin_eraser_stroke(QPointF(20, 5), 4);
            QVERIFY(w.is_busy());
            w.scene->extend_eraser_stroke(QPointF(30, 5));
            w.scene->commit_eraser_stroke();
        } else {
            (w.*command_named(command))();
        }
        settle(w);
        // The failed stroke waits no more: the next one flattens anew.
        if (command == "erase") QVERIFY(!w.scene->eraser_waiting());
        // One warning for the whole stroke. The later dab and the commit belong to the flattening
        // that failed and do not report it again.
        QCOMPARE(rig.seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(rig.seam, "message").args,
                 QStringList({"Visual Editor", "Not enough memory to flatten the canvas."}));
        QCOMPARE(w.scene->content_fingerprint(), drawing);
        QCOMPARE(w.scene->undo_stack->count(), steps);
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("held"));
        QVERIFY(!QGuiApplication::overrideCursor());
        // The step of the drawn line is still in the history, so Undo has to be offered again
        // after the failure.
        QVERIFY(w.act_undo->isEnabled());
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A close during a flattening command waits for its end and then closes
    // as ever (the discard question); a window destroyed meanwhile drops the
    // command without a crash and leaves no busy cursor behind.
    void close_during_flattening_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("erasing");
        QTest::newRow("close") << "close" << false;
        QTest::newRow("window destroyed") << "destroyed" << false;
        QTest::newRow("close, eraser") << "close" << true;
        QTest::newRow("window destroyed, eraser") << "destroyed" << true;
    }
    void close_during_flattening() {
        QFETCH(QString, how);
        QFETCH(bool, erasing);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        rig.draw();
        if (erasing) {
            pick_tool(w, TOOL_ERASER);
            // The whole gesture, press to release, is sent before any event is processed, so the
            // stroke has already ended while its picture is still being made.
            rig.drag(QPointF(200, 200), QPointF(260, 220));
        } else {
            w.rotate_right();
        }
        QVERIFY(w.is_busy());
        if (how == "destroyed") {
            rig.window.reset();
            // A finished flattening may still try to deliver its result. Running the loop once
            // gives it the chance, and nothing may then touch the destroyed window.
            QCoreApplication::processEvents();
            QVERIFY(!QGuiApplication::overrideCursor());
            QCOMPARE(rig.seam.count("message"), 0);
            return;
        }
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(rig.seam.count("message"), 0);
        // Queued after the refused close has been checked, so it can answer just the question that
        // comes once the command has ended.
        rig.seam.buttons << QMessageBox::Yes;
        settle(w);
        QCoreApplication::processEvents();
        // The rotation is carried out before the window goes, which swaps the sides of the sheet.
        // Erasing leaves the size as it was.
        QCOMPARE(w.scene->canvas_rect(), erasing ? QRectF(0, 0, 1600, 1000) : QRectF(0, 0, 1000, 1600));
        // The stroke was made, as the history's step, before the close went on.
        if (erasing) QCOMPARE(w.scene->undo_stack->count(), 1);
        QCOMPARE(rig.seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Close Project"));
        QVERIFY(!w.isVisible());
    }

    // The eraser's first dab flattens the drawing beside the window: the
    // press returns at once and the event loop runs on, while the window
    // shows it is busy and refuses the commands and other input; the stroke
    // under way and those made meanwhile are erased when the picture comes,
    // the last one the history's step.
    void eraser_flattens_beside_the_window() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.resize(900, 700);
        w.show();
        w.scene->load_base_pixmap(QPixmap::fromImage(pattern(300, 200, false)));
        rig.draw();
        pick_tool(w, TOOL_ERASER);
        // At this zoom one scene unit is one view pixel, so the rounding in send_mouse() moves no
        // dab away from the pixel that is checked later.
        w.canvas->set_zoom_factor(1.0);
        const QByteArray drawing = w.scene->content_fingerprint();
        auto send = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton b, Qt::MouseButtons held) {
            send_mouse(w.canvas, type, p, b, held);
        };
        send(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
        // The flattening begins with the press. Waiting for the release would leave the stroke
        // without a picture to erase from while the mouse moves.
        QVERIFY(w.is_busy());
        QVERIFY(!w.is_saving());
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        for (QAction* action : {w.act_save, w.act_copy_canvas, w.act_rotate_left, w.act_undo, w.act_open}) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        QVERIFY(!w.tool_panel->isEnabled());
        // The rest of the stroke, and a second one, wait; a tool key and a
        // right-button press are refused.
        send(QEvent::MouseMove, QPointF(130, 100), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(160, 100), Qt::LeftButton, Qt::NoButton);
        QTest::keyClick(w.canvas, Qt::Key_R);
        // The key R did not change the tool. If it had, the strokes that wait would end under
        // another tool than the one they began with.
        QCOMPARE(w.canvas->active_tool(), TOOL_ERASER);
        send(QEvent::MouseButtonPress, QPointF(40, 160), Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, QPointF(40, 160), Qt::RightButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, QPointF(250, 40), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(250, 40), Qt::LeftButton, Qt::NoButton);
        // Nothing has been erased so far, though two strokes have been made: they are remembered
        // and the scene's content stays as it was.
        QCOMPARE(w.scene->content_fingerprint(), drawing);
        bool ran_while_busy = false;
        QMetaObject::invokeMethod(&w, [&] { ran_while_busy = w.is_busy(); }, Qt::QueuedConnection);
        settle(w);
        QVERIFY(ran_while_busy);
        QCOMPARE(w.scene->undo_stack->count(), 1);
        const QImage erased = base_picture(*w.scene).toImage();
        // One point each from the press and the move of the first stroke, and the press of the
        // second. The base picture is opaque, so erased pixels turn white and not transparent.
        for (const QPoint p : {QPoint(100, 100), QPoint(130, 100), QPoint(250, 40)}) {
            QVERIFY2(erased.pixel(p) == qRgb(255, 255, 255), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
        // The place of the refused right-button press still has the colour the pattern gives it.
        QCOMPARE(erased.pixel(40, 160), pattern(300, 200, false).pixel(40, 160));
        QCOMPARE(rig.seam.count("message"), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(w.act_undo->isEnabled());
        QVERIFY(w.tool_panel->isEnabled());
        QVERIFY(!w.canvas->input_locked());
        rig.seam.buttons << QMessageBox::Yes;
    }

    // The window's eraser erases what the scene's own, flattening at the
    // press, does: the same pixels, the same undo and redo.
    void eraser_gives_the_direct_result_data() {
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QString>("timing");
        QTest::newRow("released while flattening") << false << "during";
        QTest::newRow("released after the picture came") << false << "after";
        QTest::newRow("two strokes while flattening") << false << "two";
        QTest::newRow("transparent picture, two strokes") << true << "two";
    }
    void eraser_gives_the_direct_result() {
        QFETCH(bool, transparent);
        QFETCH(QString, timing);
        // One recipe for two scenes, so that the direct one and the window's start from the same
        // picture and drawings, and a difference can come only from the way they erase.
        auto draw = [&](EditorScene& scene) {
            scene.load_base_pixmap(QPixmap::fromImage(pattern(60, 40, transparent)));
            scene.commit_rect(QPointF(5, 5), QPointF(25, 30), Qt::blue, 3, QColor(0, 200, 0, 100));
            scene.commit_line(QPointF(0, 39), QPointF(59, 0), Qt::red, 2);
        };
        // Fractional points show whether waiting strokes keep their exact positions; rounding them
        // while they wait would shift the edges of the erased area.
        const std::vector<std::vector<QPointF>> strokes = {
            {QPointF(10.5, 12.2), QPointF(18, 15), QPointF(31.7, 22)},
            {QPointF(50, 5), QPointF(44.2, 30.9)},
        };
        const int radius = 6;
        const size_t count = timing == "two" ? 2 : 1;
        // The base picture after the strokes, and after each undo step.
        EditorScene direct;
        draw(direct);
        // This scene belongs to no window, so the press has the flattened picture at once and each
        // later dab works on it directly.
        for (size_t k = 0; k < count; ++k) {
            const auto& dabs = strokes[k];
            direct.begin_eraser_stroke(dabs.front(), radius);
            for (size_t i = 1; i < dabs.size(); ++i) direct.extend_eraser_stroke(dabs[i]);
            direct.commit_eraser_stroke();
        }
        // Index 0 is the finished picture and index k the one after k undo steps. The loop runs as
        // far back as the history goes, so its length is recorded too and need not be known here.
        std::vector<QImage> pictures = {base_picture(direct).toImage()};
        while (direct.undo_stack->canUndo()) {
            direct.undo_stack->undo();
            pictures.push_back(base_picture(direct).toImage());
        }
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        EditorScene& scene = *w.scene;
        draw(scene);
        for (size_t k = 0; k < count; ++k) {
            const auto& dabs = strokes[k];
            scene.begin_eraser_stroke(dabs.front(), radius);
            QVERIFY(w.is_busy());
            // Settling between the press and the rest makes the picture arrive in the middle of
            // the stroke. In the other rows the stroke is complete before the picture exists, and
            // both orders have to end alike.
            if (timing == "after") settle(w);
            for (size_t i = 1; i < dabs.size(); ++i) scene.extend_eraser_stroke(dabs[i]);
            scene.commit_eraser_stroke();
        }
        settle(w);
        // There is one picture more than there are steps, because the finished state is stored as
        // well.
        QCOMPARE(scene.undo_stack->count(), int(pictures.size()) - 1);
        QCOMPARE(base_picture(scene).toImage(), pictures.front());
        for (size_t k = 1; k < pictures.size(); ++k) {
            scene.undo_stack->undo();
            QCOMPARE(base_picture(scene).toImage(), pictures[k]);
        }
        // Redo walks the pictures the other way. With two of them k is 1: the undo above must have
        // shown pictures[1], and the redo has to bring back pictures[0].
        for (size_t k = pictures.size() - 1; k > 0; --k) {
            scene.undo_stack->redo();
            QCOMPARE(base_picture(scene).toImage(), pictures[k - 1]);
        }
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A picture shown scaled down is drawn from a cache of its scaled copy;
    // at full size, while selected, and while flattened it is drawn directly.
    void picture_cache_follows_the_view() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        QImage picture(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
        w.scene->load_base_pixmap(QPixmap::fromImage(picture));
        EditablePixmapItem* base = nullptr;
        for (QGraphicsItem* item : w.scene->items()) {
            if (auto* p = qgraphicsitem_cast<EditablePixmapItem*>(item)) base = p;
        }
        QVERIFY(base);
        // A fixed size gives the view an area to paint; the window itself is not shown in this
        // case.
        w.canvas->resize(400, 300);
        // The cache mode follows from painting and not from setting the zoom, so the view is
        // grabbed to force a paint. The grabbed image itself is not needed.
        auto paint_at = [&](double zoom) {
            w.canvas->set_zoom_factor(zoom);
            (void)w.canvas->viewport()->grab();
        };
        paint_at(0.5);
        QCOMPARE(base->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
        const QImage flat = w.scene->render_to_image();
        // Flattening draws the picture directly and leaves the cache off. The next paint of the
        // scaled view turns it on again, as the step after this shows.
        QCOMPARE(base->cacheMode(), QGraphicsItem::NoCache);
        // An exact match with the source, which a picture drawn from the half-size cache could not
        // give.
        QVERIFY(flat.convertToFormat(QImage::Format_RGB32) == picture);
        paint_at(0.5);
        QCOMPARE(base->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
        paint_at(1.0);
        QCOMPARE(base->cacheMode(), QGraphicsItem::NoCache);
        paint_at(0.5);
        // Qt ignores setSelected() on an item without this flag, and the checks after it would
        // then say nothing about selection.
        base->setFlag(QGraphicsItem::ItemIsSelectable, true);
        base->setSelected(true);
        // Selecting switches the cache off at once, without a paint in between, and deselecting at
        // the same scale switches it back on just as directly.
        QCOMPARE(base->cacheMode(), QGraphicsItem::NoCache);
        paint_at(0.5);
        QCOMPARE(base->cacheMode(), QGraphicsItem::NoCache);
        base->setSelected(false);
        QCOMPARE(base->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
        rig.seam.buttons << QMessageBox::Yes;
    }

    void duplicate_and_delete_act_once() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        QApplication::setActiveWindow(&w);
        // Shortcuts are matched against the active window, so the key presses below need the
        // window to have become active and not merely visible.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        rig.draw();
        for (QGraphicsItem* i : w.scene->items()) {
            // The scene's fixed items are left out, so the selection is the drawn line alone.
            if (!w.scene->fixed_items().contains(i)) i->setSelected(true);
        }
        w.canvas->setFocus();
        QTest::keyClick(w.canvas, Qt::Key_D, Qt::ControlModifier);
        // One step for the line and one for the copy. If the canvas and the menu both acted on
        // Ctrl+D there would be three.
        QCOMPARE(w.scene->undo_stack->count(), 2);
        QCOMPARE(w.act_undo->text(), QStringLiteral("Undo Duplicate"));
        QTest::keyClick(w.canvas, Qt::Key_Delete);
        // Again exactly one step more, so Delete too is handled in one place.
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
        // A suffix that names a known format beats the filter, and its spelling is kept, as the
        // upper-case row shows.
        QTest::newRow("kept over filter") << "shot.png" << "JPEG Image (*.jpg *.jpeg)" << "shot.png";
        QTest::newRow("upper case kept") << "shot.JPEG" << "PNG Image (*.png)" << "shot.JPEG";
        // What follows the last dot counts as a suffix only if a format is known for it. Here ".5"
        // is part of the name and .jpg is added; likewise shot.xyz becomes shot.xyz.png.
        QTest::newRow("dotted name") << "shot 1.5" << "JPEG Image (*.jpg *.jpeg)" << "shot 1.5.jpg";
        QTest::newRow("unknown suffix") << "shot.xyz" << "PNG Image (*.png)" << "shot.xyz.png";
    }
    void save_suffix_rule() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QTemporaryDir dir;
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        seam.paths << dir.filePath(chosen);
        // The recording seam reports the first filter; answer the chosen one.
        struct FilterSeam : ui_seam::RecordingUiSeam {
            QString filter;
            QString save_file_name(QWidget* p, const QString& c, const QString& d, const QString& f,
                                   QString* selected) override {
                // The base class still takes the queued path and records the call; just the
                // reported filter is replaced afterwards. The pointer is checked because a caller
                // may not ask for the filter.
                const QString path = RecordingUiSeam::save_file_name(p, c, d, f, selected);
                if (selected) *selected = filter;
                return path;
            }
        } filter_seam;
        filter_seam.filter = filter;
        filter_seam.paths << dir.filePath(chosen);
        // Installed after the first seam and so the one that answers while both scopes are alive.
        // They end in reverse order.
        ui_seam::ScopedUiSeam scoped2(&filter_seam);
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const std::optional<QString> path = save_image_via_dialog(image, nullptr, "untitled.jpg");
        if (written.isEmpty()) {
            QVERIFY(!path);
            QVERIFY(filter_seam.last("message"));
            QCOMPARE(SEAM_LAST(filter_seam, "message").args.at(0), QStringLiteral("Save Image"));
            QVERIFY(SEAM_LAST(filter_seam, "message").args.at(1).startsWith("Could not save the image.\n"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        } else {
            QCOMPARE(*path, dir.filePath(written));
            QImageReader reader(*path);
            const QString suffix = QFileInfo(written).suffix().toLower();
            // Qt's reader names the format "jpeg" for either suffix, so "jpg" is translated before
            // comparing. The other names match their suffix in lower case.
            QCOMPARE(QString::fromLatin1(reader.format()), suffix == "jpg" ? "jpeg" : suffix);
            QCOMPARE(reader.size(), QSize(20, 10));
        }
    }

    void suggest_save_path_table_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "" << "untitled.jpg";
        QTest::newRow("png") << "/pics/shoe.png" << "/pics/shoe_edited.jpg";
        // Just the last extension is dropped and the rest of the name is kept. The suggestion ends
        // in .jpg whatever the source was, so it differs from the opened file's own name.
        QTest::newRow("double extension") << "/pics/box.front.webp" << "/pics/box.front_edited.jpg";
        QTest::newRow("no extension") << "/pics/shoe" << "/pics/shoe_edited.jpg";
        QTest::newRow("repeated") << "/pics/shoe_edited.jpg" << "/pics/shoe_edited_edited.jpg";
        QTest::newRow("leading dot kept") << "/pics/.hidden.png" << "/pics/.hidden_edited.jpg";
        // The dot belongs to the folder. A search for the last dot in the whole path would cut at
        // "/pi" and suggest a file somewhere else.
        QTest::newRow("dotted folder") << "/pi.cs/shoe" << "/pi.cs/shoe_edited.jpg";
    }
    void suggest_save_path_table() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(suggest_save_path(source), expected);
    }

    // A refused read names the file and the cause apart, and nothing is
    // handed back as a picture.
    void refused_reads_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");  // how the cause begins
        // An empty cause means that its wording is the system's or the decoder's and is not fixed
        // here; the case then asks merely that there is one.
        QTest::newRow("folder") << "folder" << "";
        QTest::newRow("damaged jpeg") << "damaged" << "damaged image: ";
        QTest::newRow("over the pixel limit") << "large" << "image too large (40000 x 40000 pixels";
        QTest::newRow("no picture") << "junk" << "";
    }
    void refused_reads() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind == "large" ? "big.png" : "photo.jpg");
        // A folder with a picture's name exists but cannot be read as a file, which is another
        // failure than bad contents.
        if (kind == "folder") QVERIFY(QDir().mkpath(path));
        if (kind == "damaged") testenv::write_file(path, truncated_jpeg());
        if (kind == "large") testenv::write_file(path, png_declaring(40000, 40000));
        if (kind == "junk") testenv::write_file(path, "no picture");
        const platform::Result<QImage> read = read_image_upright(path);
        QVERIFY(!read.ok());
        QCOMPARE(read.error().path(), path);
        // Every text begins with the empty string, so the check for a non-empty cause is what
        // carries the rows without a fixed wording.
        QVERIFY2(!read.error().cause().isEmpty() && read.error().cause().startsWith(cause),
                 qPrintable(read.error().cause()));
        QCOMPARE(read.error().text(), path + ": " + read.error().cause());
    }

    // A write that cannot be made names the file, and leaves nothing there.
    void refused_writes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("null_picture");
        QTest::addColumn<QString>("cause");  // how the cause begins; empty: the system's
        QTest::newRow("no encoder") << "out.xyz" << false << "no encoder for this file type";
        // A null image stands for a picture that could not be made earlier, for lack of memory for
        // instance. It must be reported as such and not end up as an empty file.
        QTest::newRow("no picture") << "out.png" << true << "the picture could not be made";
        QTest::newRow("a folder in the way") << "taken.png" << false << "";
    }
    void refused_writes() {
        QFETCH(QString, name);
        QFETCH(bool, null_picture);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name == "taken.png") QVERIFY(QDir().mkpath(path));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const platform::Status written = write_image(null_picture ? QImage() : image, path);
        QVERIFY(!written.ok());
        QCOMPARE(written.error().path(), path);
        QVERIFY2(!written.error().cause().isEmpty() && written.error().cause().startsWith(cause),
                 qPrintable(written.text()));
        // The system's errors name the file their own way.
        if (cause.isEmpty()) QVERIFY(written.text().contains(path));
        else QCOMPARE(written.text(), path + ": " + written.error().cause());
        // This holds both when nothing is there and when the folder is still in the way, so it
        // fits all rows.
        QCOMPARE(QFileInfo(path).isFile(), false);
        // A good picture written to the same folder succeeds, so the refusal came from the name or
        // the picture and not from the folder.
        QVERIFY(write_image(image, dir.filePath("fine.png")).ok());
        QCOMPARE(QImage(dir.filePath("fine.png")).size(), QSize(8, 6));
    }

    void exif_rotated_jpeg_opens_upright() {
        QTemporaryDir dir;
        const QString path = dir.filePath("portrait.jpg");
        QImage landscape(40, 20, QImage::Format_RGB32);
        landscape.fill(Qt::white);
        QImageWriter writer(path, "jpeg");
        QVERIFY(writer.supportsOption(QImageIOHandler::ImageTransformation));
        // The pixels are stored 40 wide and 20 high, and the turn is noted in the file beside
        // them. A reader that ignores the note returns 40 x 20 and fails the size check.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(landscape));
        const platform::Result<QImage> upright = read_image_upright(path);
        QVERIFY(upright.ok());
        QCOMPARE(upright.value().size(), QSize(20, 40));
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        seam.paths << path;
        // The chooser's path has to go through the same upright reading. Testing the reader alone
        // would miss an open command that loads the file in another way.
        const auto opened = open_image_via_dialog();
        QVERIFY(opened);
        QCOMPARE(opened->first.size(), QSize(20, 40));
    }

    // The editor reads as the viewer and the batch commands do, through the
    // image library: upright by the orientation any format carries, and a
    // file that is not whole refused with its cause, never filled in.
    void reads_as_the_image_library_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");     // the upright picture; invalid: refused
        QTest::addColumn<QString>("cause");  // how the refusal's cause begins
        QTest::newRow("PNG with EXIF orientation 6") << "turned png" << QSize(20, 40) << "";
        QTest::newRow("BMP whose rows are cut short") << "cut bmp" << QSize() << "damaged image data (";
        QTest::newRow("BMP header claiming 40000 x 40000") << "bmp bomb" << QSize() << "damaged image data (";
    }
    void reads_as_the_image_library() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QString, cause);
        // The image library has to be set up before its first use, and this case does not rely on
        // another one having done it.
        image_io::init(QCoreApplication::applicationFilePath());
        QTemporaryDir dir;
        const QString path = dir.filePath(kind == "turned png" ? "turned.png" : "picture.bmp");
        if (kind == "turned png") {
            // Stored 40 x 20: red on the left half, blue on the right; an
            // eXIf chunk says "turn a quarter clockwise" (orientation 6).
            QImage stored(40, 20, QImage::Format_RGB32);
            stored.fill(Qt::blue);
            // The two colours tell the turning direction. The size alone would be 20 x 40 for a
            // turn to either side.
            QPainter(&stored).fillRect(0, 0, 20, 20, Qt::red);
            // Tag 0x0112 is the EXIF orientation. It goes in as a chunk of its own, so the stored
            // pixels are left unturned.
            const QByteArray exif = fixtures::exif_block({fixtures::short_tag(0x0112, 6)}, {});
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(stored.save(&buffer, "PNG"));
            testenv::write_file(path, png_chunks::with_meta(png, {}, exif));
        } else {
            QImage picture(64, 48, QImage::Format_RGB888);
            picture.fill(Qt::green);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "BMP"));
            if (kind == "cut bmp") {
                // A row takes 64 * 3 = 192 bytes, so the third cut off removes about 16 of the 48
                // rows while the header still declares all of them.
                bytes.chop(bytes.size() / 3);
            } else {
                // Width at 18, height at 22, little-endian.
                for (const int at : {18, 22})
                    for (int i = 0; i < 4; ++i) bytes[at + i] = char((40000u >> (8 * i)) & 0xFF);
            }
            testenv::write_file(path, bytes);
        }
        const platform::Result<QImage> read = read_image_upright(path);
        if (!size.isValid()) {
            QVERIFY2(!read.ok(), "refused");
            QCOMPARE(read.error().path(), path);
            // The cause has to go on after the fixed beginning, so that the message carries some
            // detail and not just the opening bracket.
            QVERIFY2(read.error().cause().startsWith(cause) && read.error().cause().size() > cause.size(),
                     qPrintable(read.error().cause()));
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().text()));
        const QImage image = read.value();
        // From here on the picture is 20 wide and 40 high, so rows 5 and 35 lie well inside the
        // upper and the lower half.
        QCOMPARE(image.size(), size);
        // A quarter turn clockwise: the stored left half (red) is on top.
        QCOMPARE(image.pixelColor(10, 5).rgb(), QColor(Qt::red).rgb());
        QCOMPARE(image.pixelColor(10, 35).rgb(), QColor(Qt::blue).rgb());
    }

    // One saver per format: the editor's PNG and BMP are the image library's
    // files for the same picture (what the batch convert writes), with every
    // pixel and alpha value as drawn.
    void png_and_bmp_are_the_librarys_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("PNG, half-transparent") << "out.png" << int(QImage::Format_ARGB32);
        QTest::newRow("PNG, opaque") << "out.png" << int(QImage::Format_RGB32);
        QTest::newRow("BMP, opaque") << "out.bmp" << int(QImage::Format_RGB32);
        QTest::newRow("BMP, half-transparent, on white") << "out.bmp" << int(QImage::Format_ARGB32);
    }
    void png_and_bmp_are_the_librarys_files() {
        QFETCH(QString, name);
        QFETCH(int, format);
        image_io::init(QCoreApplication::applicationFilePath());
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // In the opaque format setPixel ignores the alpha part, so one loop serves both: the
        // half-transparent rows get varied alpha values, the others stay at 255.
        QImage drawn(37, 23, QImage::Format(format));
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawn.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 0xFF, (x * 13 + y * 5) & 0xFF));
        QVERIFY(write_image(drawn, path).ok());
        const QByteArray bytes = testenv::read_file(path);
        const bool png = name.endsWith(".png");
        // What is stored: the picture itself, or (BMP) flattened onto white.
        QImage expected = drawn;
        // BMP output has no transparency here, so the expected picture is composed onto white
        // first. An opaque drawing needs no such step and is compared as it is.
        if (!png && drawn.hasAlphaChannel()) {
            expected = QImage(drawn.size(), QImage::Format_RGB32);
            expected.fill(Qt::white);
            QPainter painter(&expected);
            painter.drawImage(0, 0, drawn);
        }
        vips::VImage pixels = image_io::from_qimage(expected);
        // libvips counts dots per millimetre and Qt dots per metre, hence 3780 / 1000 = 3.78. The
        // resolution is stored in the PNG, so without it the bytes would differ although the
        // pixels agree.
        if (png) {
            // At the picture's resolution (Qt's 3780 dots a metre), every row filtered.
            pixels = pixels.copy(vips::VImage::option()->set("xres", 3.78)->set("yres", 3.78));
            QVERIFY(bytes == image_io::encode_png({pixels, false}, 7, true));
        } else {
            QVERIFY(bytes == image_io::encode_bmp(pixels));
        }
        // Reading the file back shows that the stored pixels are right as well, which equal bytes
        // from two encoders would not prove if both made the same mistake.
        const QImage back = image_io::to_qimage(image_io::open(path).pixels);
        QCOMPARE(back.size(), drawn.size());
        // Both sides are brought to one format before comparing, since QImage treats equal colours
        // in different formats as different. Alpha takes part only where the file can hold it.
        const QImage::Format compared = png && drawn.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        QVERIFY(back.convertToFormat(compared) == expected.convertToFormat(compared));
    }

    // HEIC has no Qt reader here: libvips decodes it. (libheif turns the
    // picture by the file's own rotation box while decoding; libvips' writer
    // cannot make such a file, so only the decode is checked.)
    void heic_opens_through_libvips() {
        image_io::init(QCoreApplication::applicationFilePath());
        QTemporaryDir dir;
        const QString path = dir.filePath("phone.heic");
        // 40x20, orange on the left half, blue on the right.
        vips::VImage left = vips::VImage::black(20, 20).new_from_image({255, 140, 0});
        vips::VImage right = vips::VImage::black(20, 20).new_from_image({0, 0, 255});
        left.join(right, VIPS_DIRECTION_HORIZONTAL)
            .heifsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 90));
        // Qt failing on the file shows that the success below comes from the other decoder. Should
        // a Qt reader be present, this check tells that the case no longer proves that.
        QVERIFY(QImageReader(path).read().isNull());
        const platform::Result<QImage> read = read_image_upright(path);
        QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().text()));
        const QImage image = read.value();
        QCOMPARE(image.size(), QSize(40, 20));
        // The encoder is lossy, so the colours are checked by range and away from the seam between
        // the halves at x = 20.
        QVERIFY(image.pixelColor(5, 10).red() > 200);
        QVERIFY(image.pixelColor(5, 10).blue() < 60);
        QVERIFY(image.pixelColor(35, 10).blue() > 200);
        QCOMPARE(image.pixelColor(35, 10).alpha(), 255);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        seam.paths << path;
        const auto opened = open_image_via_dialog();
        QVERIFY(opened);
        QCOMPARE(opened->first.size(), QSize(40, 20));
        QCOMPARE(seam.count("message"), 0);
    }

    void text_file_named_png_warns() {
        QTemporaryDir dir;
        const QString path = dir.filePath("fake.png");
        // The name promises a PNG and the contents are text, so the refusal has to come from
        // reading the file and not from its suffix.
        testenv::write_file(path, "this is not a picture");
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        seam.paths << path;
        QVERIFY(!open_image_via_dialog());
        QVERIFY(seam.last("message"));
        QCOMPARE(SEAM_LAST(seam, "message").args.at(0), QStringLiteral("Open Image"));
        QVERIFY(SEAM_LAST(seam, "message").args.at(1).startsWith("Could not open the selected image.\n" + path + ": "));
    }

    void clipboard_fallback_order() {
        QClipboard* cb = QGuiApplication::clipboard();
        cb->setText("only text");
        // Both functions must agree that text is no picture: the first can serve to enable Paste,
        // the second to fetch the image.
        QVERIFY(!clipboard_has_image());
        QVERIFY(!get_clipboard_image());
        set_clipboard_pixmap(solid(7, 5, Qt::red));
        QVERIFY(clipboard_has_image());
        QCOMPARE(get_clipboard_image()->size(), QSize(7, 5));
        auto* mime = new QMimeData;
        // The clipboard now announces an image but delivers a null one. Fetching it has to give
        // nothing, or an empty picture would reach the scene. The clipboard takes ownership of the
        // data object, so it is not deleted here.
        mime->setImageData(QImage());
        cb->setMimeData(mime);
        QVERIFY(!get_clipboard_image());
    }

    void autosave_ticks() {
        QTemporaryDir tmp;
        // Sends temporary files to a folder of this case's own, so the listing shows just what the
        // window writes. It has to happen before the window exists, and the inner block makes sure
        // the window is gone before the variable is unset.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        auto autosaves = [&] { return QDir(tmp.path()).entryList({"morel_autosave_*"}, QDir::Files); };
        {
            Rig rig;
            VisualEditorWindow& w = *rig.window;
            w._do_autosave();
            // A sheet without content is not saved, and the label stays empty as well.
            QVERIFY(autosaves().isEmpty());
            QVERIFY(w.status_autosave->text().isEmpty());
            rig.draw();
            w._do_autosave();
            QCOMPARE(autosaves().size(), 1);
            QVERIFY(autosaves().first().endsWith(".jpg"));
            // The write runs beside the window and its report arrives through the event loop, so
            // the label is polled and not read once.
            QTRY_VERIFY(w.status_autosave->text().startsWith(QStringLiteral("\u27F3 Auto-saved ")));
            const QString path = *w.autosave_path();
            // Neither the group nor others may read the file: the temporary folder is usually
            // shared, and the drawing belongs to the user alone.
            QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
            QCOMPARE(QImageReader(path).size(), QSize(1600, 1000));
            w._do_autosave();
            w.autosaver()->wait();
            // A second tick keeps to the same file. A new name each time would fill the folder
            // during a long session.
            QCOMPARE(autosaves(), QStringList({QFileInfo(path).fileName()}));
            w.close();  // answered Cancel: stays, file stays
            QVERIFY(QFile::exists(path));
            rig.seam.buttons << QMessageBox::Yes;
            w.close();
            // Once the user has agreed to discard the drawing, the automatic copy goes too. After
            // the cancelled close it had to stay, because the drawing was still open.
            QVERIFY(!QFile::exists(path));
        }
        qunsetenv("TMPDIR");
    }

    // A tick writes the drawing through the durable commit, leaves nothing
    // else in the folder, and is skipped while nothing changed and the file
    // is there.
    void autosave_writes_only_changes() {
        QTemporaryDir tmp;
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        {
            Rig rig;
            VisualEditorWindow& w = *rig.window;
            Autosaver& saver = *w.autosaver();
            w.scene->commit_rect(QPointF(100, 100), QPointF(300, 200), Qt::black, 3, QColor(Qt::red));
            QVERIFY(saver.tick(*w.scene));
            // Refused although the drawing would be due, because the first write has not been
            // waited for. Two writes at once would compete for the same file.
            QVERIFY(!saver.tick(*w.scene));  // one write at a time
            saver.wait();
            QVERIFY(!w.status_autosave->text().isEmpty());
            const QString path = *w.autosave_path();
            const QImage first(path);
            QCOMPARE(first.size(), QSize(1600, 1000));
            QVERIFY(first.pixelColor(200, 150).red() > 200 && first.pixelColor(200, 150).green() < 60);
            QCOMPARE(first.pixelColor(600, 600), QColor(Qt::white));
            // Hidden entries are listed too, so a temporary file left over from the commit would
            // show up even under a name with a leading dot.
            QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList({QFileInfo(path).fileName()}));
            QVERIFY(!saver.tick(*w.scene));  // nothing changed
            // A nudge (no undo step) is a change.
            for (QGraphicsItem* item : w.scene->items()) {
                // Moved directly, past the undo history. Detecting changes by counting undo steps
                // would miss this, so the comparison has to look at the content.
                if (as_handle_resizable(item)) item->moveBy(400, 0);
            }
            QVERIFY(saver.tick(*w.scene));
            saver.wait();
            QVERIFY(!saver.tick(*w.scene));
            const QImage moved(path);
            // The rectangle covered x from 100 to 300 and now covers 500 to 700, so (200, 150) has
            // become white sheet and (600, 150) lies in the red filling.
            QCOMPARE(moved.pixelColor(200, 150), QColor(Qt::white));
            QVERIFY(moved.pixelColor(600, 150).red() > 200);
            // A file someone deleted is written again, changed or not.
            QVERIFY(QFile::remove(path));
            // The drawing equals the one last written, yet the tick writes: the comparison alone
            // would leave the user without a copy after the file was deleted.
            QVERIFY(saver.tick(*w.scene));
            saver.wait();
            QVERIFY(QFileInfo::exists(path));
            rig.seam.buttons << QMessageBox::Yes;
        }
        qunsetenv("TMPDIR");
    }

    // The recent files reach the settings file in the order given, all of
    // them, even when the window goes right after.
    void recent_files_outlive_the_window() {
        QTemporaryDir dir;
        QStringList expected;
        {
            Rig rig;
            VisualEditorWindow& w = *rig.window;
            clear_recent(w);
            for (int i = 0; i < 12; ++i) {
                const QString path = dir.filePath(QStringLiteral("g%1.png").arg(i));
                w._add_recent_file(path);
                // Putting each path in front builds the order the menu should show, newest first.
                // Twelve are more than the list keeps, so the oldest ones fall away when the
                // expected list is cut to length.
                expected.prepend(path);
            }
            expected = expected.mid(0, MAX_RECENT);
            QCOMPARE(menu_recent_files(w), expected);
        }
        // A new window reads the list from the settings. The first one was destroyed straight
        // after its last change, so a write that was merely planned for later would be missing
        // here.
        Rig again;
        QCOMPARE(menu_recent_files(*again.window), expected);
        // Cleared again so that cases which expect an empty list find one.
        clear_recent(*again.window);
    }

    // A user of an earlier version finds the list it kept in its own file,
    // and the next change lands in settings.json beside the launcher's keys.
    void recent_files_of_an_earlier_version_are_kept() {
        const QStringList earlier{"/kept/newest.png", "/kept/older.jpg"};
        // Starts without current settings; a list already stored there would take precedence over
        // the earlier file or hide whether it was read.
        QFile::remove(paths::PREFS_FILE());
        {
            QSettings ini(paths::EARLIER_VISUAL_EDITOR_SETTINGS_FILE(), QSettings::IniFormat);
            ini.setValue("recentFiles", earlier);
            // Writes the file out now, since the window made next reads it from disk.
            ini.sync();
        }
        // This creates the settings file without a recent list in it. Taking over the old list
        // must therefore depend on the missing entry and not on the missing file, and it must
        // leave this key as it is.
        Prefs().set_show_welcome(false);  // the launcher's own key
        {
            Rig rig;
            QCOMPARE(menu_recent_files(*rig.window), earlier);
            // The old file is gone once its list has been taken over, so it cannot bring back old
            // entries at a later start.
            QVERIFY(!QFileInfo::exists(paths::EARLIER_VISUAL_EDITOR_SETTINGS_FILE()));
            // The path is already second in the list, so it moves to the front and is not entered
            // twice.
            rig.window->_add_recent_file("/kept/older.jpg");
        }
        Prefs stored;
        QCOMPARE(stored.visual_editor_recent_files(), QStringList({"/kept/older.jpg", "/kept/newest.png"}));
        QCOMPARE(stored.show_welcome(), false);
        Rig again;
        QCOMPARE(menu_recent_files(*again.window), QStringList({"/kept/older.jpg", "/kept/newest.png"}));
        clear_recent(*again.window);
    }

    void recent_files() {
        QTemporaryDir dir;
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        clear_recent(w);
        for (int i = 0; i < 9; ++i) w._add_recent_file(dir.filePath(QStringLiteral("f%1.png").arg(i)));
        // Nine files were added, f0 to f8, and the list holds eight, so f0 has dropped out.
        QCOMPARE(menu_recent_files(w).size(), 8);
        QCOMPARE(menu_recent_files(w).first(), dir.filePath("f8.png"));
        w._add_recent_file(dir.filePath("f3.png"));
        QCOMPARE(menu_recent_files(w).first(), dir.filePath("f3.png"));
        QCOMPARE(menu_recent_files(w).count(dir.filePath("f3.png")), 1);
        w._add_recent_file(dir.filePath("F3.png"));  // other text: its own entry
        // The list was full, so the size stays at eight: F3.png comes in at the top and the oldest
        // entry, f1.png, leaves. Upper and lower case are kept apart because such names can be
        // different files.
        QCOMPARE(menu_recent_files(w).size(), 8);
        QCOMPARE(w.recent_menu->actions().last()->text(), QStringLiteral("Clear Recent Files"));
        // A missing file is dropped without the discard question.
        rig.draw();
        const int before = rig.seam.count("message");
        // The files were merely named and not created, so choosing one finds nothing on disk. The
        // single box is the notice about that; asking to discard the drawing would be pointless
        // when nothing can be opened.
        QVERIFY(open_recent(w, dir.filePath("f3.png")));
        QCOMPARE(rig.seam.count("message"), before + 1);
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Recent Files"));
        QVERIFY(!menu_recent_files(w).contains(dir.filePath("f3.png")));
        // An ampersand shows as itself.
        const QString amp = write_png(dir.path(), "a&b.png", 30, 20);
        w._add_recent_file(amp);
        // A single ampersand in an action's text marks the next letter as its keyboard shortcut
        // and is not shown, so it has to be doubled.
        QCOMPARE(w.recent_menu->actions().first()->text(), QStringLiteral("a&&b.png"));
        rig.seam.buttons << QMessageBox::Yes;
        QVERIFY(open_recent(w, amp));
        QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 30, 20));
        QCOMPARE(w.status_file->text(), QStringLiteral("a&b.png"));
        QCOMPARE(menu_recent_files(w).first(), amp);
        clear_recent(w);
        // What remains after clearing is the one disabled "(none)" entry.
        QCOMPARE(w.recent_menu->actions().size(), 1);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A handle drag on a selected rectangle or ellipse is one undo step.
    void handle_drag_is_one_undo_step_data() {
        QTest::addColumn<bool>("ellipse");
        QTest::newRow("rectangle") << false;
        QTest::newRow("ellipse") << true;
    }
    void handle_drag_is_one_undo_step() {
        QFETCH(bool, ellipse);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.canvas->resize(800, 600);
        // Back to the unscaled view, so that the corner in scene coordinates falls exactly on the
        // handle after rounding to view pixels.
        w.canvas->zoom_reset();
        const QRectF start(100, 100, 200, 120);
        if (ellipse) {
            w.scene->commit_ellipse(start.topLeft(), start.bottomRight(), Qt::black, 3, QColor(Qt::yellow));
        } else {
            w.scene->commit_rect(start.topLeft(), start.bottomRight(), Qt::black, 3, QColor(Qt::yellow));
        }
        QGraphicsItem* item = box_at(*w.scene, start.center());
        HandleResizable* box = as_handle_resizable(item);
        QVERIFY(box);
        item->setSelected(true);
        // Counted after the shape was added, so that the drag's own step can be told apart from
        // it.
        const int steps = w.scene->undo_stack->count();
        auto send = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton button, Qt::MouseButtons held) {
            send_mouse(w.canvas, type, p, button, held);
        };
        // The "tl" handle dragged up and left, over three moves.
        send(QEvent::MouseButtonPress, start.topLeft(), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 3; ++i) {
            send(QEvent::MouseMove, start.topLeft() - QPointF(10 * i, 5 * i), Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, start.topLeft() - QPointF(30, 15), Qt::LeftButton, Qt::NoButton);
        // The corner moves 30 left and 15 up, from (100, 100) to (70, 85), while the opposite
        // corner stays at (300, 220). Width and height grow by the same amounts, to 230 and 135.
        const QRectF resized(70, 85, 230, 135);
        QCOMPARE(box->box_rect(), resized);
        // Three moves and a release give one step. A step for each move would make the user undo
        // the drag piece by piece.
        QCOMPARE(w.scene->undo_stack->count(), steps + 1);
        QVERIFY(!w.scene->selection_rect());  // no crop band drawn
        w.scene->undo_stack->undo();
        QCOMPARE(box->box_rect(), start);
        w.scene->undo_stack->redo();
        QCOMPARE(box->box_rect(), resized);
        // A press off the handles with Select draws the crop band as before.
        item->setSelected(false);
        send(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(450, 350), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(450, 350), Qt::LeftButton, Qt::NoButton);
        // Between (400, 300) and (450, 350) lies a band of 50 x 50. It is a selection and not part
        // of the drawing, so the history does not grow.
        QCOMPARE(w.scene->selection_rect(), std::optional<QRectF>(QRectF(400, 300, 50, 50)));
        QCOMPARE(w.scene->undo_stack->count(), steps + 1);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // With a text selected, right-click > Delete on a rectangle removes the
    // rectangle, never the text.
    void context_menu_delete_removes_the_pointed_item() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.canvas->resize(800, 600);
        w.canvas->zoom_reset();
        w.scene->commit_rect(QPointF(300, 100), QPointF(400, 200), Qt::black, 3, QColor(Qt::yellow));
        QGraphicsItem* rect = box_at(*w.scene, QPointF(350, 150));
        QVERIFY(as_handle_resizable(rect));
        EditableTextItem* text = w.scene->place_text(QPointF(50, 50), Qt::black, 18);
        text->setPlainText(QStringLiteral("Note"));
        text->stop_editing();
        // The text has to be selected, as this is the situation in question: a Delete that acts on
        // the selection would remove it and not the rectangle under the pointer.
        QVERIFY(text->isSelected());
        // Takes the place of showing the menu, which would wait for a user. It returns the Delete
        // entry as if it had been clicked, or null, as for a dismissed menu, when there is none.
        w.canvas->set_menu_runner([](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->text() == QStringLiteral("Delete")) return a;
            }
            return nullptr;
        });
        const QPoint local = w.canvas->mapFromScene(QPointF(350, 150));
        QContextMenuEvent ev(QContextMenuEvent::Mouse, local, w.canvas->viewport()->mapToGlobal(local));
        QCoreApplication::sendEvent(w.canvas->viewport(), &ev);
        // The rectangle has left the scene but still exists, kept for the undo step. The pointer
        // therefore remains usable, and Undo puts the same item back.
        QVERIFY(!rect->scene());
        QCOMPARE(text->scene(), w.scene);
        w.scene->undo_stack->undo();
        QCOMPARE(rect->scene(), w.scene);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A PNG's transparent pixels stay transparent when saved as PNG and in
    // the clipboard copy; JPEG and BMP get white there.
    void transparency_kept_in_png_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("png") << "out.png" << true;
        QTest::newRow("jpeg") << "out.jpg" << false;
        QTest::newRow("bmp") << "out.bmp" << false;
    }
    void transparency_kept_in_png() {
        QFETCH(QString, name);
        QFETCH(bool, transparent);
        QTemporaryDir dir;
        // A red block from (10, 5) up to (29, 24) on a transparent ground: (39, 0) lies outside it
        // and (20, 15) inside, and these two points are read back below.
        const QString source = dir.filePath("cut-out.png");
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 5; y < 25; ++y) {
            for (int x = 10; x < 30; ++x) picture.setPixel(x, y, qRgba(200, 30, 30, 255));
        }
        QVERIFY(picture.save(source, "PNG"));
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.seam.paths << source;
        w.open_image();
        QVERIFY(w.scene->has_transparency());
        rig.draw();
        const QString out = dir.filePath(name);
        // Saving under another name leaves the opened picture alone and lets the format follow
        // from the suffix in each row.
        rig.seam.paths << out;
        w.save_image_as();
        settle(w);
        QCOMPARE(w.current_file_path, std::optional<QString>(out));
        const QImage back(out);
        QCOMPARE(back.size(), QSize(40, 30));
        const QColor corner = back.pixelColor(39, 0);
        if (transparent) {
            QCOMPARE(corner.alpha(), 0);
        } else {
            QCOMPARE(corner.alpha(), 255);
            // A tolerance instead of pure white, because JPEG may shift the colours a little.
            QVERIFY2(corner.red() > 240 && corner.green() > 240 && corner.blue() > 240, qPrintable(corner.name()));
        }
        const QColor inside = back.pixelColor(20, 15);
        QCOMPARE(inside.alpha(), 255);
        QVERIFY(inside.red() > 180 && inside.green() < 60);
        w.copy_canvas_to_clipboard();
        settle(w);
        // Checked for each format: saving as JPEG or BMP puts the white into the file and not into
        // the drawing, which keeps its transparency.
        QCOMPARE(QGuiApplication::clipboard()->image().pixelColor(39, 0).alpha(), 0);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A failed save names the file and the system's cause.
    void save_failure_names_the_cause_data() {
        QTest::addColumn<bool>("read_only_folder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("failed commit") << false;
    }
    void save_failure_names_the_cause() {
        QFETCH(bool, read_only_folder);
        // The superuser may write to a folder without write permission, so the save would succeed
        // and the row would prove nothing.
        if (read_only_folder && ::geteuid() == 0) QSKIP("permissions do not bind the superuser");
        QTemporaryDir dir;
        const QString folder = dir.filePath("shots");
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("a.png");
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.draw();
        QString cause;
        if (read_only_folder) {
            // Reading and entering remain allowed, but no file can be created in the folder, so
            // the save fails on the system's permission check.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            cause = QStringLiteral("Permission denied");
        } else {
            platform::testing::fail_before_rename(true);
            // Makes the write fail just before the finished file would take its final name. This
            // reaches the error path that a permission problem stops short of.
            cause = QStringLiteral("Input/output error");
        }
        rig.seam.paths << path;
        w.save_image_as();
        settle(w);
        // Both the switch and the folder permissions are put back before the checks: a failed
        // check leaves the slot at once, later cases need working saves, and the temporary folder
        // has to be removable.
        platform::testing::fail_before_rename(false);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(rig.seam.last("message"));
        const QStringList lines = SEAM_LAST(rig.seam, "message").args.at(1).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("Could not save the image."));
        QVERIFY2(lines.value(1).contains(path) && lines.value(1).contains(cause), qPrintable(lines.value(1)));
        QVERIFY(!QFileInfo::exists(path));
        // The name chosen in the chooser becomes the document's path only after a successful save.
        // Otherwise the next Save would go there without asking.
        QVERIFY(!w.current_file_path);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Open and import refuse a damaged picture and one above the pixel limit,
    // naming the file and the cause; the file is left as it was.
    void damaged_and_oversized_refused_data() {
        QTest::addColumn<bool>("import");
        QTest::addColumn<QString>("kind");
        QTest::newRow("open, truncated JPEG") << false << "truncated";
        QTest::newRow("import, truncated JPEG") << true << "truncated";
        QTest::newRow("open, 40000 x 40000 PNG") << false << "large";
        QTest::newRow("import, 40000 x 40000 PNG") << true << "large";
        // Very small files with enormous claims, so the refusal has to rest on the declared size.
        // Waiting for the decoder to run out of memory would come too late.
        QTest::newRow("open, 35-byte GIF of 65535 x 65535") << false << "gif";
        QTest::newRow("open, progressive JPEG of 65500 x 65500") << false << "progressive";
    }
    void damaged_and_oversized_refused() {
        QFETCH(bool, import);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        if (kind == QLatin1String("gif") || kind == QLatin1String("progressive")) {
            // Headers that claim more than any decode may hold.
            const bool gif = kind == QLatin1String("gif");
            const int side = gif ? 65535 : 65500;
            const QString path = dir.filePath(gif ? "huge.gif" : "huge.jpg");
            testenv::write_file(path, gif ? testenv::gif_claiming(side, side) : testenv::jpeg_claiming(side, side, true));
            Rig rig;
            rig.seam.paths << path;
            rig.window->open_image();
            QVERIFY(rig.seam.last("message"));
            const QStringList lines = SEAM_LAST(rig.seam, "message").args.at(1).split('\n');
            // Both positions of %1 are filled by the single argument, as Qt replaces every
            // occurrence of the same number.
            QCOMPARE(lines.value(1), path + QStringLiteral(": image too large (%1 x %1 pixels; at most 250 megapixels)")
                                                 .arg(side));
            return;
        }
        const bool large = kind == QLatin1String("large");
        const QString path = dir.filePath(large ? "huge.png" : "cut.jpg");
        const QByteArray bytes = large ? png_declaring(40000, 40000) : truncated_jpeg();
        testenv::write_file(path, bytes);
        // A plain reader still gets a size from either file. The headers are readable, so the
        // refusal concerns the missing data or the declared size and not an unknown format.
        QCOMPARE(QImageReader(path).size(), large ? QSize(40000, 40000) : QSize(256, 256));
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        rig.draw();
        const QList<QGraphicsItem*> before = w.scene->items();
        rig.seam.paths << path;
        rig.seam.buttons << QMessageBox::Yes;
        if (import) {
            w.import_image();
        } else {
            w.open_image();
        }
        QVERIFY(rig.seam.last("message"));
        QCOMPARE(SEAM_LAST(rig.seam, "message").args.at(0), QStringLiteral("Open Image"));
        const QStringList lines = SEAM_LAST(rig.seam, "message").args.at(1).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("Could not open the selected image."));
        if (large) {
            QCOMPARE(lines.value(1), path + ": image too large (40000 x 40000 pixels; at most 250 megapixels)");
        } else {
            // The text ": damaged image: " is 17 characters long, so a line longer than the path
            // plus 17 carries a detail after it.
            QVERIFY2(lines.value(1).startsWith(path + ": damaged image: ") &&
                         lines.value(1).size() > path.size() + 17,
                     qPrintable(lines.value(1)));
        }
        // The same items in the same order: the drawing survived although the discard question had
        // a Yes waiting.
        QCOMPARE(w.scene->items(), before);
        QVERIFY(!w.canvas->import_item());
        QVERIFY(!w.current_file_path);
        QCOMPARE(testenv::read_file(path), bytes);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // A picture above a megapixel is read beside the window: the window is
    // busy meanwhile (edits and commands refused, the busy cursor), then the
    // picture lands as it would have at once, or a damaged file is refused
    // and named as before; a close asked for meanwhile waits, and the
    // picture then lands nowhere.
    void large_open_runs_beside_the_window_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("close_meanwhile");
        QTest::newRow("open") << "open" << false << false;
        QTest::newRow("import onto a drawing") << "import" << false << false;
        QTest::newRow("recent file") << "recent" << false << false;
        QTest::newRow("open, damaged") << "open" << true << false;
        QTest::newRow("recent file, damaged") << "recent" << true << false;
        QTest::newRow("open, window closed meanwhile") << "open" << false << true;
    }
    void large_open_runs_beside_the_window() {
        QFETCH(QString, how);
        QFETCH(bool, damaged);
        QFETCH(bool, close_meanwhile);
        QTemporaryDir dir;
        const QString path = dir.filePath("camera.jpg");
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // 1300 x 1000 is 1.3 million pixels, just above the point where reading moves beside
            // the window. The small pictures of the other cases are there when the command
            // returns.
            QVERIFY(pattern(1300, 1000, false).save(&buffer, "JPEG", 90));
        }
        if (damaged) bytes = bytes.left(bytes.size() / 2);
        testenv::write_file(path, bytes);
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        clear_recent(w);
        // Opened from the list, an entry stays where it is.
        const QString newer = QFileInfo(path).dir().filePath(QStringLiteral("newer.jpg"));
        if (how == "recent") {
            w._add_recent_file(path);
            // Added after the picture, so it stands above it. Opening the picture from the menu
            // must leave that order as it is, which a picture already on top could not show.
            w._add_recent_file(newer);
        }
        rig.draw();
        const QList<QGraphicsItem*> before = w.scene->items();
        rig.seam.paths << path;
        // For the discard question of the open and the recent entry. Import asks none and leaves
        // the answer in the queue.
        rig.seam.buttons << QMessageBox::Yes;
        if (how == "open") w.open_image();
        else if (how == "import") w.import_image();
        else QVERIFY(open_recent(w, path));

        // Reading: nothing has changed yet, and nothing can.
        QVERIFY(w.is_opening() && w.is_busy());
        QVERIFY(QGuiApplication::overrideCursor());
        QVERIFY(!w.act_save->isEnabled() && !w.act_open->isEnabled());
        QCOMPARE(w.scene->items(), before);
        if (close_meanwhile) {
            rig.seam.buttons << QMessageBox::Yes;  // the close's discard question, once the read has ended
            // The close is put off as during a save, so the window is still there when the reading
            // ends.
            QVERIFY(!w.close());
            QVERIFY(w.isVisible());
        }
        // Polls with the event loop running until the read has ended, with a limit of 20 seconds
        // so that a hanging read fails the case and does not block the run.
        QTRY_VERIFY_WITH_TIMEOUT(!w.is_opening(), 20000);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (close_meanwhile) {
            QTRY_VERIFY(!w.isVisible());
            // The picture arrived after the user had asked to leave. It is dropped, and the scene
            // still holds the old items when the window closes.
            QCOMPARE(w.scene->items(), before);
            QVERIFY(!w.current_file_path);
            return;
        }
        QVERIFY(w.act_save->isEnabled());
        if (damaged) {
            const auto warning = SEAM_LAST(rig.seam, "message").args;
            // The two ways in have their own wording, and the path and cause on the second line
            // are the same for both.
            const QString expected_title = how == "recent" ? "Open" : "Open Image";
            QCOMPARE(warning.at(0), expected_title);
            const QStringList lines = warning.at(1).split('\n');
            QCOMPARE(lines.value(0), how == "recent" ? QStringLiteral("Could not open file.")
                                                     : QStringLiteral("Could not open the selected image."));
            QVERIFY2(lines.value(1).startsWith(path + ": damaged image: "), qPrintable(lines.value(1)));
            QCOMPARE(w.scene->items(), before);
            QVERIFY(!w.current_file_path);
            QCOMPARE(testenv::read_file(path), bytes);
            rig.seam.buttons << QMessageBox::Yes;
            return;
        }
        if (how == "import") {
            QVERIFY(w.scene->import_item());
            QCOMPARE(w.scene->import_item()->pixmap().size(), QSize(1300, 1000));
            QVERIFY(!w.current_file_path);
            // An import onto a drawing makes no document of the file, so the cleared list stays
            // empty.
            QCOMPARE(menu_recent_files(w), QStringList());
        } else {
            QCOMPARE(w.scene->canvas_rect(), QRectF(0, 0, 1300, 1000));
            QCOMPARE(base_picture(*w.scene).size(), QSize(1300, 1000));
            QCOMPARE(w.current_file_path, std::optional<QString>(path));
            QCOMPARE(w.status_file->text(), QStringLiteral("camera.jpg"));
            QCOMPARE(w.status_image->text(), QStringLiteral("1300 \u00D7 1000"));
            QCOMPARE(w.status->currentMessage(), QStringLiteral("Opened camera.jpg"));
            // Opening through the chooser enters the file at the top; opening from the list keeps
            // the order, with the newer entry still first.
            QCOMPARE(menu_recent_files(w), how == "open" ? QStringList({path}) : QStringList({newer, path}));
        }
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Ctrl+Z while typing a new text, then a tool switch: the box goes and
    // so does its "Add Text" step; an older text emptied goes by a step
    // that Undo takes back.
    void emptied_text_keeps_history_in_step() {
        Rig rig;
        VisualEditorWindow& w = *rig.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        w.canvas->setFocus();
        w.scene->commit_line(QPointF(500, 500), QPointF(600, 600), Qt::black, 3);
        // The text of the first step is remembered so that the surviving step can be shown to be
        // the line's and not another one.
        const QStringList before = {w.scene->undo_stack->text(0)};
        pick_tool(w, TOOL_TEXT);
        const QPoint at = w.canvas->mapFromScene(QPointF(100, 100));
        QTest::mouseClick(w.canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // A guarded pointer, because the tool switch may delete the text item. It then reads as
        // null, where a plain pointer would be left dangling.
        QPointer<EditableTextItem> typed;
        for (QGraphicsItem* item : w.scene->items()) {
            if (auto* t = qgraphicsitem_cast<EditableTextItem*>(item)) typed = t;
        }
        QVERIFY(typed && typed->is_editing());
        // The click has already added a step for the new text, after the one for the line, before
        // a single letter is typed.
        QCOMPARE(w.scene->undo_stack->count(), 2);
        QTest::keyClicks(w.canvas, QStringLiteral("abc"));
        QCOMPARE(typed->toPlainText(), QStringLiteral("abc"));
        QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier);
        // While the box is being edited, Ctrl+Z goes to the typed text and takes back the three
        // letters together. The scene's own history is not stepped back by it.
        QVERIFY(typed->is_empty());
        pick_tool(w, TOOL_SELECT);
        QVERIFY(!typed || !typed->scene());
        QCOMPARE(w.scene->undo_stack->count(), 1);
        QCOMPARE(w.scene->undo_stack->text(0), before.at(0));
        // With nothing to redo, the step of the abandoned text was removed and not just undone;
        // Redo would otherwise bring back an empty box.
        QVERIFY(!w.scene->undo_stack->canRedo());
        // An older text emptied by editing.
        EditableTextItem* old = w.scene->place_text(QPointF(300, 100), Qt::black, 18);
        old->setPlainText(QStringLiteral("Keep"));
        old->stop_editing();
        // Another step on top of the text's own. That step can no longer be dropped from the end
        // of the history, so removing the emptied text has to be recorded as a step.
        w.scene->commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        old->start_editing();
        old->setPlainText(QString());
        old->stop_editing();
        pick_tool(w, TOOL_TEXT);
        // Leaving the text tool is what sweeps up emptied boxes, the same trigger as for the new
        // text above.
        pick_tool(w, TOOL_SELECT);
        QVERIFY(!old->scene());
        QCOMPARE(w.scene->undo_stack->text(w.scene->undo_stack->count() - 1), QStringLiteral("Delete"));
        w.scene->undo_stack->undo();
        QCOMPARE(old->scene(), w.scene);
        rig.seam.buttons << QMessageBox::Yes;
    }

    // Under the editor's style sheet a disabled menu entry is drawn dimmer
    // than an enabled one.
    void disabled_menu_entries_are_greyed() {
        QMenu menu;
        menu.setStyleSheet(build_stylesheet());
        QAction* on = menu.addAction(QStringLiteral("Undo Add Rectangle"));
        // The same words in both entries, so the letters have the same shapes and a difference in
        // brightness can come only from the state.
        QAction* off = menu.addAction(QStringLiteral("Undo Add Rectangle"));
        off->setEnabled(false);
        // popup() returns at once, where exec() would wait for a choice.
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage shot = menu.grab().toImage();
        auto brightest = [&](QAction* action) {
            // The intersection keeps the pixel reads inside the grabbed image, should an entry
            // reach beyond its edge.
            const QRect r = menu.actionGeometry(action).intersected(shot.rect());
            int best = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                // The brightest pixel of a row stands for its lettering, as the text is light on a
                // darker ground. An average would be governed by the background.
                for (int x = r.left(); x <= r.right(); ++x) best = std::max(best, qGray(shot.pixel(x, y)));
            }
            return best;
        };
        const int enabled = brightest(on);
        const int disabled = brightest(off);
        // A clear gap of more than 40 of the 256 grey levels is asked for. Smoothing at the edges
        // of the letters could account for a small difference by itself.
        QVERIFY2(disabled + 40 < enabled, qPrintable(QStringLiteral("%1 vs %2").arg(disabled).arg(enabled)));
        menu.close();
    }
};

// The generated meta-object code is included below because the class with Q_OBJECT is declared in
// this source file and not in a header; without it the slots could not be found and run.
MOREL_TEST_MAIN(TestWindow)
#include "test_window.moc"
