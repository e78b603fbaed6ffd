#pragma once
// The link targets of an HTML text, for tests of the help pages.
#include <QString>
#include <QStringList>

namespace testenv {

// Every href="..." value, in document order.
QStringList hrefs(const QString& html);
// The keys of the help://<key> links, in document order.
QStringList help_targets(const QString& html);

}  // namespace testenv
