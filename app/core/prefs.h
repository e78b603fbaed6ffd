#pragma once
// The per-user settings over settings.json: 19 defaults. The launcher, the
// image manager and the visual editor share the file, so every write re-reads
// it and puts only the keys this process changed over what is there, then
// commits it durably. One thread per instance.
#include "app/core/json_text.h"

#include <QString>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Prefs {
public:
    using Json = json_text::Json;

    // Loads PREFS_FILE (or `file`, for tests).
    Prefs();
    explicit Prefs(const QString& file);

    static const Json& DEFAULTS();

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
    void _write();
    // The write itself, with the folder's lock already held.
    void _write_locked();

    QString _file;
    Json _data;
    std::set<std::string> _changed;   // keys set since the last write
    bool _replace_all = false;        // defaults or a broken file: write all of _data
};

// The process-wide store, created (and the file loaded) on first use.
Prefs& prefs();
