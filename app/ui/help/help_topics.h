#pragma once
// The launcher's help topics: which page provider each topic key selects.
// Keys are compared exactly (case included); any other key gets the
// fallback page.
#include <QString>
#include <QStringList>

namespace help {

// The page for a key outside the table: a bare fragment without style block or back link.
extern const char* const FALLBACK_PAGE;

// The keys of the table, in order.
QStringList topic_keys();

// The page of `key`, or FALLBACK_PAGE.
QString page_for_topic(const QString& key);

}  // namespace help
