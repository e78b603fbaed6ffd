// Lot rename engine on temporary folders: listing, names, planning, the
// collision check, apply with its undo log, and the undo with its checks.
#include "tools/lot_renamer.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

using namespace lot_renamer;
using rename_undo::texts;

namespace {

// Callers rely on missing parent folders being made too, as with "in/a.jpg" in an empty temporary
// folder.
void touch(const QString& path, const QByteArray& bytes = "x") {
    testenv::write_file(path, bytes);
}

// Sets the file time by hand, so the tests by time need no waiting. A QVERIFY that fails in here
// marks the test as failed but returns from this helper alone.
void set_mtime(const QString& path, qint64 secs) {
    QFile f(path);
    // A file must be open before its time can be set; ReadWrite keeps the content, where WriteOnly
    // would cut it to nothing.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime));
}

QStringList names_of(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    return out;
}

// "row:lot:name" per triple, "-" for absent.
QString triples_text(const QList<Assignment>& a) {
    QStringList out;
    for (const Assignment& t : a)
        out << QStringLiteral("%1:%2:%3").arg(t.row).arg(t.lot.value_or(QStringLiteral("-")),
                                                           t.preview_name.value_or(QStringLiteral("-")));
    return out.join(u' ');
}

// "old>new" with `new` relative to `dir`.
QString pairs_text(const QList<Pair>& pairs, const QString& dir) {
    QStringList out;
    // Paths relative to the folder keep a subfolder visible, so a card reads as
    // "f2.jpg>lot_cards/12_card.jpg".
    for (const Pair& p : pairs) out << QFileInfo(p.old_path).fileName() + u'>' + QDir(dir).relativeFilePath(p.new_path);
    return out.join(u' ');
}

// Turns "2=12;5=7" into row 2 starting lot "12" and row 5 starting lot "7". An empty text gives no
// marks.
LotStarts parse_marks(const QString& text) {
    LotStarts out;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        // The lot text is taken over with its blanks, because trimming belongs to the planner and
        // rows such as "3= 12 " test just that.
        out.insert(part.left(eq).toInt(), part.mid(eq + 1));
    }
    return out;
}

json_text::Json log_json(const QString& path) {
    auto doc = json_text::read_file(path, json_text::Expect::Object);
    return doc ? doc.value() : json_text::Json();
}

void write_log(const QString& path, const QByteArray& bytes) {
    touch(path, bytes);
}

// One log entry as JSON text. Going through the JSON library gets quotes and control characters
// escaped, so a path holding byte 1 still makes a valid log.
QByteArray entry(const QString& old_p, const QString& new_p) {
    json_text::Json e = json_text::Json::object();
    e["old"] = old_p.toStdString();
    e["new"] = new_p.toStdString();
    return QByteArray::fromStdString(e.dump());
}

}  // namespace

// Follows a rename job through its steps: list_files gives the rows, build_lot_preview turns rows
// and marks into a preview and a list of moves, apply_pairs checks and carries out the moves and
// writes a log, and undo_from_log reads that log to move the files back. Each case builds its own
// temporary folder, so none depends on another. Many cases check what must not have happened: no
// move, no log, no new folder.
class TestLotRenamer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listing_data();
    void listing();
    void listing_by_time();
    void listing_of_missing_or_file_folder();
    void extensions_data();
    void extensions();
    void unique_paths_data();
    void unique_paths();
    void planning_data();
    void planning();
    void planning_refuses_unsafe_texts_data();
    void planning_refuses_unsafe_texts();
    void planning_skips_a_file_already_named();
    void planning_refuses_control_character_sources();
    void apply_refuses_moves_the_undo_would_refuse();
    void undecodable_names_are_listed_apart();
    void collisions_data();
    void collisions();
    void empty_plan_creates_nothing();
    void apply_with_failing_middle_pair();
    void relative_paths_are_logged_absolute();
    void apply_blocked_moves_nothing_and_writes_no_log();
    void apply_without_logs_folder_moves_nothing();
    void apply_where_nothing_moves_removes_its_log();
    void target_made_after_check_survives();
    void log_lost_after_moves_reports_the_moves_done();
    void log_bytes();
    void logs_of_one_second_get_distinct_names();
    void latest_log_by_time();
    void apply_then_undo_restores_names();
    void undo_messages_data();
    void undo_messages();
    void crafted_log_moves_nothing_data();
    void crafted_log_moves_nothing();
};

// ---------------------------------------------------------------- listing

void TestLotRenamer::listing_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("images_only");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("expected");

    const QStringList mix = {"photo.JPEG", "scan.TIF", "notes.txt", "archive.tar.gz", "README", "b.png"};
    QTest::newRow("images only, any case") << mix << "*" << true << "name" << QStringList{"b.png", "photo.JPEG", "scan.TIF"};
    // README stands between photo.JPEG and scan.TIF, as the order ignores case; plain character
    // order would put it first.
    QTest::newRow("every file") << mix << "*" << false << "name"
                                << QStringList{"archive.tar.gz", "b.png", "notes.txt", "photo.JPEG", "README", "scan.TIF"};
    QTest::newRow("pattern ignores case") << QStringList{"IMG_1.JPG", "img_2.jpg", "x.png"} << "*.jpg" << true << "name"
                                          << QStringList{"IMG_1.JPG", "img_2.jpg"};
    // The sort word ignores case as well, hence "NAME".
    QTest::newRow("name order lower-cased") << QStringList{"B.jpg", "a.jpg", "C.jpg"} << "*" << true << "NAME"
                                            << QStringList{"a.jpg", "B.jpg", "C.jpg"};
    QTest::newRow("unknown sort is name") << QStringList{"B.jpg", "a.jpg"} << "*" << true << "size"
                                          << QStringList{"a.jpg", "B.jpg"};
    // The question mark takes the place of the dot, and the set [12] lets through a1 and a2 but
    // not a3 or ab. The empty sort word falls back to name order.
    QTest::newRow("question mark and set") << QStringList{"a1.jpg", "a2.jpg", "a3.jpg", "ab.jpg"} << "a[12]?jpg" << true
                                           << "" << QStringList{"a1.jpg", "a2.jpg"};
    // In ".jpg" the dot begins the name, so the file has no extension and is no image.
    QTest::newRow("dot name has no extension") << QStringList{".jpg", "x.jpg"} << "*" << true << "name"
                                               << QStringList{"x.jpg"};
}

