/*
 * Finds link targets with a regular expression instead of an HTML parser, so only lower-case,
 * double-quoted href attributes match, and entities in them stay undecoded.
 */
#include "support/html_links.h"

#include <QRegularExpression>

namespace testenv {

QStringList hrefs(const QString& html) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1);
    return out;
}

QStringList help_targets(const QString& html) {
    QStringList out;
    for (const QString& h : hrefs(html))
        if (h.startsWith(QLatin1String("help://"))) out << h.mid(7);
    return out;
}

}  // namespace testenv
