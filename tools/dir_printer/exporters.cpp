/*
 * Encodes listing rows as CSV, plain text or HTML and writes the result to a file. Each export
 * function builds the complete bytes with its matching builder and passes them to write_or_throw,
 * which creates the parent folder and replaces the file. The builders share ColumnReader, which
 * finds the slot of each column once and then reads cells by slot. CSV and HTML escape their
 * values in their own way; plain text writes them as they are.
 */
#include "tools/dir_printer/exporters.h"

#include "app/platform/local_time.h"
#include "app/platform/safe_files.h"

#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace dir_printer {

// This order differs from ROW_KEYS: full_path stands last, so that the default choice can drop it
// by taking the first seven.
const QStringList ALL_COLUMNS = {
    QStringLiteral("type"),       QStringLiteral("name"),    QStringLiteral("rel_path"),
    QStringLiteral("extension"),  QStringLiteral("size_bytes"), QStringLiteral("created"),
    QStringLiteral("modified"),   QStringLiteral("full_path"),
};
// Must stay below ALL_COLUMNS, because globals of one source file are initialised from top to
// bottom.
const QStringList DEFAULT_COLUMNS = ALL_COLUMNS.mid(0, 7);

namespace {

// Reads the columns of many rows without a key lookup per cell.
class ColumnReader {
public:
    // Keeps a reference to the column list, so the list must outlive the reader; a temporary would
    // leave it dangling.
    explicit ColumnReader(const QStringList& columns) : _columns(columns) {
        for (const QString& c : columns) _fields.push_back(RowMap::field_index(c));
    }
    qsizetype count() const { return _columns.size(); }
    QString text(const RowMap& row, qsizetype c) const {
        // A column outside the eight fixed keys has slot -1 and is looked up by name in the row
        // instead.
        const int f = _fields[static_cast<size_t>(c)];
        return f >= 0 ? row.text_at(f) : row.text(_columns[c]);
    }

private:
    const QStringList& _columns;
    std::vector<int> _fields;
};

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a,"b" becomes "a,""b""". Searching the UTF-8 bytes works because these ASCII characters do not
// occur inside a multi-byte sequence.
void append_csv_field(QByteArray& out, const QString& field) {
    const QByteArray bytes = field.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n')) {
        out += '"';
        for (char c : bytes) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    } else {
        out += bytes;
    }
}

void append_csv_record(QByteArray& out, const QStringList& fields) {
    // A lone empty field would make an empty line, which readers skip.
    if (fields.size() == 1 && fields.front().isEmpty()) {
        out += "\"\"\r\n";
        return;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += "\r\n";
}

// Escapes in a single pass, so the ampersand of a replacement is not escaped again: "<" becomes
// "&lt;", not "&amp;lt;". Both kinds of quote are covered, so the result fits in text and in
// quoted attributes.
QString esc(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#x27;"; break;
        default: out += c;
        }
    }
    return out;
}

// Keep this text within Latin-1, since html_bytes decodes it with fromLatin1. The print rules undo
// the sticky table heading used on screen.
const char* const STYLE_RULES =
    "  body {\n"
    "    font-family: Segoe UI, Arial, sans-serif;\n"
    "    margin: 20px;\n"
    "    color: #111;\n"
    "  }\n"
    "  h1 {\n"
    "    font-size: 18px;\n"
    "    margin: 0 0 8px 0;\n"
    "  }\n"
    "  .meta {\n"
    "    font-size: 13px;\n"
    "    margin: 2px 0;\n"
    "    color: #333;\n"
    "  }\n"
    "  .totals {\n"
    "    margin-top: 12px;\n"
    "    font-size: 13px;\n"
    "    font-weight: 600;\n"
    "  }\n"
    "  table {\n"
    "    width: 100%;\n"
    "    border-collapse: collapse;\n"
    "    margin-top: 12px;\n"
    "    font-size: 12px;\n"
    "  }\n"
    "  th, td {\n"
    "    border: 1px solid #ddd;\n"
    "    padding: 6px 8px;\n"
    "    vertical-align: top;\n"
    "  }\n"
    "  th {\n"
    "    background: #f3f3f3;\n"
    "    text-align: left;\n"
    "    position: sticky;\n"
    "    top: 0;\n"
    "  }\n"
    "  tr:nth-child(even) td {\n"
    "    background: #fafafa;\n"
    "  }\n"
    "  td.num {\n"
    "    text-align: right;\n"
    "    white-space: nowrap;\n"
    "  }\n"
    "  @media print {\n"
    "    body { margin: 10mm; }\n"
    "    th { position: static; }\n"
    "  }\n";