void TestLotRenamer::listing() {
    QFETCH(QStringList, present);
    QFETCH(QString, pattern);
    QFETCH(bool, images_only);
    QFETCH(QString, sort);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const QString& n : present) touch(dir.filePath(n));
    QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"));  // folders never list
    const QStringList got = list_files(dir.path(), pattern, images_only, sort);
    QCOMPARE(names_of(got), expected);
    // The results are full paths under the folder as it was given.
    for (const QString& p : got) QCOMPARE(QFileInfo(p).path(), dir.path());
}

void TestLotRenamer::listing_by_time() {
    QTemporaryDir dir;
    // D.jpg and c.jpg share one time, so their order falls to the lower-cased name: c before D,
    // although plain character order would reverse them.
    for (const auto& [name, t] : {std::pair{"a.jpg", 300}, {"b.jpg", 100}, {"D.jpg", 200}, {"c.jpg", 200}}) {
        touch(dir.filePath(name));
        set_mtime(dir.filePath(name), 1700000000 + t);
    }
    QCOMPARE(names_of(list_files(dir.path(), "*", true, "MTime")), (QStringList{"b.jpg", "c.jpg", "D.jpg", "a.jpg"}));
    // The same files with an empty sort word come in name order, which shows that the times
    // mattered above.
    QCOMPARE(names_of(list_files(dir.path(), "*", true, "")), (QStringList{"a.jpg", "b.jpg", "c.jpg", "D.jpg"}));
}

// A folder that is missing, or a path that is a file, gives an empty list and no error.
void TestLotRenamer::listing_of_missing_or_file_folder() {
    QTemporaryDir dir;
    touch(dir.filePath("f.jpg"));
    QVERIFY(list_files(dir.filePath("nope")).isEmpty());
    QVERIFY(list_files(dir.filePath("f.jpg")).isEmpty());
}

// ---------------------------------------------------------------- names

void TestLotRenamer::extensions_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // .JPEG is lowered and shortened to .jpg, so the two spellings of one format end up alike;
    // .Tiff in the next row is just lowered.
    QTest::newRow("jpeg") << ".JPEG" << ".jpg";
    QTest::newRow("tiff stays") << ".Tiff" << ".tiff";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("png") << ".PNG" << ".png";
}

void TestLotRenamer::extensions() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(normalize_extension(in), out);
}

void TestLotRenamer::unique_paths_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << "A_01.jpg" << "A_01.jpg";
    // The suffix goes between the name and its extension, so the file type stays readable.
    QTest::newRow("taken") << QStringList{"A_01.jpg"} << "A_01.jpg" << "A_01_01.jpg";
    QStringList many{"p.jpg"};
    // Takes p.jpg and p_01.jpg to p_99.jpg, so the search has to go past two digits. The padding
    // is a least width, not a limit: the next name is p_100.jpg.
    for (int i = 1; i <= 99; ++i) many << QStringLiteral("p_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("after 99") << many << "p.jpg" << "p_100.jpg";
    QTest::newRow("no extension") << QStringList{"notes"} << "notes" << "notes_01";
}

void TestLotRenamer::unique_paths() {
    QFETCH(QStringList, taken);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& n : taken) touch(dir.filePath(n));
    // The answer depends on what stands on disk at the moment of the call, and the call itself
    // does not reserve the name.
    QCOMPARE(safe_unique_path(dir.filePath(target)), dir.filePath(expected));
}

// ---------------------------------------------------------------- planning

void TestLotRenamer::planning_data() {
    // Inputs are the file names and the marks by row. "triples" is what the preview shows for each
    // row; "pairs" is what would really be moved. The two can differ.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<bool>("normalize");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("triples");
    QTest::addColumn<QString>("pairs");

    const QStringList six = {"f0.jpg", "f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg", "f5.JPEG"};
    // Rows before the first mark belong to no lot. The marked row is the lot's card: it shows no
    // new name and goes to lot_cards/, and numbering starts with the row after it. f5.JPEG shows
    // the extension being made uniform.
    QTest::newRow("mark on row 2")
        << six << "2=12" << 2 << "_" << true << true << QStringList{}
        << "0:-:- 1:-:- 2:12:- 3:12:12_01.jpg 4:12:12_02.jpg 5:12:12_03.jpg"
        << "f2.jpg>lot_cards/12_card.jpg f3.jpg>12_01.jpg f4.jpg>12_02.jpg f5.JPEG>12_03.jpg";
    // " 12 " is trimmed to 12 and picks up the counter where the first stretch stopped, so e.jpg
    // becomes 12_02.jpg and cannot clash with 12_01.jpg. Cards are off, so marked rows give no
    // move.
    QTest::newRow("repeated mark continues its counter")
        << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"} << "0=12;2=7;3= 12 " << 2 << "_" << true << false
        << QStringList{} << "0:12:- 1:12:12_01.jpg 2:7:- 3:12:- 4:12:12_02.jpg"
        << "b.jpg>12_01.jpg e.jpg>12_02.jpg";
    // Lots are told apart as texts, not numbers: 12 and 012 each start at 1.
    QTest::newRow("different texts count apart")
        << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"} << "0=12;2=012" << 1 << "-" << true << false << QStringList{}
        << "0:12:- 1:12:12-1.jpg 2:012:- 3:012:012-1.jpg" << "b.jpg>12-1.jpg d.jpg>012-1.jpg";
    // The blank mark on row 2 closes lot 5, so c.jpg and d.jpg stay without a lot and are not
    // moved, not even as a card.
    QTest::newRow("blank mark ends the lot")
        << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"} << "0=5;2=  " << 2 << "_" << true << true << QStringList{}
        << "0:5:- 1:5:5_01.jpg 2:-:- 3:-:-" << "a.jpg>lot_cards/5_card.jpg b.jpg>5_01.jpg";
    // The name is lot, separator and padded counter: "7" + "" + "0001". With normalising off,
    // .JPEG stays as it is.
    QTest::newRow("digits 4, empty sep, raw extension")
        << QStringList{"a.jpg", "IMG.JPEG"} << "0=7" << 4 << "" << false << false << QStringList{}
        << "0:7:- 1:7:70001.JPEG" << "IMG.JPEG>70001.JPEG";
    QTest::newRow("counter wider than digits")
        << QStringList{"a.jpg", "b.jpg"} << "0=1" << 1 << "_" << true << false << QStringList{} << "0:1:- 1:1:1_1.jpg"
        << "b.jpg>1_1.jpg";
    // Row 5 does not exist in a list of one, so its mark has no effect.
    QTest::newRow("mark beyond the list") << QStringList{"a.jpg"} << "5=9" << 2 << "_" << true << true << QStringList{}
                                          << "0:-:-" << "";
    // The preview shows 3_01.jpg, but that file is already there, so the move goes to 3_01_01.jpg.
    QTest::newRow("taken name gets a suffix the preview does not show")
        << QStringList{"a.jpg", "b.jpg"} << "0=3" << 2 << "_" << true << false << QStringList{"3_01.jpg"}
        << "0:3:- 1:3:3_01.jpg" << "b.jpg>3_01_01.jpg";
    QTest::newRow("no extension") << QStringList{"a.jpg", "noext"} << "0=3" << 2 << "_" << true << false << QStringList{}
                                  << "0:3:- 1:3:3_01" << "noext>3_01";
}

