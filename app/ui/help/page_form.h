#pragma once
// The common form of the help topic pages: the help style block, a body that
// opens and closes with a link back to the help index, parent links, tip
// boxes and the bordered table. Every page builds its text from these on
// each call; nothing here holds state.
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace help {

// Where the 16 px gap of an index back link goes.
enum class Gap { Below, Above };

// The styled link to help://help_index.
QString back_link(Gap gap = Gap::Below);

// help_css() + "<body>" + top back link + `content` + bottom back link + "</body>".
QString topic_page(const QString& content, Gap closing_gap = Gap::Below);

// A paragraph with an 18 px top margin holding one plain link to `key`.
QString parent_link(const QString& key, const QString& text);

// A tip box of one or two sentences.
QString tip(const QString& text);
// A tip box with a bold title and bullet lines separated by line breaks.
QString tip_lines(const QString& title, std::initializer_list<QString> lines);

// The product site's host name (the site address when it has none).
QString site_host();

// Bulleted and numbered lists; a link to a help topic.
QString list(std::initializer_list<QString> items);
QString ordered_list(std::initializer_list<QString> items);
QString help_link(const QString& key, const QString& label);

// The bordered table: full width, header row on #f0f0f0 with bold cells,
// body rows alternating plain and #fafafa, 1px #ccc borders.
// `widths` gives the header cells' widths ("38%"; empty for none);
// `bottom_margin` is the table's bottom margin in px (negative for none).
struct Table {
    QStringList headers;
    QStringList widths;
    QList<QStringList> rows;
    int bottom_margin = 14;
    bool bold_first = false;
};
QString table(const Table& t);

}  // namespace help