// The file is written only once its parent folder is there, so the thrown text is that of the
// first step that failed. absolutePath resolves a bare name such as "out.csv" against the current
// folder.
QString write_or_throw(const QString& path, const QByteArray& bytes) {
    const QString parent = QFileInfo(path).absolutePath();
    platform::Status written = platform::make_dirs(parent);
    if (written) written = platform::commit_file(path, bytes, platform::CommitMode::Replace);
    if (!written) throw std::runtime_error(written.text().toStdString());
    return path;
}

}  // namespace

QByteArray csv_bytes(const RowList& rows, const QStringList& columns) {
    const ColumnReader reader(columns);
    QByteArray out;
    // The heading goes through the same quoting as the data and is written even when there are no
    // rows.
    append_csv_record(out, columns);
    QStringList fields;
    for (const RowMap& row : rows) {
        fields.clear();
        for (qsizetype c = 0; c < reader.count(); ++c) fields << reader.text(row, c);
        append_csv_record(out, fields);
    }
    return out;
}

// Separators go between lines and between cells, with none at the end; no rows give an empty file.
// A line reads like "type=FILE | name=a.txt".
QByteArray txt_bytes(const RowList& rows, const QStringList& columns) {
    const ColumnReader reader(columns);
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r) text += u'\n';
        for (qsizetype c = 0; c < reader.count(); ++c) {
            if (c) text += u" | ";
            text += columns[c];
            text += u'=';
            text += reader.text(rows[r], c);
        }
    }
    return text.toUtf8();
}

// Takes the generation time as a parameter, so equal arguments give equal bytes. Values that come
// from the caller or the rows must pass through esc before they join the markup.
QByteArray html_bytes(const RowList& rows, const QStringList& columns, const QString& title,
                      const std::optional<QString>& folder, const std::optional<QString>& totals_text,
                      const QString& generated) {
    const ColumnReader reader(columns);
    QString head_cells;
    for (const QString& c : columns) head_cells += QStringLiteral("<th>") + esc(c) + QStringLiteral("</th>");
    QString body;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r) body += u'\n';
        body += u"<tr>";
        for (qsizetype c = 0; c < reader.count(); ++c) {
            // The "num" class right-aligns sizes and keeps them on one line, as set in
            // STYLE_RULES.
            body += columns[c] == u"size_bytes" ? u"<td class=\"num\">" : u"<td class=\"\">";
            body += esc(reader.text(rows[r], c));
            body += u"</td>";
        }
        body += u"</tr>";
    }
    // A missing or empty folder gives empty text, so the page shows no label without a value; the
    // totals below follow the same rule.
    const QString folder_line = folder && !folder->isEmpty()
                                    ? QStringLiteral("<div class='meta'><b>Folder:</b> ") + esc(*folder) + QStringLiteral("</div>")
                                    : QString();
    const QString totals_line = totals_text && !totals_text->isEmpty()
                                    ? QStringLiteral("<div class='totals'>") + esc(*totals_text) + QStringLiteral("</div>")
                                    : QString();
    const QString t = esc(title);
    QString doc;
    doc += u"<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
    doc += QStringLiteral("<title>") + t + QStringLiteral("</title>\n<style>\n");
    doc += QString::fromLatin1(STYLE_RULES);
    doc += u"</style>\n</head>\n<body>\n";
    doc += QStringLiteral("  <h1>") + t + QStringLiteral("</h1>\n");
    doc += QStringLiteral("  ") + folder_line + u'\n';
    doc += QStringLiteral("  <div class=\"meta\"><b>Generated:</b> ") + esc(generated) + QStringLiteral("</div>\n\n");
    doc += u"  <table>\n";
    doc += QStringLiteral("    <thead><tr>") + head_cells + QStringLiteral("</tr></thead>\n");
    doc += u"    <tbody>\n";
    doc += QStringLiteral("      ") + body + u'\n';
    doc += u"    </tbody>\n  </table>\n\n";
    doc += QStringLiteral("  ") + totals_line + u'\n';
    doc += u"</body>\n</html>\n";
    // The encoding must match the utf-8 charset declared in the head.
    return doc.toUtf8();
}

QString export_csv(const QString& path, const RowList& rows, const QStringList& columns) {
    return write_or_throw(path, csv_bytes(rows, columns));
}

QString export_txt(const QString& path, const RowList& rows, const QStringList& columns) {
    return write_or_throw(path, txt_bytes(rows, columns));
}

QString export_html(const QString& path, const RowList& rows, const QStringList& columns, const QString& title,
                    const std::optional<QString>& folder, const std::optional<QString>& totals_text) {
    // The clock is read here, at export time, and not when the folder was scanned.
    return write_or_throw(path, html_bytes(rows, columns, title, folder, totals_text, platform::local_now_text()));
}

}  // namespace dir_printer