void TestLotRenamer::planning() {
    QFETCH(QStringList, names);
    QFETCH(QString, marks);
    QFETCH(int, digits);
    QFETCH(QString, sep);
    QFETCH(bool, normalize);
    QFETCH(bool, cards);
    QFETCH(QStringList, taken);
    QFETCH(QString, triples);
    QFETCH(QString, pairs);
    QTemporaryDir dir;
    QStringList files;
    for (const QString& n : names) {
        touch(dir.filePath(n));
        files << dir.filePath(n);
    }
    // Files in "taken" are on disk but not in the list, so they can stand in the way of a name
    // without being renamed.
    for (const QString& n : taken) touch(dir.filePath(n));
    PlanOptions o;
    o.digits = digits;
    o.sep = sep;
    o.normalize_ext = normalize;
    o.move_lot_cards = cards;
    o.lot_cards_folder = dir.filePath("lot_cards");
    // value() ends the case with an exception if planning was refused, so an expected plan cannot
    // be missed quietly.
    const Plan plan = build_lot_preview(files, parse_marks(marks), o).value();
    QCOMPARE(triples_text(plan.assignment), triples);
    QCOMPARE(pairs_text(plan.pairs, dir.path()), pairs);
    // The card folder is made only when a card is planned.
    QCOMPARE(QFileInfo(dir.filePath("lot_cards")).isDir(), pairs.contains(QStringLiteral("lot_cards/")));
}

// Both the lot and the separator end up in a file name, so both are tested. Each would otherwise
// lead out of the folder or give a name that cannot be used or shown.
void TestLotRenamer::planning_refuses_unsafe_texts_data() {
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("fault");
    QTest::newRow("slash in lot") << "../x" << "_" << "path separator";
    QTest::newRow("backslash in lot") << "a\\b" << "_" << "path separator";
    // Dots without a separator pass a search for slashes, so they need a rule of their own.
    QTest::newRow("dot dot lot") << ".." << "_" << "not a file name";
    QTest::newRow("dot lot") << "." << "_" << "not a file name";
    QTest::newRow("control in lot") << QStringLiteral("1\x01") << "_" << "control character";
    QTest::newRow("slash in sep") << "12" << "/" << "path separator";
    // Built from a QChar, because a C string would end at the NUL and give an empty separator.
    QTest::newRow("nul in sep") << "12" << QString(QChar(u'\0')) << "control character";
}

void TestLotRenamer::planning_refuses_unsafe_texts() {
    QFETCH(QString, lot);
    QFETCH(QString, sep);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    touch(dir.filePath("b.jpg"));
    PlanOptions o;
    o.sep = sep;
    o.lot_cards_folder = dir.filePath("lot_cards");
    // The mark on row 0 makes a.jpg a card and b.jpg a numbered file, so an accepted text would
    // have reached two new names.
    const auto planned = build_lot_preview({dir.filePath("a.jpg"), dir.filePath("b.jpg")}, {{0, lot}}, o);
    QVERIFY2(!planned, "planned");
    QVERIFY2(planned.error().text().contains(fault), qPrintable(planned.error().text()));
    // The refusal comes before the card folder is made, so a refused plan leaves the disk as it
    // was.
    QVERIFY(!QFileInfo::exists(dir.filePath("lot_cards")));
}

void TestLotRenamer::planning_skips_a_file_already_named() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    // This file is both row 1 and the name that row 1 would get.
    touch(dir.filePath("4_01.jpg"));
    PlanOptions o;
    o.move_lot_cards = false;
    const Plan plan = build_lot_preview({dir.filePath("a.jpg"), dir.filePath("4_01.jpg")}, {{0, "4"}}, o).value();
    QCOMPARE(triples_text(plan.assignment), QStringLiteral("0:4:- 1:4:4_01.jpg"));
    // A file that already has its name gives no move. Had it been taken for a stranger in the way,
    // it would have been renamed to 4_01_01.jpg.
    QVERIFY(plan.pairs.isEmpty());
}

void TestLotRenamer::planning_refuses_control_character_sources() {
    QTemporaryDir dir;
    // Rows 1 and 3 hold a line break and a tab. Row 3 also carries a mark, so it would have been
    // the card of lot 5.
    const QStringList names = {"a.jpg", "b\nc.jpg", "d.jpg", "e\tf.jpg", "g.jpg"};
    QStringList files;
    for (const QString& n : names) {
        touch(dir.filePath(n));
        files << dir.filePath(n);
    }
    PlanOptions o;
    o.lot_cards_folder = dir.filePath("lot_cards");
    // A refused row takes no number, and its mark still opens its lot.
    const Plan plan = build_lot_preview(files, parse_marks("0=4;3=5"), o).value();
    QCOMPARE(triples_text(plan.assignment), QStringLiteral("0:4:- 1:4:- 2:4:4_01.jpg 3:5:- 4:5:5_01.jpg"));
    QCOMPARE(pairs_text(plan.pairs, dir.path()),
             QStringLiteral("a.jpg>lot_cards/4_card.jpg d.jpg>4_01.jpg g.jpg>5_01.jpg"));
    // Refusals are kept by row number beside the plan; the good rows are still planned.
    QCOMPARE(plan.refused.keys(), (QList<int>{1, 3}));
    QCOMPARE(plan.refused.value(1), QStringLiteral("the name holds a control character"));
    // A good name gives an empty text, so a caller can test for a fault with isEmpty().
    QCOMPARE(source_fault(dir.filePath("a.jpg")), QString());
}

