#pragma once
// Stand-in for the file-name search until its own module lands: one index at
// a time (a folder's image files, or the library's without its No-Scan
// folders) and matching at the beginning of words, case-insensitively.
#include <QSet>
#include <QString>
#include <QStringList>

struct SearchDatasetInfo {
    QString scope;
    QString key;
    int count = 0;
};

class SearchController {
public:
    SearchController() = default;

    // Throws std::invalid_argument for anything but "folder" or "library".
    void set_scope(const QString& scope);
    SearchDatasetInfo ensure_index_folder(const QString& folder);
    SearchDatasetInfo ensure_index_library(const QString& root, const QSet<QString>& noscan_norm = {});
    QStringList search(const QString& query, int limit = 500) const;

    QString scope = QStringLiteral("folder");

private:
    SearchDatasetInfo _info;
    QStringList _paths;
};
