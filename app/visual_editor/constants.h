#pragma once
// The visual editor's shared vocabulary: titles, defaults, colours, zoom
// limits, file filters, tool ids and the scene's stacking levels. Fixed at
// load time; nothing changes them at run time.
#include <QString>

#include <array>

namespace visual_editor {

inline const QString APP_TITLE = QStringLiteral("Morel Visual Editor");
// The style sheet addresses the window as QMainWindow#morelVisualEditor.
inline const QString APP_OBJECT_NAME = QStringLiteral("morelVisualEditor");
inline const QString STATUS_READY = QStringLiteral("Ready");

inline constexpr int DEFAULT_WINDOW_WIDTH = 1200;
inline constexpr int DEFAULT_WINDOW_HEIGHT = 820;
inline constexpr int DEFAULT_CANVAS_WIDTH = 1600;
inline constexpr int DEFAULT_CANVAS_HEIGHT = 1000;

inline const QString DEFAULT_CANVAS_COLOR = QStringLiteral("#ffffff");
inline const QString DEFAULT_OUTLINE_COLOR = QStringLiteral("#111827");
inline const QString DEFAULT_FILL_COLOR = QStringLiteral("#ffffff");
inline const QString DEFAULT_TEXT_COLOR = QStringLiteral("#111827");
inline const QString DEFAULT_BG_COLOR = QStringLiteral("#f3f4f6");
inline const QString DEFAULT_SCENE_BG_COLOR = QStringLiteral("#e9edf2");

inline constexpr int DEFAULT_STROKE_WIDTH = 3;
inline constexpr std::array<int, 8> STROKE_WIDTHS = {1, 2, 3, 4, 6, 8, 10, 12};

inline constexpr double ZOOM_STEP = 1.15;
inline constexpr double MIN_ZOOM = 0.1;
inline constexpr double MAX_ZOOM = 8.0;

inline const QString IMAGE_FILE_FILTER = QStringLiteral(
    "Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.heic *.heif);;PNG (*.png);;"
    "JPEG (*.jpg *.jpeg);;BMP (*.bmp);;All Files (*.*)");
inline const QString SAVE_FILE_FILTER =
    QStringLiteral("JPEG Image (*.jpg *.jpeg);;PNG Image (*.png);;BMP Image (*.bmp)");
inline const QString EXPORT_SUFFIX = QStringLiteral("_edited");

inline const QString TOOL_SELECT = QStringLiteral("select");
inline const QString TOOL_LINE = QStringLiteral("line");
inline const QString TOOL_ARROW = QStringLiteral("arrow");
inline const QString TOOL_RECT = QStringLiteral("rect");
inline const QString TOOL_ELLIPSE = QStringLiteral("ellipse");
inline const QString TOOL_TEXT = QStringLiteral("text");
inline const QString TOOL_PENCIL = QStringLiteral("pencil");
inline const QString TOOL_ERASER = QStringLiteral("eraser");
inline const QString TOOL_PAN = QStringLiteral("pan");

inline constexpr int Z_BASE_IMAGE = 0;
inline constexpr int Z_SHAPE = 100;
inline constexpr int Z_TEXT = 200;
inline constexpr int Z_UI = 9000;

// The folder of this unit in the program's own layout: the program's folder
// joined with app/visual_editor, absolute, links resolved (it need not exist).
// Needs the application object.
QString ROOT_DIR();

}  // namespace visual_editor