void TestLotRenamer::apply_refuses_moves_the_undo_would_refuse() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    touch(dir.filePath("x\ny.jpg"));
    QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
    // The first batch has a source name with a line break, the second a target in an unrelated
    // folder. Undo would turn down both, so applying them would make moves that cannot be taken
    // back.
    const QList<QList<Pair>> batches = {
        {{dir.filePath("a.jpg"), dir.filePath("1_01.jpg")}, {dir.filePath("x\ny.jpg"), dir.filePath("1_02.jpg")}},
        {{dir.filePath("a.jpg"), dir.filePath("elsewhere/1_01.jpg")}},
    };
    for (const QList<Pair>& batch : batches) {
        const ApplyResult r = apply_pairs(batch, dir.path(), json_text::Json::object());
        QCOMPARE(r.count, 0);
        QVERIFY(!r.log_path);
        // A single refusal stops the whole batch: in the first one a.jpg has a good pair of its
        // own and still stays where it is.
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().text().startsWith(QStringLiteral("Refused: ")), qPrintable(r.errors.first().text()));
        // The message names the file with its line break escaped, so it remains one line.
        QVERIFY2(!r.errors.first().text().contains(u'\n'), qPrintable(r.errors.first().text()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"a.jpg", "x\ny.jpg"}));
        // The check comes before the log is written, so no logs folder appears.
        QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
    }
}

void TestLotRenamer::undecodable_names_are_listed_apart() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    // 0xE9 and 0xFF cannot stand alone in UTF-8, so these names have no faithful QString form.
    for (const QByteArray& odd : {QByteArray("caf\xe9.jpg"), QByteArray("\xff.txt")}) {
        QFile f;
        // fopen takes the raw bytes of the name, which a QFile opened by QString could not pass
        // on. AutoCloseHandle makes the QFile close the stream as well.
        QVERIFY(f.open(fopen((QFile::encodeName(dir.path()) + '/' + odd).constData(), "w"), QIODevice::WriteOnly,
                       QFileDevice::AutoCloseHandle));
    }
    // The normal listing leaves out names it could not open again; list_undecodable reports them,
    // so they do not vanish unseen.
    QCOMPARE(names_of(list_files(dir.path())), QStringList{"a.jpg"});
    // The images-only default applies here too, so the .txt file appears just in the next check,
    // where it is turned off.
    QCOMPARE(list_undecodable(dir.path()), QStringList{"caf\\xe9.jpg"});
    // The backslash comes before "c", so the expected order is that of the escaped texts.
    QCOMPARE(list_undecodable(dir.path(), "*", false), (QStringList{"\\xff.txt", "caf\\xe9.jpg"}));
    // The pattern narrows this list in the same way as the normal one.
    QCOMPARE(list_undecodable(dir.path(), "*.png", false), QStringList());
    QCOMPARE(list_undecodable(dir.filePath("missing")), QStringList());
}

// ---------------------------------------------------------------- collisions

void TestLotRenamer::collisions_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("plan");  // "old>new"
    QTest::addColumn<QStringList>("messages");
    // A_01.jpg and a_01.jpg are one file on a disk that ignores case, so the second of them is
    // reported as a planned collision.
    QTest::newRow("case only") << QStringList{"x.jpg", "y.jpg"} << QStringList{"x.jpg>A_01.jpg", "y.jpg>a_01.jpg"}
                               << QStringList{"Collision planned: y.jpg and x.jpg -> a_01.jpg"};
    // b.jpg would be free by the time its own move was done, but the check looks at the disk
    // before any move and so blocks the chain.
    QTest::newRow("chain sees the disk before any move")
        << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg>b.jpg", "b.jpg>c.jpg"}
        << QStringList{"Target already exists: DIR/b.jpg"};
    // A file moved onto itself is not a target in the way.
    QTest::newRow("target is the source") << QStringList{"a.jpg"} << QStringList{"a.jpg>a.jpg"} << QStringList{};
    // Both pairs find t.jpg on disk, and the second also claims the name of the first, so two
    // pairs give three messages.
    QTest::newRow("both messages for one pair")
        << QStringList{"a.jpg", "b.jpg", "t.jpg"} << QStringList{"a.jpg>t.jpg", "b.jpg>t.jpg"}
        << QStringList{"Target already exists: DIR/t.jpg", "Collision planned: b.jpg and a.jpg -> t.jpg",
                       "Target already exists: DIR/t.jpg"};
}

void TestLotRenamer::collisions() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    for (const QString& n : present) touch(dir.filePath(n));
    QList<Pair> pairs;
    for (const QString& p : plan) pairs.append({dir.filePath(p.section(u'>', 0, 0)), dir.filePath(p.section(u'>', 1))});
    const CollisionResult r = detect_collisions(pairs);
    QStringList expected;
    // The loop takes each text by value because replace() changes it in place.
    for (QString m : messages) expected << m.replace(QStringLiteral("DIR"), dir.path());
    QCOMPARE(texts(r.errors), expected);
    // Each names its file: the second claimant of a name, or the target in the way.
    for (const platform::Error& e : r.errors) {
        // In "Collision planned: y.jpg and x.jpg -> a_01.jpg" the third word is the second
        // claimant. In the other message the path is all that follows the first ": ".
        const QString shown = e.text().startsWith(QStringLiteral("Collision planned: "))
                                  ? dir.filePath(e.text().section(u' ', 2, 2))
                                  : e.text().section(QStringLiteral(": "), 1);
        QCOMPARE(e.path(), shown);
    }

    // A blocked apply moves nothing.
    const ApplyResult a = apply_pairs(pairs, dir.path(), json_text::Json::object());
    // This also covers the row whose target is its source: nothing blocks it, yet a pair that goes
    // nowhere is not counted and needs no log.
    QCOMPARE(a.count, 0);
    for (const QString& n : present) QVERIFY(QFileInfo::exists(dir.filePath(n)));
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
}

