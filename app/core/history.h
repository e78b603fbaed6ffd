#pragma once
// The recent-projects list over recent.json, newest first. Several processes
// share the file: every call re-reads it, and a change is written durably
// under the folder's lock. One thread per instance.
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
    void _reload();
    QString _folder() const;
    static QString _key_for(const QString& path);
    void _drop_matching(const QString& key);

    QString _file;
    QStringList _entries;
    qsizetype _stored = 0;  // text entries in the file at the last load
    bool _loaded = false;
};

// The one shared instance.
RecentHistory& history();
