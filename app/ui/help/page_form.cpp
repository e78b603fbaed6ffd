/*
 * Turns strings into the HTML fragments that the help pages append one after another, and wraps a
 * finished page between two index links. Fragments nest by plain concatenation, so a list item or
 * table cell may already hold markup, such as the result of help_link(). Nothing is escaped on the
 * way: callers write special characters as entities.
 */
#include "app/ui/help/page_form.h"

#include "app/ui/styles/file_styles.h"
#include "app/core/version.h"

#include <QUrl>

namespace help {

QString back_link(Gap gap) {
    return QStringLiteral(
               "<a href=\"help://help_index\" style=\"display:inline-block; font-family:'Segoe UI', Arial, "
               "sans-serif; font-size:12px; color:#00838f; text-decoration:none; ") +
           (gap == Gap::Below ? QStringLiteral("margin-bottom:16px;") : QStringLiteral("margin-top:16px;")) +
           QStringLiteral("\">&#8592; Back to Instructions &amp; Tutorials</a>\n");
}

// The top link has its gap below it whatever the caller passes; closing_gap affects the bottom
// link alone.
QString topic_page(const QString& content, Gap closing_gap) {
    return file_styles::help_css() + QStringLiteral("<body>\n") + back_link(Gap::Below) + content +
           back_link(closing_gap) + QStringLiteral("</body>\n");
}

// A site text without a scheme parses as a path, so host() is empty and the whole text is
// returned. With a scheme, any path or query is dropped.
QString site_host() {
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QString host = QUrl(site).host();
    return host.isEmpty() ? site : host;
}

QString parent_link(const QString& key, const QString& text) {
    return QStringLiteral("<p style=\"margin-top:18px;\"><a href=\"help://") + key + QStringLiteral("\">") + text +
           QStringLiteral("</a></p>\n");
}

QString tip(const QString& text) {
    return QStringLiteral("<div class=\"tip\">") + text + QStringLiteral("</div>\n");
}

QString tip_lines(const QString& title, std::initializer_list<QString> lines) {
    QString out = QStringLiteral("<div class=\"tip\"><b>") + title + QStringLiteral("</b>");
    for (const QString& line : lines) out += QStringLiteral("<br>\n&bull; ") + line;
    return out + QStringLiteral("</div>\n");
}

namespace {
// The tag serves both the opening and the closing element. An empty list still yields that pair,
// with no li between them.
QString any_list(const char* tag, std::initializer_list<QString> items) {
    const QString name = QString::fromLatin1(tag);
    QString out = QStringLiteral("<") + name + QStringLiteral(">\n");
    for (const QString& item : items) out += QStringLiteral("<li>") + item + QStringLiteral("</li>\n");
    return out + QStringLiteral("</") + name + QStringLiteral(">\n");
}
}  // namespace

QString list(std::initializer_list<QString> items) {
    return any_list("ul", items);
}

QString ordered_list(std::initializer_list<QString> items) {
    return any_list("ol", items);
}

QString help_link(const QString& key, const QString& label) {
    return QStringLiteral("<a href=\"help://") + key + QStringLiteral("\">") + label + QStringLiteral("</a>");
}

QString table(const Table& t) {
    const QString cell_style = QStringLiteral("border:1px solid #ccc;");
    // A margin of 0 is still written out; only a negative one drops the property. arg() applies to
    // its own short literal, so 14 gives "margin-bottom:14px;".
    QString out = QStringLiteral(
                      "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" "
                      "style=\"border-collapse:collapse; margin-top:6px;") +
                  (t.bottom_margin >= 0 ? QStringLiteral(" margin-bottom:%1px;").arg(t.bottom_margin) : QString()) +
                  QStringLiteral("\">\n<tr style=\"background-color:#f0f0f0;\">");
    // value() returns an empty string past the end of the list, so widths may be shorter than
    // headers.
    for (qsizetype i = 0; i < t.headers.size(); ++i) {
        const QString width = t.widths.value(i);
        out += QStringLiteral("<td style=\"") + cell_style + QStringLiteral(" font-weight:600;\"") +
               (width.isEmpty() ? QString() : QStringLiteral(" width=\"") + width + QStringLiteral("\"")) +
               QStringLiteral(">") + t.headers[i] + QStringLiteral("</td>");
    }
    out += QStringLiteral("</tr>\n");
    // Rows count from 0, so the first is plain and the second shaded. A row yields as many cells
    // as it holds; short rows are not padded to the header count.
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        out += r % 2 == 1 ? QStringLiteral("<tr style=\"background-color:#fafafa;\">") : QStringLiteral("<tr>");
        const QStringList& row = t.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool bold = t.bold_first && c == 0;
            out += QStringLiteral("<td style=\"") + cell_style + QStringLiteral("\">") +
                   (bold ? QStringLiteral("<b>") + row[c] + QStringLiteral("</b>") : row[c]) +
                   QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

}  // namespace help