// ---------------------------------------------------------------- apply

void TestLotRenamer::empty_plan_creates_nothing() {
    QTemporaryDir dir;
    const ApplyResult r = apply_pairs({}, dir.path(), json_text::Json::object());
    QCOMPARE(r.count, 0);
    QVERIFY(!r.log_path);
    QVERIFY(r.errors.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
}

void TestLotRenamer::apply_with_failing_middle_pair() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"), "A");
    touch(dir.filePath("c.jpg"), "C");
    // b.jpg was not created, so the middle move fails while the pairs around it can succeed.
    const QList<Pair> pairs = {{dir.filePath("a.jpg"), dir.filePath("1_01.jpg")},
                               {dir.filePath("b.jpg"), dir.filePath("1_02.jpg")},  // source gone meanwhile
                               {dir.filePath("c.jpg"), dir.filePath("lot_cards/1_card.jpg")}};
    const ApplyResult r = apply_pairs(pairs, dir.path(), json_text::Json::object());
    // The failure does not stop the batch: the third pair is still moved, and both moves count.
    QCOMPARE(r.count, 2);
    QCOMPARE(r.errors.size(), 1);
    // The message ends with the system's reason in brackets. Its wording varies, so the comparison
    // stops at the opening bracket.
    QVERIFY2(r.errors.first().text().startsWith(QStringLiteral("Failed: ") + dir.filePath("b.jpg") + QStringLiteral(" -> ") +
                                           dir.filePath("1_02.jpg") + QStringLiteral(" (")),
             qPrintable(r.errors.first().text()));
    QVERIFY(r.log_path);
    const json_text::Json doc = log_json(*r.log_path);
    // The log lists the moves that were done, not those planned, so its second entry is the third
    // pair. An undo then has no entry for a file that was not moved.
    QCOMPARE(doc["pairs"].size(), size_t(2));
    QCOMPARE(json_text::to_qstring(doc["pairs"][0]["old"]), dir.filePath("a.jpg"));
    QCOMPARE(json_text::to_qstring(doc["pairs"][1]["new"]), dir.filePath("lot_cards/1_card.jpg"));
    // Nothing here made lot_cards, so the move made the folder itself.
    QCOMPARE(testenv::read_file(dir.filePath("lot_cards/1_card.jpg")), QByteArray("C"));
}

void TestLotRenamer::relative_paths_are_logged_absolute() {
    QTemporaryDir dir;
    touch(dir.filePath("in/a.jpg"));
    // The working folder belongs to the whole process and has to be put back.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // All paths are relative, and the target takes a detour through "..", so the log shows whether
    // it keeps them as given.
    const ApplyResult r = apply_pairs({{"in/a.jpg", "in/../in/4_01.jpg"}}, "in", json_text::Json::object());
    // Restored before the next checks, because a failing QCOMPARE leaves the function at once and
    // later cases would run inside a deleted folder.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(r.count, 1);
    QVERIFY(r.log_path);
    // The returned path may be relative, like the base folder "in". absoluteFilePath completes
    // such a path and leaves an absolute one unchanged.
    const json_text::Json doc = log_json(QDir(dir.path()).absoluteFilePath(*r.log_path));
    QCOMPARE(json_text::to_qstring(doc["pairs"][0]["old"]), dir.filePath("in/a.jpg"));
    // "in/../in" has become plain "in". The undo refuses paths with ".." in them, so the log must
    // hold the tidied form.
    QCOMPARE(json_text::to_qstring(doc["pairs"][0]["new"]), dir.filePath("in/4_01.jpg"));
    // The undo works from any working folder.
    const UndoResult u = undo_from_log(QDir(dir.path()).absoluteFilePath(*r.log_path));
    QCOMPARE(u.count, 1);
    QVERIFY(QFileInfo::exists(dir.filePath("in/a.jpg")));
}

void TestLotRenamer::apply_blocked_moves_nothing_and_writes_no_log() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    touch(dir.filePath("b.jpg"));
    // The file blocks the second pair. The first has a free target and must stay all the same,
    // since half a batch is harder to sort out than none.
    touch(dir.filePath("9_01.jpg"));
    const ApplyResult r = apply_pairs({{dir.filePath("a.jpg"), dir.filePath("x.jpg")},
                                       {dir.filePath("b.jpg"), dir.filePath("9_01.jpg")}},
                                      dir.path(), json_text::Json::object());
    QCOMPARE(r.count, 0);
    QCOMPARE(texts(r.errors), QStringList{QStringLiteral("Target already exists: ") + dir.filePath("9_01.jpg")});
    QVERIFY(QFileInfo::exists(dir.filePath("a.jpg")));
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
}

void TestLotRenamer::apply_without_logs_folder_moves_nothing() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    // This makes "base" as a folder and "logs" inside it as a file, so the logs folder cannot be
    // made.
    touch(dir.filePath("base/logs"));  // a file where the logs folder belongs
    const ApplyResult r = apply_pairs({{dir.filePath("a.jpg"), dir.filePath("1_01.jpg")}}, dir.filePath("base"),
                                      json_text::Json::object());
    QCOMPARE(r.count, 0);
    QCOMPARE(r.errors.size(), 1);
    // The log is written before the first move. If that fails, the batch ends there, because moves
    // without a log could not be undone.
    QVERIFY2(r.errors.first().text().startsWith(QStringLiteral("Nothing moved: ")), qPrintable(r.errors.first().text()));
    QVERIFY(QFileInfo::exists(dir.filePath("a.jpg")));
    QVERIFY(!QFileInfo::exists(dir.filePath("1_01.jpg")));
}

