// Golden bytes of the three listing formats, and writing them to disk.
#include "support/test_env.h"
#include "tools/dir_printer/exporters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using dir_printer::RowList;
using dir_printer::RowMap;

// Has to stand at global scope, outside the anonymous namespace. It registers
// std::optional<QString> with Qt's meta-type system under exactly this spelling, so html_data can
// use it as a column type for the folder and the totals.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds one complete listing row with fixed dates, so the expected bytes never depend on the
// clock. Both paths are derived from the name: "a.txt" gives "sub/a.txt" and "/root/sub/a.txt".
// Leaving out ext stores a null string, which the lone empty field row of csv_data relies on.
RowMap row(const QString& type, const QString& name, qint64 size, const QString& ext = QString()) {
    RowMap m;
    m.insert("type", type);
    m.insert("name", name);
    m.insert("rel_path", "sub/" + name);
    m.insert("full_path", "/root/sub/" + name);
    m.insert("extension", ext);
    m.insert("size_bytes", QVariant::fromValue<qint64>(size));
    m.insert("created", "2024-03-01 14:05:09");
    m.insert("modified", "2024-03-02 08:00:00");
    return m;
}

// The stylesheet is repeated here instead of being taken from the exporter, so any change to the
// exported CSS, even one blank, fails html() until this copy is changed to match.
const char* const STYLE =
    "<style>\n"
    "  body {\n    font-family: Segoe UI, Arial, sans-serif;\n    margin: 20px;\n    color: #111;\n  }\n"
    "  h1 {\n    font-size: 18px;\n    margin: 0 0 8px 0;\n  }\n"
    "  .meta {\n    font-size: 13px;\n    margin: 2px 0;\n    color: #333;\n  }\n"
    "  .totals {\n    margin-top: 12px;\n    font-size: 13px;\n    font-weight: 600;\n  }\n"
    "  table {\n    width: 100%;\n    border-collapse: collapse;\n    margin-top: 12px;\n    font-size: 12px;\n  }\n"
    "  th, td {\n    border: 1px solid #ddd;\n    padding: 6px 8px;\n    vertical-align: top;\n  }\n"
    "  th {\n    background: #f3f3f3;\n    text-align: left;\n    position: sticky;\n    top: 0;\n  }\n"
    "  tr:nth-child(even) td {\n    background: #fafafa;\n  }\n"
    "  td.num {\n    text-align: right;\n    white-space: nowrap;\n  }\n"
    "  @media print {\n    body { margin: 10mm; }\n    th { position: static; }\n  }\n"
    "</style>\n";

// The title goes in twice, as the page title and as the heading, and nothing is escaped here. A
// caller must pass text that is already escaped, as the second row of html_data does with
// "R&amp;D".
QByteArray html_head(const QByteArray& title) {
    return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>" +
           title + "</title>\n" + STYLE + "</head>\n<body>\n  <h1>" + title + "</h1>\n";
}

}  // namespace

