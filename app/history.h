#pragma once
// The recent-projects list over recent.json, newest first. Loaded lazily on
// first use, written whole after every change. Interface thread only.
#include <QString>
#include <QStringList>

class RecentHistory {
public:
    RecentHistory();                          // over HISTORY_FILE
    explicit RecentHistory(const QString& file);

    void add(const QString& path);
    QStringList get();                        // drops (and saves) entries that no longer exist
    void remove(const QString& path);
    void clear();
    int size();

private:
    void _ensure_loaded();
    void _save();
    static QString _key_for(const QString& path);
    void _drop_matching(const QString& key);

    QString _file;
    QStringList _entries;
    bool _loaded = false;
};

// The one shared instance.
RecentHistory& history();