void TestLotRenamer::apply_where_nothing_moves_removes_its_log() {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    // A first batch that works, whose log must remain the latest one.
    const ApplyResult first = apply_pairs({{dir.filePath("a.jpg"), dir.filePath("1_01.jpg")}}, dir.path(),
                                          json_text::Json::object());
    QVERIFY(first.log_path);
    // Every source is gone: nothing moves, and the earlier batch stays the one Undo Last finds.
    const ApplyResult r = apply_pairs({{dir.filePath("gone.jpg"), dir.filePath("2_01.jpg")}}, dir.path(),
                                      json_text::Json::object());
    QCOMPARE(r.count, 0);
    // The log was written ahead of the moves, so it has to be removed again when none succeeds.
    // Left in place, it would be the newest, and the next undo would find nothing to do instead of
    // taking back the first batch.
    QVERIFY(!r.log_path);
    QCOMPARE(r.errors.size(), 1);
    QCOMPARE(QDir(dir.filePath("logs")).entryList(QDir::Files), QStringList{QFileInfo(*first.log_path).fileName()});
    QCOMPARE(find_latest_undo_log(dir.path()), first.log_path);
}

void TestLotRenamer::target_made_after_check_survives() {
    // Two spellings of one target (a lot_cards link back to the folder) pass
    // the check; the first move makes the file the second would replace.
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"), "first");
    touch(dir.filePath("b.jpg"), "second");
    // lot_cards points back at the folder itself, so t.jpg and lot_cards/t.jpg name one file
    // through different texts.
    QVERIFY(QFile::link(dir.path(), dir.filePath("lot_cards")));
    const ApplyResult r = apply_pairs({{dir.filePath("a.jpg"), dir.filePath("t.jpg")},
                                       {dir.filePath("b.jpg"), dir.filePath("lot_cards/t.jpg")}},
                                      dir.path(), json_text::Json::object());
    // The second move has to notice the file at the moment of moving. A plain rename that replaces
    // its target would have lost "first".
    QCOMPARE(r.count, 1);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY(r.errors.first().text().startsWith(QStringLiteral("Failed: ")));
    QCOMPARE(testenv::read_file(dir.filePath("t.jpg")), QByteArray("first"));
    QCOMPARE(testenv::read_file(dir.filePath("b.jpg")), QByteArray("second"));
    // Just the move that happened is in the log, so an undo leaves b.jpg alone.
    QCOMPARE(log_json(*r.log_path)["pairs"].size(), size_t(1));
}

void TestLotRenamer::log_lost_after_moves_reports_the_moves_done() {
    // The first move carries the logs folder away, the second fails: the log
    // cannot be brought up to date, and the error says what moved.
    QTemporaryDir dir;
    touch(dir.filePath("b.jpg"));
    // No logs folder exists when the pairs are handed over; writing the log ahead of the moves
    // creates it, and then the first pair moves it away.
    const QList<Pair> pairs = {{dir.filePath("logs"), dir.filePath("moved_logs")},
                               {dir.filePath("gone.jpg"), dir.filePath("1_01.jpg")}};
    const ApplyResult r = apply_pairs(pairs, dir.path(), json_text::Json::object());
    QCOMPARE(r.count, 1);
    QCOMPARE(r.applied.size(), 1);
    QCOMPARE(r.applied.first().new_path, dir.filePath("moved_logs"));
    // The trouble with the log has a field of its own and does not add to the errors of the moves.
    QCOMPARE(r.errors.size(), 1);  // the move that failed
    QVERIFY(r.undo_log_error);
    const platform::Error& e = *r.undo_log_error;
    QVERIFY(!e.cause().isEmpty());
    // The text is built from the count of moves and the cause, so a user learns that files did
    // move although the record is incomplete.
    QCOMPARE(e.text(), QStringLiteral("Moved 1 file(s), but the undo log could not be written: ") + e.cause());
    // The log written before the moves is the one that stays.
    QVERIFY(r.log_path);
    // The error points at the log's planned place, even though the folder has moved from there.
    QCOMPARE(e.path(), *r.log_path);
    QVERIFY2(r.log_path->startsWith(dir.filePath("logs/lot_rename_undo_")), qPrintable(*r.log_path));
    QVERIFY(QFileInfo(dir.filePath("moved_logs")).isDir());
}

void TestLotRenamer::log_bytes() {
    QTemporaryDir dir;
    const QString old_p = dir.filePath(QStringLiteral("caf\u00e9.jpg"));
    touch(old_p);
    // The keys must come out in the order they went in, folder before digits, because the whole
    // file is compared byte by byte.
    json_text::Json meta = json_text::Json::object();
    meta["folder"] = "in";
    meta["digits"] = 2;
    const ApplyResult r = apply_pairs({{old_p, dir.filePath("3_01.jpg")}}, dir.path(), meta);
    QVERIFY(r.log_path);
    const QString name = QFileInfo(*r.log_path).fileName();
    // The captured time stamp is used again below: created_local in the log must equal the stamp
    // in the file name.
    const QRegularExpression form(QStringLiteral("^lot_rename_undo_(\\d{8}_\\d{6})\\.json$"));
    const auto m = form.match(name);
    QVERIFY2(m.hasMatch(), qPrintable(name));
    QCOMPARE(QFileInfo(*r.log_path).path(), dir.filePath("logs"));
    const QString dir_text = dir.path();
    // Both values go into one arg() call, which replaces the two places in a single pass, so a
    // "%1" in the folder's own path would not be filled in by mistake.
    const QByteArray expected = QStringLiteral("{\n"
                                               "  \"created_local\": \"%1\",\n"
                                               "  \"meta\": {\n"
                                               "    \"folder\": \"in\",\n"
                                               "    \"digits\": 2\n"
                                               "  },\n"
                                               "  \"pairs\": [\n"
                                               "    {\n"
                                               "      \"old\": \"%2/caf\\u00e9.jpg\",\n"
                                               "      \"new\": \"%2/3_01.jpg\"\n"
                                               "    }\n"
                                               "  ]\n"
                                               "}")
                                    .arg(m.captured(1), dir_text)
                                    .toUtf8();
    // Pins indentation, key order, escaping and the missing line break at the end.
    QCOMPARE(testenv::read_file(*r.log_path), expected);
    // Reading back gives the same path.
    QCOMPARE(json_text::to_qstring(log_json(*r.log_path)["pairs"][0]["old"]), old_p);
}

void TestLotRenamer::logs_of_one_second_get_distinct_names() {
    QTemporaryDir dir;
    QStringList logs;
    // The names carry the time down to the second, and three calls in a row mostly share one. Each
    // must still get a file of its own, or a later log would replace an earlier one. The paths
    // need not exist, as nothing is moved here.
    for (int i = 0; i < 3; ++i) logs << write_undo_log(dir.path(), {{"/x/a.jpg", "/x/b.jpg"}}, json_text::Json::object()).value();
    QCOMPARE(QSet<QString>(logs.begin(), logs.end()).size(), 3);
    for (const QString& l : logs) QVERIFY(QFileInfo(l).fileName().startsWith(UNDO_LOG_PREFIX));
}