// Each format has a data slot, which lists input and expected bytes, and a slot of the same name
// without "_data" that Qt Test runs once per row. Those work in memory; the two export tests at
// the end go through real files.
class TestExporters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void column_keys() {
        QCOMPARE(dir_printer::ALL_COLUMNS, (QStringList{"type", "name", "rel_path", "extension", "size_bytes",
                                                         "created", "modified", "full_path"}));
        // mid(0, 7) keeps the first seven of the eight keys, so the default set is everything but
        // "full_path". A new key put before the end would shift that cut.
        QCOMPARE(dir_printer::DEFAULT_COLUMNS, dir_printer::ALL_COLUMNS.mid(0, 7));
    }

    void csv_data() {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no rows: header only") << RowList() << QStringList{"type", "name"}
                                              << QByteArray("type,name\r\n");
        // A comma, a double quote, a line feed or a carriage return makes the field quoted, and
        // inner quotes are doubled. Blanks at the edges do not. Records end in CR LF, while line
        // breaks inside a field stay as they were.
        QTest::newRow("quoting")
            << RowList{row("FILE", "a,b.txt", 5), row("FILE", "say \"hi\"", 0), row("FILE", "two\nlines\r", 1),
                       row("FILE", " blank edges ", 12)}
            << QStringList{"name", "size_bytes"}
            << QByteArray("name,size_bytes\r\n\"a,b.txt\",5\r\n\"say \"\"hi\"\"\",0\r\n\"two\nlines\r\",1\r\n"
                          " blank edges ,12\r\n");
        QTest::newRow("line feed alone")
            << RowList{row("FILE", "\n", 2), row("FILE", "\n", 3)} << QStringList{"name", "size_bytes"}
            << QByteArray("name,size_bytes\r\n\"\n\",2\r\n\"\n\",3\r\n");
        QTest::newRow("lone field of a line feed") << RowList{row("FILE", "\n", 0)} << QStringList{"name"}
                                                   << QByteArray("name\r\n\"\n\"\r\n");
        // The only field of the record is empty, so it is written as a pair of quotes; without
        // them the record would be a blank line, which CSV readers may skip. In a record with
        // several fields an empty one stays bare, as the next row shows.
        QTest::newRow("lone empty field") << RowList{row("DIR", "Photos", 0)} << QStringList{"extension"}
                                          << QByteArray("extension\r\n\"\"\r\n");
        // Columns come out in the order asked for, not in the order of the row. A key the row
        // lacks keeps its header and gets an empty field, so the record still has three fields: 0,
        // nothing, DIR.
        QTest::newRow("column order and unknown key")
            << RowList{row("DIR", "Photos", 0)} << QStringList{"size_bytes", "bogus", "type"}
            << QByteArray("size_bytes,bogus,type\r\n0,,DIR\r\n");
        // Each é becomes the two bytes C3 A9, and the leading equals sign gets no prefix or
        // quotes. The escape \xa9 may touch the letter t only because t is no hex digit; a letter
        // from a to f would be read as part of the escape.
        QTest::newRow("utf-8, no byte-order mark, formulas kept")
            << RowList{row("FILE", QString::fromUtf8("=été"), 3)} << QStringList{"name"}
            << QByteArray("name\r\n=\xc3\xa9t\xc3\xa9\r\n");
    }
    void csv() {
        QFETCH(RowList, rows);
        QFETCH(QStringList, columns);
        QFETCH(QByteArray, bytes);
        QCOMPARE(dir_printer::csv_bytes(rows, columns), bytes);
    }

    void txt_data() {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no rows: empty file") << RowList() << QStringList{"name"} << QByteArray();
        QTest::newRow("folder row") << RowList{row("DIR", "Photos", 0)} << QStringList{"type", "name", "size_bytes"}
                                    << QByteArray("type=DIR | name=Photos | size_bytes=0");
        // Values go out raw, so a name holding " | " or "=" looks just like a separator: this
        // format is for reading, not for parsing back. An unknown key still prints its name and
        // the equals sign.
        QTest::newRow("no escaping, LF between lines, none at the end")
            << RowList{row("FILE", "a | b=c", 7), row("FILE", "<&>", 1)} << QStringList{"name", "bogus"}
            << QByteArray("name=a | b=c | bogus=\nname=<&> | bogus=");
    }
    void txt() {
        QFETCH(RowList, rows);
        QFETCH(QStringList, columns);
        QFETCH(QByteArray, bytes);
        QCOMPARE(dir_printer::txt_bytes(rows, columns), bytes);
    }

    void html_data() {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::addColumn<std::optional<QString>>("totals");
        QTest::addColumn<QByteArray>("bytes");
        // The folder is an optional without a value, the totals an optional that holds a null
        // string. Both leave out their div but keep the indented line it would stand on, hence the
        // lines of two blanks in the expected page. The empty table body likewise keeps its six
        // blanks.
        QTest::newRow("no rows, no folder, no totals")
            << RowList() << QStringList{"type", "size_bytes"} << "Directory Report" << std::optional<QString>()
            << std::optional<QString>(QString())
            << html_head("Directory Report") +
                   "  \n  <div class=\"meta\"><b>Generated:</b> 2024-03-01 14:05:09</div>\n\n  <table>\n"
                   "    <thead><tr><th>type</th><th>size_bytes</th></tr></thead>\n    <tbody>\n      \n"
                   "    </tbody>\n  </table>\n\n  \n</body>\n</html>\n";
        // Title, folder, column keys, cells and totals are all escaped, the apostrophe as &#x27;.
        // Only size_bytes gets the class "num"; other cells carry an empty class. The totals text
        // is passed through and not computed: it says 1,234 although the rows add up to 12.
        QTest::newRow("escaping everywhere it applies")
            << RowList{row("FILE", "a&b<c>\"d'e", 12), row("DIR", "x", 0)} << QStringList{"name", "size_bytes", "a<b"}
            << "R&D \"<1>\"" << std::optional<QString>("/p/Tom's & Co")
            << std::optional<QString>("Files: 1 | Total bytes: 1,234 <ok>")
            << html_head("R&amp;D &quot;&lt;1&gt;&quot;") +
                   "  <div class='meta'><b>Folder:</b> /p/Tom&#x27;s &amp; Co</div>\n"
                   "  <div class=\"meta\"><b>Generated:</b> 2024-03-01 14:05:09</div>\n\n  <table>\n"
                   "    <thead><tr><th>name</th><th>size_bytes</th><th>a&lt;b</th></tr></thead>\n    <tbody>\n"
                   "      <tr><td class=\"\">a&amp;b&lt;c&gt;&quot;d&#x27;e</td><td class=\"num\">12</td>"
                   "<td class=\"\"></td></tr>\n<tr><td class=\"\">x</td><td class=\"num\">0</td><td class=\"\"></td></tr>\n"
                   "    </tbody>\n  </table>\n\n  <div class='totals'>Files: 1 | Total bytes: 1,234 &lt;ok&gt;</div>\n"
                   "</body>\n</html>\n";
    }
    void html() {
        QFETCH(RowList, rows);
        QFETCH(QStringList, columns);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, folder);
        QFETCH(std::optional<QString>, totals);
        QFETCH(QByteArray, bytes);
        // The time of generation is an argument here, which is what makes a byte-exact page
        // possible. export_html takes no such argument, so the export test can check only the
        // start of its date.
        const QByteArray got = dir_printer::html_bytes(rows, columns, title, folder, totals, "2024-03-01 14:05:09");
        QCOMPARE(QString::fromUtf8(got), QString::fromUtf8(bytes));
    }

    // All three formats write to one path, so each call after the first must replace a longer or
    // shorter file. The CSV has 13 bytes and the text 10; a write that did not truncate would
    // leave three old bytes at the end.
    void export_writes_creates_folders_and_replaces() {
        QTemporaryDir dir;
        const QString target = dir.filePath("new/deeper/list.csv");
        const RowList rows{row("FILE", "a.txt", 1, "txt")};
        QCOMPARE(dir_printer::export_csv(target, rows, {"name"}), target);
        QCOMPARE(testenv::read_file(target), QByteArray("name\r\na.txt\r\n"));
        QCOMPARE(dir_printer::export_txt(target, rows, {"name"}), target);
        QCOMPARE(testenv::read_file(target), QByteArray("name=a.txt"));
        QCOMPARE(dir_printer::export_html(target, rows, {"name"}), target);
        const QByteArray html = testenv::read_file(target);
        QVERIFY(html.startsWith("<!doctype html>\n"));
        QVERIFY(html.contains("<title>Directory Report</title>"));
        // The page carries the current time, so only the first two digits of the year are
        // compared.
        QVERIFY(html.contains("<b>Generated:</b> 20"));
        QCOMPARE(QDir(dir.filePath("new/deeper")).entryList(QDir::Files), QStringList{"list.csv"});
    }

    void export_failure_names_the_file_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << 0;
        QTest::newRow("txt") << 1;
        QTest::newRow("html") << 2;
    }
    void export_failure_names_the_file() {
        QFETCH(int, format);
        QTemporaryDir dir;
        // A plain file stands where the target's parent folder should be, so the folder cannot be
        // created and the export has to fail whatever rights the test runs with.
        testenv::write_file(dir.filePath("blocker"), "keep");
        const QString target = dir.filePath("blocker/list.out");
        const RowList rows{row("FILE", "a.txt", 1)};
        try {
            if (format == 0) dir_printer::export_csv(target, rows, {"name"});
            if (format == 1) dir_printer::export_txt(target, rows, {"name"});
            if (format == 2) dir_printer::export_html(target, rows, {"name"});
            // Reached only when the chosen export returned normally. An exception other than a
            // std::runtime_error is not caught below and fails the test as well.
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(dir.filePath("blocker")), e.what());
        }
        QCOMPARE(testenv::read_file(dir.filePath("blocker")), QByteArray("keep"));
    }
};

MOREL_TEST_MAIN(TestExporters)
#include "test_exporters.moc"
