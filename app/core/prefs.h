#pragma once
// The per-user settings over settings.json: 19 defaults, and the few further
// keys the windows keep. The launcher and the visual editor share the file,
// so every write re-reads it under the folder's lock and puts only the keys
// this process changed over what is there, then commits it durably. One
// thread per instance; a worker that writes makes its own.
//
// Callers go through the typed accessors below: each names its key and its
// default once, here. A stored value of another type than the accessor's
// (a hand-edited file) reads as the default and is kept in the file as it is.
#include "app/core/json_text.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace prefs_keys {

// A setting's key in settings.json and its value when the file has none.
struct IntSetting {
    const char* key;
    int fallback;
};
struct BoolSetting {
    const char* key;
    bool fallback;
};
struct TextSetting {
    const char* key;
    const char* fallback;
};
// A list of texts; the empty list when the file has none.
struct TextListSetting {
    const char* key;
};

// The 19 written on a first start, in the file's order.
inline constexpr IntSetting WINDOW_X{"window_x", 100};
inline constexpr IntSetting WINDOW_Y{"window_y", 100};
inline constexpr IntSetting WINDOW_WIDTH{"window_width", 1100};
inline constexpr IntSetting WINDOW_HEIGHT{"window_height", 750};
inline constexpr BoolSetting WINDOW_MAXIMIZED{"window_maximized", false};
inline constexpr TextSetting LAST_PROJECT_DIR{"last_project_dir", ""};
inline constexpr TextSetting LAST_CROP2_INPUT_DIR{"last_crop2_input_dir", ""};
inline constexpr TextSetting LAST_EXPORT_DIR{"last_export_dir", ""};
inline constexpr BoolSetting PIPELINE_RENAME{"pipeline_rename", true};
inline constexpr BoolSetting PIPELINE_RESIZE{"pipeline_resize", true};
inline constexpr BoolSetting PIPELINE_CROP{"pipeline_crop", true};
inline constexpr IntSetting PIPELINE_LONG_EDGE{"pipeline_long_edge", 1600};
inline constexpr IntSetting PIPELINE_CROP_PADDING{"pipeline_crop_padding", 10};
inline constexpr IntSetting THUMB_SIZE{"thumb_size", 160};
inline constexpr TextSetting IMGMGR_SORT{"imgmgr_sort", "name"};
inline constexpr TextSetting THEME{"theme", "dark"};
inline constexpr BoolSetting SHOW_TOOLTIPS{"show_tooltips", true};
inline constexpr BoolSetting CONFIRM_ON_OVERWRITE{"confirm_on_overwrite", true};
inline constexpr TextSetting LOG_LEVEL{"log_level", "INFO"};

// Written only once a window changes them.
// The launcher's "Don't show this again" on the welcome dialog (false once ticked).
inline constexpr BoolSetting SHOW_WELCOME{"show_welcome", true};
// The visual editor's Recent Files, newest first.
inline constexpr TextListSetting VISUAL_EDITOR_RECENT_FILES{"visual_editor_recent_files"};

}  // namespace prefs_keys

class Prefs {
public:
    using Json = json_text::Json;

    // Loads PREFS_FILE (or `file`, for tests).
    Prefs();
    explicit Prefs(const QString& file);

    static const Json& DEFAULTS();

    // ---- typed accessors ----
    // The launcher window's place and size when it was last closed unmaximized.
    QRect window_geometry() const;
    // Stores the place and size with window_maximized false, in one write.
    void set_window_geometry(const QRect& geometry);
    bool window_maximized() const;
    // Only the one key: the place and size stay as they were.
    void set_window_maximized(bool maximized);
    // The last chosen project root when something exists there; empty otherwise.
    QString last_project_dir() const;
    void set_last_project_dir(const QString& folder);
    bool show_welcome() const;
    void set_show_welcome(bool show);
    QStringList visual_editor_recent_files() const;
    void set_visual_editor_recent_files(const QStringList& files);

    // ---- the store itself ----
    // Also moves the recent files an earlier visual editor kept in
    // visual_editor.ini beside the file into it, once, and then removes that
    // file (see _take_earlier_editor_file).
    void load();
    Json get(const QString& key, const Json& fallback = Json()) const;
    // The stored text as a path when something exists there; empty otherwise.
    QString get_path(const QString& key) const;
    void set(const QString& key, const Json& value);
    void set_many(const std::vector<std::pair<QString, Json>>& updates);
    void save();
    void reset_to_defaults();
    QString description() const;

    const QString& file() const { return _file; }

private:
    int _int(const prefs_keys::IntSetting& setting) const;
    bool _bool(const prefs_keys::BoolSetting& setting) const;
    void _write();
    // The write itself, with the folder's lock already held; false (after
    // the warning) when it failed.
    bool _write_locked();
    // With the folder's lock held, after _data is loaded: takes the recent
    // files of an earlier visual_editor.ini into _data unless settings.json
    // already has them (the newer). True when _data changed.
    bool _take_earlier_editor_file();
    // Removes the earlier file once settings.json holds (or held) its values.
    void _remove_earlier_editor_file();

    QString _file;
    Json _data;
    std::set<std::string> _changed;   // keys set since the last write
    bool _replace_all = false;        // defaults or a broken file: write all of _data
    bool _earlier_editor_file = false;  // a readable visual_editor.ini waits to be removed
};

// The process-wide store, created (and the file loaded) on first use.
Prefs& prefs();