void TestLotRenamer::latest_log_by_time() {
    QTemporaryDir dir;
    // The dates in the names say the opposite of the file times set below, so the result shows
    // which of the two counts.
    touch(dir.filePath("logs/lot_rename_undo_20990101_000000.json"), "{}");
    touch(dir.filePath("logs/lot_rename_undo_20000101_000000.json"), "{}");
    // This one has the newest time but another prefix, so it must be passed over: it is not a log
    // of this engine.
    touch(dir.filePath("logs/rename_undo_20500101_000000.json"), "{}");
    set_mtime(dir.filePath("logs/lot_rename_undo_20990101_000000.json"), 1600000000);
    set_mtime(dir.filePath("logs/lot_rename_undo_20000101_000000.json"), 1700000000);
    set_mtime(dir.filePath("logs/rename_undo_20500101_000000.json"), 1800000000);
    QCOMPARE(find_latest_undo_log(dir.path()), std::optional<QString>(dir.filePath("logs/lot_rename_undo_20000101_000000.json")));
    // A base folder without logs gives no value instead of an error.
    QVERIFY(!find_latest_undo_log(dir.filePath("nothing")));
}

// The full round trip with the files in job/input, the cards in job/lot_cards and the log in
// job/logs.
void TestLotRenamer::apply_then_undo_restores_names() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("job/input");
    QStringList files;
    // The list order decides the roles, not the names: c.jpg is the card, a.jpg becomes 8_01.jpg
    // and b.JPEG becomes 8_02.jpg. Each file holds its own old name, so a mix-up on the way back
    // would show.
    for (const QString n : {"c.jpg", "a.jpg", "b.JPEG"}) {
        touch(folder + u'/' + n, n.toUtf8());
        files << folder + u'/' + n;
    }
    PlanOptions o;
    o.lot_cards_folder = dir.filePath("job/lot_cards");
    const Plan plan = build_lot_preview(files, {{0, "8"}}, o).value();
    const ApplyResult r = apply_pairs(plan.pairs, dir.filePath("job"), json_text::Json::object());
    QCOMPARE(r.count, 3);
    QVERIFY(QFileInfo::exists(dir.filePath("job/lot_cards/8_card.jpg")));
    // The log just written must be the one that a later undo finds.
    QCOMPARE(find_latest_undo_log(dir.filePath("job")), r.log_path);
    const UndoResult u = undo_from_log(*r.log_path);
    QCOMPARE(texts(u.errors), QStringList{});
    QCOMPARE(u.count, 3);
    // The content equals the old name, which proves that each file returned to its own place and
    // got its old extension back.
    for (const QString& p : files) QCOMPARE(testenv::read_file(p), QFileInfo(p).fileName().toUtf8());
    // Twice: every file is back at its old place, so every entry counts as
    // already undone, none as failed.
    const UndoResult again = undo_from_log(*r.log_path);
    QCOMPARE(again.count, 0);
    QCOMPARE(texts(again.errors), QStringList{});
    QCOMPARE(again.already_undone.size(), 3);
    // The entries are old paths, the places where the files stand now.
    for (const Pair& p : plan.pairs) QVERIFY(again.already_undone.contains(p.old_path));
}

// ---------------------------------------------------------------- undo

void TestLotRenamer::undo_messages_data() {
    // Each row gives a log, the files on disk and what the undo must report. DIR is put in as text
    // and replaced once the temporary folder is known.
    QTest::addColumn<QByteArray>("log");        // DIR stands for the folder; "-" for no log file
    QTest::addColumn<QStringList>("present");   // files made before the undo
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("messages");  // prefixes, in order

    QTest::newRow("no log") << QByteArray("-") << QStringList{} << 0 << QStringList{"Undo log not found: "};
    // A log that cannot be read as a JSON object gives one error for the whole file, and no entry
    // is tried.
    QTest::newRow("invalid json") << QByteArray("{nope") << QStringList{} << 0
                                  << QStringList{"Failed reading undo log: "};
    QTest::newRow("top level list") << QByteArray("[]") << QStringList{} << 0
                                    << QStringList{"Failed reading undo log: "};
    // No entries, or no "pairs" at all, means nothing to undo and is not an error; a "pairs" of
    // the wrong type, further down, is one.
    QTest::newRow("empty pairs") << QByteArray("{\"pairs\": []}") << QStringList{} << 0 << QStringList{};
    QTest::newRow("missing pairs") << QByteArray("{}") << QStringList{} << 0 << QStringList{};
    QTest::newRow("pairs not a list") << QByteArray("{\"pairs\": 5}") << QStringList{} << 0
                                      << QStringList{"Undo failed: "};
    // A number, an entry without "new" and an "old" that is no text give one error each, while the
    // good entry before them is still undone.
    QTest::newRow("malformed entries go on")
        << QByteArray("{\"pairs\": [" + entry("DIR/a.jpg", "DIR/1_01.jpg") + ", 7, {\"old\": \"DIR/x.jpg\"}, {\"old\": 1, \"new\": \"DIR/y\"}]}")
        << QStringList{"1_01.jpg"} << 1 << QStringList{"Undo failed: ", "Undo failed: ", "Undo failed: "};
    // The file is at neither its new nor its old place, so it cannot be brought back.
    QTest::newRow("missing new") << QByteArray("{\"pairs\": [" + entry("DIR/a.jpg", "DIR/1_01.jpg") + "]}")
                                 << QStringList{} << 0 << QStringList{"Missing (cannot undo): DIR/1_01.jpg"};
    // For the second entry the new path is gone but the old one is there, which is how an undone
    // move looks. It adds neither to the count nor to the errors.
    QTest::newRow("already undone is no issue")
        << QByteArray("{\"pairs\": [" + entry("DIR/a.jpg", "DIR/1_01.jpg") + ", " + entry("DIR/b.jpg", "DIR/1_02.jpg") + "]}")
        << QStringList{"1_01.jpg", "b.jpg"} << 1 << QStringList{};
    // Walking or copying a value recurses once per level: 100,000 levels
    // (200 KB) would overflow the stack.
    QTest::newRow("pairs nested 100,000 levels deep")
        << QByteArray("{\"pairs\": ") + QByteArray(100'000, '[') + QByteArray(100'000, ']') + '}' << QStringList{}
        << 0 << QStringList{"Failed reading undo log: nested deeper than 64 levels"};
    // Another a.jpg has appeared since the rename. It must not be overwritten, so 1_01.jpg keeps
    // its new name while the second entry is still undone.
    QTest::newRow("old taken again")
        << QByteArray("{\"pairs\": [" + entry("DIR/a.jpg", "DIR/1_01.jpg") + ", " + entry("DIR/b.jpg", "DIR/1_02.jpg") + "]}")
        << QStringList{"1_01.jpg", "1_02.jpg", "a.jpg"} << 1
        << QStringList{"Target already exists (cannot undo): DIR/a.jpg"};
    QTest::newRow("move fails")  // a file stands where the old path's folder must be
        << QByteArray("{\"pairs\": [" + entry("DIR/blocker/a.jpg", "DIR/lot_cards/1_card.jpg") + "]}")
        << QStringList{"lot_cards/1_card.jpg", "blocker"} << 0 << QStringList{"Undo failed: DIR/lot_cards/1_card.jpg -> DIR/blocker/a.jpg ("};
}

void TestLotRenamer::undo_messages() {
    QFETCH(QByteArray, log);
    QFETCH(QStringList, present);
    QFETCH(int, count);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    const QString log_path = dir.filePath("logs/lot_rename_undo_20250131_142503.json");
    QDir(dir.path()).mkdir(QStringLiteral("logs"));
    // Backslashes or quotes in the folder's path are not expected here, since the path is put
    // straight into the finished JSON text.
    if (log != "-") write_log(log_path, QByteArray(log).replace("DIR", dir.path().toUtf8()));
    // Present files are made in the temporary folder, so a "1_01.jpg" can be moved back and an
    // "a.jpg" stands at the old place.
    for (const QString& n : present) touch(dir.filePath(n));
    const UndoResult r = undo_from_log(log_path);
    QCOMPARE(r.count, count);
    QCOMPARE(r.errors.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        // Messages are compared by their beginning, because the reasons after it come from the
        // system or the JSON reader.
        const QString prefix = QString(messages.at(i)).replace(QStringLiteral("DIR"), dir.path());
        QVERIFY2(r.errors.at(i).text().startsWith(prefix), qPrintable(r.errors.at(i).text()));
        // Errors of single moves and entries end with their reason in brackets.
        if (prefix.startsWith(QStringLiteral("Undo failed")))
            QVERIFY2(r.errors.at(i).text().endsWith(u')'), qPrintable(r.errors.at(i).text()));
    }
    // A log survives its own undo, whatever the result, so it can be read or run again.
    QVERIFY(QFileInfo::exists(log_path) || log == "-");  // the log stays
}

// The log lies in in/logs, and each row is a single entry that the undo must refuse. In every row
// but the relative one the new path exists, so it is the refusal that keeps it in place, not a
// missing source.
void TestLotRenamer::crafted_log_moves_nothing_data() {
    QTest::addColumn<QString>("old_p");
    QTest::addColumn<QString>("new_p");
    QTest::newRow("new in another folder") << "DIR/in/a.jpg" << "DIR/other/a.jpg";
    QTest::newRow("old outside") << "DIR/elsewhere/a.jpg" << "DIR/in/a.jpg";
    // Once tidied, the old path lies in other/, beside the new one. The ".." alone is reason
    // enough to refuse it.
    QTest::newRow("dot dot") << "DIR/in/../other/a.jpg" << "DIR/other/a.jpg";
    QTest::newRow("relative") << "in/a2.jpg" << "in/a.jpg";
    QTest::newRow("control character") << QStringLiteral("DIR/in/a\x01.jpg") << "DIR/in/a.jpg";
    // The trailing slash names a folder, so there is no file name to give back.
    QTest::newRow("folder, not a file") << "DIR/in/" << "DIR/in/a.jpg";
    // in/sub is a real folder in the right place; the undo moves files, so it stays.
    QTest::newRow("new is a folder") << "DIR/in/moved" << "DIR/in/sub";
    // A cards folder is accepted when it goes with the old path's folder, and this one lies under
    // other/.
    QTest::newRow("cards folder of another folder") << "DIR/in/b.jpg" << "DIR/other/lot_cards/a.jpg";
}

void TestLotRenamer::crafted_log_moves_nothing() {
    QFETCH(QString, old_p);
    QFETCH(QString, new_p);
    QTemporaryDir dir;
    // Different contents make it visible if one file had taken the place of another.
    touch(dir.filePath("in/a.jpg"), "in");
    touch(dir.filePath("other/a.jpg"), "other");
    touch(dir.filePath("other/lot_cards/a.jpg"), "card");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/sub")));
    const QString log_path = dir.filePath("in/logs/lot_rename_undo_20250131_142503.json");
    const QString d = dir.path();
    // The replacement is done on the paths before entry() turns them into JSON, so the folder's
    // path gets escaped along with the rest.
    write_log(log_path, "{\"pairs\": [" + entry(QString(old_p).replace("DIR", d), QString(new_p).replace("DIR", d)) + "]}");
    const UndoResult r = undo_from_log(log_path);
    QCOMPARE(r.count, 0);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().text().startsWith(QStringLiteral("Undo failed: ")), qPrintable(r.errors.first().text()));
    // Checks both directions: a.jpg has not left the folder, and no file has come in from
    // elsewhere.
    QCOMPARE(QDir(dir.filePath("in")).entryList(QDir::Files), QStringList{"a.jpg"});
    QCOMPARE(testenv::read_file(dir.filePath("other/a.jpg")), QByteArray("other"));
    QCOMPARE(testenv::read_file(dir.filePath("other/lot_cards/a.jpg")), QByteArray("card"));
    QVERIFY(QFileInfo(dir.filePath("in/sub")).isDir());
}

MOREL_TEST_MAIN(TestLotRenamer)
#include "test_lot_renamer.moc"
