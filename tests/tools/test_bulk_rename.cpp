// Plan, collision check, apply with undo log, and undo of the rename engine.
#include "support/test_env.h"
#include "tools/bulk_rename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using bulk_rename::Params;
using bulk_rename::RenamePair;
using Json = json_text::Json;
using rename_undo::texts;

// Lets Params be the type of a data column, so a row can carry the settings of an operation
// directly.
Q_DECLARE_METATYPE(bulk_rename::Params)

class TestBulkRename : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void build_preview_data();
    void build_preview();
    void build_preview_refuses_name_data();
    void build_preview_refuses_name();
    void detect_collisions_data();
    void detect_collisions();

    void apply_nothing_to_do_data();
    void apply_nothing_to_do();
    void apply_refused_plan_changes_nothing();
    void apply_round_trip_and_undo();
    void undo_of_a_project_root_log_reaches_the_renamed_folder();
    void apply_failure_in_the_middle();
    void apply_case_only_rename_and_undo();
    void apply_with_links_data();
    void apply_with_links();
    void apply_without_logs_folder_renames_nothing();
    void target_created_after_check_survives();
    void undo_log_bytes_exact();
    void undo_log_without_meta();
    void two_logs_in_one_second();
    void find_latest_undo_log();

    void undo_reverse_order_and_missing();
    void undo_occupied_old_name();
    void undo_unreadable_logs_data();
    void undo_unreadable_logs();
    void undo_twice();
    void undo_after_an_interrupted_undo();
    void apply_killed_at_any_step_is_undone();
    void undo_after_an_interruption_tells_pairs_never_done();
    void log_lost_after_renames_reports_the_renames_done_data();
    void log_lost_after_renames_reports_the_renames_done();
    void undo_finds_a_file_left_between_the_steps_of_a_case_only_rename();
    void undo_refuses_crafted_entries_data();
    void undo_refuses_crafted_entries();
    void control_character_sources_are_never_renamed_data();
    void control_character_sources_are_never_renamed();
};

namespace {

QString join(const QString& dir, const QString& name) {
    return dir + u'/' + name;
}

// Without content the file holds its own name. After a rename, reading it back tells which
// original it was, which is how the tests notice files that were swapped or overwritten.
void touch(const QString& dir, const QString& name, const QByteArray& content = QByteArray()) {
    testenv::write_file(join(dir, name), content.isEmpty() ? name.toUtf8() : content);
}

QStringList names_in(const QString& dir) {
    // Lists files and links but no folders, so a logs folder never appears while a plain file
    // called "logs" does. The System filter is needed for links whose target is gone; without it
    // Qt leaves them out.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

// An earlier batch's log: changed a day ago.
void age(const QString& path) {
    // setFileTime works only on an open file, and ReadWrite opens it without emptying it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
}

// Turns "a.jpg>b.jpg" into a pair of full paths below dir. A ">" is the separator, so no name in a
// plan may contain one.
QList<RenamePair> pairs_from(const QString& dir, const QStringList& moves) {
    QList<RenamePair> out;
    for (const QString& move : moves) {
        const QStringList parts = move.split(u'>');
        out.append(RenamePair{join(dir, parts.at(0)), join(dir, parts.at(1))});
    }
    return out;
}

Json read_json(const QString& path) {
    auto doc = json_text::read_file(path, json_text::Expect::Object);
    // A file that is missing or holds no JSON object gives a null value, so the comparison that
    // follows in the test fails on it.
    return doc ? doc.value() : Json();
}

void write_log(const QString& base, const QString& name, const Json& doc) {
    testenv::write_file(join(base + QStringLiteral("/logs"), name), json_text::dump(doc, true));
}

Json pair_json(const QString& old_p, const QString& new_p) {
    Json e = Json::object();
    e["old"] = old_p.toStdString();
    e["new"] = new_p.toStdString();
    return e;
}

// Builds a log in the layout of a finished batch, with the members created_local, meta and pairs.
// Undo tests use it to describe renames that never took place and then create just the files they
// want undo to find.
Json log_of(const Json& pairs) {
    Json doc = Json::object();
    doc["created_local"] = "20240101_120000";
    doc["meta"] = Json::object();
    doc["pairs"] = pairs;
    return doc;
}

}  // namespace

// ---------------------------------------------------------------- plan

void TestBulkRename::build_preview_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("op");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QStringList>("new_paths");

    // The counter follows the order of the list and not the alphabet: b.jpg comes first and gets
    // 01.
    QTest::newRow("numbering follows the given order")
        << QStringList{"d/b.jpg", "d/a.jpg"} << "number" << Params{}
        << QStringList{"d/b 01.jpg", "d/a 02.jpg"};
    // The extension is given without a dot and the dot is added. A name that had no extension
    // receives one too.
    QTest::newRow("forced extension")
        << QStringList{"d/x.jpg", "d/noext"} << "prefix"
        << Params{{"prefix", QString()}, {"new_ext", QStringLiteral("png")}}
        << QStringList{"d/x.png", "d/noext.png"};
    // Blanks around the extension and its leading dot are dropped, but its letters keep their
    // case: " .PNG " becomes ".PNG".
    QTest::newRow("forced extension trimmed, case kept")
        << QStringList{"d/x.jpg"} << "prefix" << Params{{"new_ext", QStringLiteral(" .PNG ")}}
        << QStringList{"d/x.PNG"};
    QTest::newRow("normalize ignores new_ext")
        << QStringList{"d/x.JPEG", "d/y.Png"} << "normalize_ext" << Params{{"new_ext", QStringLiteral("gif")}}
        << QStringList{"d/x.jpg", "d/y.png"};
    QTest::newRow("extension case kept")
        << QStringList{"d/IMG.JPG"} << "prefix" << Params{{"prefix", QStringLiteral("P")}}
        << QStringList{"d/PIMG.JPG"};
    // A leading dot does not start an extension: the whole of ".hidden" counts as the stem, so the
    // prefix goes in front of the dot.
    QTest::newRow("hidden name has no extension")
        << QStringList{"d/.hidden"} << "prefix" << Params{{"prefix", QStringLiteral("X_")}}
        << QStringList{"d/X_.hidden"};
    // Only the last part of the path is rewritten. "/a/./b//" is neither cleaned nor made
    // absolute, and a bare file name stays without a folder.
    QTest::newRow("folder text kept as given")
        << QStringList{"/a/./b//c.jpg", "c2.jpg"} << "suffix" << Params{{"suffix", QStringLiteral("_s")}}
        << QStringList{"/a/./b//c_s.jpg", "c2_s.jpg"};
    // An operation the engine does not know leaves each name as it is, and the pair stays in the
    // plan with equal paths. Plan and file list therefore always match by index, which
    // build_preview() checks.
    QTest::newRow("unchanged names stay in the plan")
        << QStringList{"d/a.jpg"} << "bogus" << Params{} << QStringList{"d/a.jpg"};
    QTest::newRow("no files") << QStringList{} << "prefix" << Params{} << QStringList{};
}

void TestBulkRename::build_preview() {
    QFETCH(QStringList, files);
    QFETCH(QString, op);
    QFETCH(Params, params);
    QFETCH(QStringList, new_paths);
    const QList<RenamePair> plan = bulk_rename::build_preview(files, op, params).value();
    QCOMPARE(plan.size(), files.size());
    QStringList got;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        QCOMPARE(plan.at(i).old_path, files.at(i));
        got.append(plan.at(i).new_path);
    }
    QCOMPARE(got, new_paths);
}

void TestBulkRename::build_preview_refuses_name_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("op");
    // Removing "abc" from a name that consists of nothing else leaves no name at all.
    QTest::newRow("empty name") << "d/abc" << Params{{"remove", QStringLiteral("abc")}} << "remove_text";
    QTest::newRow("slash") << "d/a.jpg" << Params{{"prefix", QStringLiteral("x/")}} << "prefix";
    QTest::newRow("backslash") << "d/a.jpg" << Params{{"prefix", QStringLiteral("x\\")}} << "prefix";
    // QString(QChar(0)) is a string of one NUL character, not an empty string, so the prefix
    // really reaches the new name.
    QTest::newRow("NUL") << "d/a.jpg" << Params{{"prefix", QString(QChar(0))}} << "prefix";
    QTest::newRow("line break") << "d/a.jpg" << Params{{"suffix", QStringLiteral("\n")}} << "suffix";
    QTest::newRow("C1 control") << "d/a.jpg" << Params{{"suffix", QString(QChar(0x85))}} << "suffix";
    // "." and ".." are made of allowed characters but mean folders, so they are refused as
    // complete names. The source "x" has no extension, which is what lets the replacement be the
    // entire name.
    QTest::newRow("dot") << "d/x" << Params{{"find", QStringLiteral("x")}, {"replace", QStringLiteral(".")}} << "replace_text";
    QTest::newRow("dot dot") << "d/x" << Params{{"find", QStringLiteral("x")}, {"replace", QStringLiteral("..")}} << "replace_text";
}

void TestBulkRename::build_preview_refuses_name() {
    QFETCH(QString, file);
    QFETCH(Params, params);
    QFETCH(QString, op);
    const auto planned = bulk_rename::build_preview({file}, op, params);
    QVERIFY2(!planned, "no error");
    const QString message = planned.error().text();
    QVERIFY2(message.contains(QStringLiteral("the new name '")), qPrintable(message));
    // The message must name the source file as well as the refused new name, so that the user can
    // find the culprit in a long list.
    QVERIFY2(message.contains(bulk_rename::file_name_of(file)), qPrintable(message));
}

void TestBulkRename::detect_collisions_data() {
    QTest::addColumn<QStringList>("existing");  // a trailing "/" makes a folder
    QTest::addColumn<QStringList>("plan");      // "old>new"
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("empty plan") << QStringList{} << QStringList{} << QStringList{};
    // A pair with equal paths does not count its own file as being in the way, although that file
    // exists on disk.
    QTest::newRow("nothing changes though every target exists")
        << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg>a.jpg", "b.jpg>b.jpg"} << QStringList{};
    // Targets are compared without regard to case, so a plan that would work only on a
    // case-sensitive file system is refused everywhere. The message quotes the later pair first,
    // with its own spelling of the target.
    QTest::newRow("duplicate differing in case")
        << QStringList{"x.jpg", "y.jpg"} << QStringList{"x.jpg>a.jpg", "y.jpg>A.JPG"}
        << QStringList{"Collision: 'y.jpg' and 'x.jpg' -> 'A.JPG'"};
    // Each later claimant is reported against the first one. Three files onto one name give two
    // messages, both naming x.jpg, and none that pairs z.jpg with y.jpg.
    QTest::newRow("three onto one")
        << QStringList{"x.jpg", "y.jpg", "z.jpg"} << QStringList{"x.jpg>t.jpg", "y.jpg>t.jpg", "z.jpg>t.jpg"}
        << QStringList{"Collision: 'y.jpg' and 'x.jpg' -> 't.jpg'", "Collision: 'z.jpg' and 'x.jpg' -> 't.jpg'"};
    // A file that keeps its name still claims it. The second pair is therefore reported twice,
    // once for the clash inside the plan and once for the file on disk.
    QTest::newRow("onto a name that stays")
        << QStringList{"a.jpg", "x.jpg"} << QStringList{"a.jpg>a.jpg", "x.jpg>a.jpg"}
        << QStringList{"Collision: 'x.jpg' and 'a.jpg' -> 'a.jpg'", "Exists: 'a.jpg' already exists on disk."};
    // Both names would be free in the end, but the check looks at the disk as it is before
    // anything moves. A swap is refused, and so is the first link of the chain in the next row,
    // even though b.jpg is about to leave.
    QTest::newRow("swap")
        << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg>b.jpg", "b.jpg>a.jpg"}
        << QStringList{"Exists: 'b.jpg' already exists on disk.", "Exists: 'a.jpg' already exists on disk."};
    QTest::newRow("chain")
        << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg>b.jpg", "b.jpg>c.jpg"}
        << QStringList{"Exists: 'b.jpg' already exists on disk."};
    // Neither file is renamed, yet the two names fall together once case is ignored, so the plan
    // is reported all the same. No "Exists" message follows, because neither pair changes
    // anything.
    QTest::newRow("names differing in case both kept")
        << QStringList{"a.jpg", "A.jpg"} << QStringList{"a.jpg>a.jpg", "A.jpg>A.jpg"}
        << QStringList{"Collision: 'A.jpg' and 'a.jpg' -> 'A.jpg'"};
    QTest::newRow("case-only change to a free name")
        << QStringList{"IMG.JPG"} << QStringList{"IMG.JPG>img.jpg"} << QStringList{};
    QTest::newRow("folder in the way")
        << QStringList{"x.jpg", "d.jpg/"} << QStringList{"x.jpg>d.jpg"}
        << QStringList{"Exists: 'd.jpg' already exists on disk."};
    // Messages about the plan come before those about the disk, and the disk message appears once
    // for each pair, so the same text can occur twice.
    QTest::newRow("one of each for one pair")
        << QStringList{"a.jpg", "b.jpg", "t.jpg"} << QStringList{"a.jpg>t.jpg", "b.jpg>t.jpg"}
        << QStringList{"Collision: 'b.jpg' and 'a.jpg' -> 't.jpg'", "Exists: 't.jpg' already exists on disk.",
                       "Exists: 't.jpg' already exists on disk."};
}

void TestBulkRename::detect_collisions() {
    QFETCH(QStringList, existing);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    for (const QString& name : existing) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkpath(join(dir.path(), name)));
        else
            touch(dir.path(), name);
    }
    // Taken before the check and compared at the end: looking for collisions must not create, move
    // or remove a file.
    const auto before = names_in(dir.path());
    const bulk_rename::CollisionResult result = bulk_rename::detect_collisions(pairs_from(dir.path(), plan));
    QCOMPARE(texts(result.errors), messages);
    // Each names its file, the first quoted: the second claimant of a name,
    // or the target in the way.
    for (const platform::Error& e : result.errors) {
        // section() with index 1 takes the text between the first two quotes: "Collision: 'y.jpg'
        // and 'x.jpg' -> 'A.JPG'" gives y.jpg, which must also be the file name of the error's
        // path.
        QCOMPARE(bulk_rename::file_name_of(e.path()), e.text().section(u'\'', 1, 1));
        QCOMPARE(QFileInfo(e.path()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
    QCOMPARE(names_in(dir.path()), before);
}

// ---------------------------------------------------------------- apply

void TestBulkRename::apply_nothing_to_do_data() {
    QTest::addColumn<QStringList>("plan");
    QTest::newRow("no pairs") << QStringList{};
    QTest::newRow("no name changes") << QStringList{"a.jpg>a.jpg", "b.jpg>b.jpg"};
}

void TestBulkRename::apply_nothing_to_do() {
    QFETCH(QStringList, plan);
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path(), "b.jpg");
    const auto result = bulk_rename::apply_renames(pairs_from(dir.path(), plan), dir.path());
    QCOMPARE(result.count, 0);
    QVERIFY(!result.undo_log);
    QVERIFY(result.errors.isEmpty());
    // A batch with nothing to rename does not even create the logs folder, so a later search for
    // the latest log is not led to an empty batch.
    QVERIFY(!QFileInfo::exists(join(dir.path(), "logs")));
}

void TestBulkRename::apply_refused_plan_changes_nothing() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path(), "b.jpg");
    touch(dir.path(), "c.jpg");
    // c would be fine, but a plan is never partly applied.
    const auto result = bulk_rename::apply_renames(
        pairs_from(dir.path(), {"a.jpg>b.jpg", "b.jpg>a.jpg", "c.jpg>d.jpg"}), dir.path());
    QCOMPARE(result.count, 0);
    QVERIFY(!result.undo_log);
    QCOMPARE(texts(result.errors), (QStringList{"Exists: 'b.jpg' already exists on disk.",
                                           "Exists: 'a.jpg' already exists on disk."}));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    // The list of names would look the same after a completed swap; only the content proves that
    // a.jpg was not touched.
    QCOMPARE(testenv::read_file(join(dir.path(), "a.jpg")), QByteArray("a.jpg"));
    QVERIFY(!QFileInfo::exists(join(dir.path(), "logs")));
}

void TestBulkRename::apply_round_trip_and_undo() {
    QTemporaryDir base;
    const QString folder = join(base.path(), "photos");
    // Created in a different order from the one expected below, so the numbers show that
    // list_files() returns the files sorted: Café.png is 001, IMG_1.jpg 002 and IMG_2.jpg 003.
    for (const QString& name : {QStringLiteral("IMG_2.jpg"), QStringLiteral("IMG_1.jpg"), QStringLiteral("Café.png")})
        touch(folder, name);
    const QStringList files = bulk_rename::list_files(folder).value();
    const auto plan = bulk_rename::build_preview(files, "rename_number", Params{{"base", QStringLiteral("lot")}}).value();
    // The base folder is the parent of the photos, so the logs folder appears beside them and not
    // among them.
    const auto result = bulk_rename::apply_renames(plan, base.path());
    QCOMPARE(result.count, 3);
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(names_in(folder), (QStringList{"lot_001.png", "lot_002.jpg", "lot_003.jpg"}));
    QVERIFY(result.undo_log);
    QCOMPARE(bulk_rename::find_latest_undo_log(base.path()), result.undo_log);
    // The content is the original name, which ties number 002 to IMG_1.jpg and not just to some
    // JPEG.
    QCOMPARE(testenv::read_file(join(folder, "lot_002.jpg")), QByteArray("IMG_1.jpg"));

    const auto undo = bulk_rename::undo_from_log(*result.undo_log);
    QCOMPARE(undo.count, 3);
    QVERIFY2(undo.errors.isEmpty(), qPrintable(texts(undo.errors).join(u'\n')));
    QCOMPARE(names_in(folder), (QStringList{"Café.png", "IMG_1.jpg", "IMG_2.jpg"}));
    QCOMPARE(testenv::read_file(join(folder, "IMG_1.jpg")), QByteArray("IMG_1.jpg"));
    QVERIFY(QFileInfo::exists(*result.undo_log));  // the log stays
}

void TestBulkRename::undo_of_a_project_root_log_reaches_the_renamed_folder() {
    // The log lies in the project root's logs folder; the photos live
    // elsewhere. Undo replays it whatever folder the dialog shows now.
    QTemporaryDir project, elsewhere;
    touch(elsewhere.path(), "a.jpg");
    // The second argument decides only where the log is written. The pairs hold complete paths,
    // and that is why undo_from_log() needs nothing but the log to find the files in the other
    // folder.
    const auto result = bulk_rename::apply_renames(pairs_from(elsewhere.path(), {"a.jpg>b.jpg"}), project.path());
    QCOMPARE(result.count, 1);
    QVERIFY(result.undo_log);

    const auto undone = bulk_rename::undo_from_log(*result.undo_log);
    QCOMPARE(undone.count, 1);
    QVERIFY2(undone.errors.isEmpty(), qPrintable(texts(undone.errors).join(u'\n')));
    QCOMPARE(names_in(elsewhere.path()), QStringList{"a.jpg"});
}

void TestBulkRename::apply_failure_in_the_middle() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path(), "c.jpg");
    // A source that does not exist is no collision, so the check lets the plan through and the
    // failure comes only when its turn arrives. The pairs after it are still carried out.
    const auto result = bulk_rename::apply_renames(
        pairs_from(dir.path(), {"a.jpg>a2.jpg", "gone.jpg>g2.jpg", "c.jpg>c2.jpg"}), dir.path());
    QCOMPARE(result.count, 2);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.at(0).text().startsWith(QStringLiteral("Failed 'gone.jpg' -> 'g2.jpg': ")),
             qPrintable(result.errors.at(0).text()));
    QVERIFY(result.undo_log);
    const Json log = read_json(*result.undo_log);
    // The finished log holds only the two renames that happened. If the failed pair stayed in it,
    // undo would later look for a g2.jpg that never existed.
    QCOMPARE(log["pairs"].size(), size_t(2));
    QCOMPARE(QString::fromStdString(log["pairs"][0]["old"].get<std::string>()), join(dir.path(), "a.jpg"));
    QCOMPARE(QString::fromStdString(log["pairs"][1]["new"].get<std::string>()), join(dir.path(), "c2.jpg"));
}

void TestBulkRename::apply_case_only_rename_and_undo() {
    QTemporaryDir dir;
    touch(dir.path(), "IMG.JPG");
    const auto plan = bulk_rename::build_preview(bulk_rename::list_files(dir.path()).value(), "case",
                                                 Params{{"case_mode", QStringLiteral("lower")}}).value();
    // The plan supplies only the old path; the new name is put together here so that the stem
    // alone changes case. Such a rename cannot simply be refused when the target seems to exist,
    // because on some file systems that target is the file itself.
    const auto result = bulk_rename::apply_renames(
        {RenamePair{plan.at(0).old_path, join(dir.path(), "img.JPG")}}, dir.path());
    QCOMPARE(result.count, 1);
    QCOMPARE(names_in(dir.path()), QStringList{"img.JPG"});
    // Undoing it is again a case-only rename, so the way back has to cope with the same situation.
    QCOMPARE(bulk_rename::undo_from_log(*result.undo_log).count, 1);
    QCOMPARE(names_in(dir.path()), QStringList{"IMG.JPG"});
}

void TestBulkRename::apply_with_links_data() {
    QTest::addColumn<QStringList>("links");     // "link>target"; every other name is a file
    QTest::addColumn<QStringList>("plan");      // "old>new"
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("after");     // names in order, a link as "link>target"

    // Old and new name lead to the same file, so the pair is skipped: no rename, no message and no
    // log. Moving the file onto the link would destroy the link.
    QTest::newRow("onto a link to the file itself: left alone")
        << QStringList{"l.jpg>a.jpg"} << QStringList{"a.jpg>l.jpg"} << 0 << QStringList{}
        << QStringList{"a.jpg", "b.jpg", "l.jpg>a.jpg"};
    // Left alone, so not refused for the '..' an undo would not accept.
    QTest::newRow("onto a link to the file itself, through '..': left alone")
        << QStringList{"l.jpg>a.jpg"} << QStringList{"sub/../a.jpg>sub/../l.jpg"} << 0 << QStringList{}
        << QStringList{"a.jpg", "b.jpg", "l.jpg>a.jpg"};
    // The reverse case is worse: putting the link in place of a.jpg would replace the only real
    // file by a link that names itself. It is left alone in the same way.
    QTest::newRow("a link onto the file it names: left alone")
        << QStringList{"l.jpg>a.jpg"} << QStringList{"l.jpg>a.jpg"} << 0 << QStringList{}
        << QStringList{"a.jpg", "b.jpg", "l.jpg>a.jpg"};
    // The link is renamed, not the file it points to: a.jpg stays, and m.jpg is still a link to
    // it.
    QTest::newRow("a link to another file moves itself")
        << QStringList{"l.jpg>a.jpg"} << QStringList{"l.jpg>m.jpg"} << 1 << QStringList{}
        << QStringList{"a.jpg", "b.jpg", "m.jpg>a.jpg"};
    // Asking whether the link's target exists would answer no, and the name would look free. The
    // check has to see the link itself, which occupies the name.
    QTest::newRow("a dangling link is in the way")
        << QStringList{"d.jpg>gone.jpg"} << QStringList{"a.jpg>d.jpg"} << 0
        << QStringList{"Exists: 'd.jpg' already exists on disk."} << QStringList{"a.jpg", "b.jpg", "d.jpg>gone.jpg"};
    // The second pair is judged again when its turn comes: the link that
    // named its file has moved away by then.
    QTest::newRow("a link moved away frees its name for the file it named")
        << QStringList{"l.jpg>b.jpg"} << QStringList{"l.jpg>x.jpg", "b.jpg>l.jpg"} << 2 << QStringList{}
        << QStringList{"a.jpg", "l.jpg", "x.jpg>b.jpg"};
}

void TestBulkRename::apply_with_links() {
    QFETCH(QStringList, links);
    QFETCH(QStringList, plan);
    QFETCH(int, count);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");  // the files "a.jpg" and "b.jpg" are always there
    touch(dir.path(), "b.jpg");
    // Needed only by the row that goes through "sub/..": the path resolves only if the folder
    // exists. names_in() does not list it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    for (const QString& link : links) {
        const QStringList parts = link.split(u'>');
        // The target is relative, so it is resolved from the link's own folder and the links stay
        // valid wherever the temporary folder lies.
        QVERIFY(QFile::link(parts.at(1), join(dir.path(), parts.at(0))));  // relative target
    }
    const auto result = bulk_rename::apply_renames(pairs_from(dir.path(), plan), dir.path());
    QCOMPARE(result.count, count);
    QCOMPARE(texts(result.errors), messages);
    // A log is reported exactly when something was renamed.
    QCOMPARE(bool(result.undo_log), count > 0);

    QStringList seen;
    for (const QString& name : names_in(dir.path())) {
        const QFileInfo fi(join(dir.path(), name));
        // Shows a link as "name>target". symLinkTarget() returns an absolute path, so only its
        // last part is kept to match the rows.
        seen << (fi.isSymbolicLink() ? name + u'>' + QFile(fi.filePath()).symLinkTarget().section(u'/', -1) : name);
    }
    QCOMPARE(seen, after);
}

void TestBulkRename::apply_without_logs_folder_renames_nothing() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    // A plain file occupies the name of the logs folder. Since the log is written before the first
    // rename, a batch that cannot be logged must stop with every file untouched.
    touch(dir.path(), "logs", "not a folder");
    const auto result = bulk_rename::apply_renames(pairs_from(dir.path(), {"a.jpg>b.jpg"}), dir.path());
    QCOMPARE(result.count, 0);
    QVERIFY(!result.undo_log);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.at(0).text().contains(QStringLiteral("logs")), qPrintable(result.errors.at(0).text()));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "logs"}));
    const platform::Result<QString> log =
        bulk_rename::write_undo_log(dir.path(), pairs_from(dir.path(), {"a.jpg>b.jpg"}), Json::object());
    QVERIFY(!log);
    QCOMPARE(log.error().path(), join(dir.path(), "logs"));
    // Calling write_undo_log() directly yields the same error, so apply_renames() passes the cause
    // on unchanged and only puts "Nothing renamed: " in front.
    QCOMPARE(result.errors.at(0).text(), QStringLiteral("Nothing renamed: ") + log.error().text());
    QVERIFY(!bulk_rename::ensure_logs_dir(dir.path()));
}

void TestBulkRename::target_created_after_check_survives() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path(), "b.jpg");
    const auto plan = pairs_from(dir.path(), {"a.jpg>a2.jpg", "b.jpg>b2.jpg"});
    // The plan is free of collisions at first, which shows that the refusal further down is due to
    // the file created in between.
    QVERIFY(bulk_rename::detect_collisions(plan).errors.isEmpty());
    touch(dir.path(), "b2.jpg", "appeared later");

    // Apply checks again and refuses the whole plan.
    const auto refused = bulk_rename::apply_renames(plan, dir.path());
    QCOMPARE(refused.count, 0);
    QCOMPARE(testenv::read_file(join(dir.path(), "b2.jpg")), QByteArray("appeared later"));

    // The renames themselves never replace: a target that shows up after the
    // check makes only that rename fail.
    const auto run = bulk_rename::detail::rename_pairs(plan);
    QCOMPARE(run.applied, pairs_from(dir.path(), {"a.jpg>a2.jpg"}));
    QCOMPARE(run.errors.size(), 1);
    QVERIFY(run.errors.at(0).text().startsWith(QStringLiteral("Failed 'b.jpg' -> 'b2.jpg': ")));
    // The error carries the path of the source that could not be moved, not the path of the target
    // in the way.
    QCOMPARE(run.errors.at(0).path(), join(dir.path(), "b.jpg"));
    QCOMPARE(testenv::read_file(join(dir.path(), "b2.jpg")), QByteArray("appeared later"));
    QCOMPARE(testenv::read_file(join(dir.path(), "b.jpg")), QByteArray("b.jpg"));
}

void TestBulkRename::undo_log_bytes_exact() {
    QTemporaryDir dir;
    touch(dir.path(), "Café.jpg");
    Json meta = Json::object();
    meta["operation"] = "prefix";
    // The width is stored as a number and must come out as 3 without quotes, so the type of a
    // parameter survives the way through Params into the log.
    Params params{{"prefix", QStringLiteral("N_")}, {"width", 3}};
    meta["params"] = params.to_json();
    meta["images_only"] = true;
    meta["empty"] = Json::object();
    const auto result = bulk_rename::apply_renames(pairs_from(dir.path(), {"Café.jpg>N_Café.jpg"}), dir.path(), meta);
    QCOMPARE(result.count, 1);
    const QString log_path = *result.undo_log;
    const QString name = QFileInfo(log_path).fileName();
    static const QRegularExpression name_re(QStringLiteral("^rename_undo_(\\d{8}_\\d{6})\\.json$"));
    const auto m = name_re.match(name);
    QVERIFY2(m.hasMatch(), qPrintable(name));
    QCOMPARE(QFileInfo(log_path).absolutePath(), join(dir.path(), "logs"));
    // The time of the run is unknown, so it is taken from the file name and put into the expected
    // text. This also checks that created_local and the name carry the same stamp.
    const QByteArray stamp = m.captured(1).toLatin1();
    // The pattern accepts any digits; parsing them rules out a stamp that is no real date, such as
    // one with month 13.
    QVERIFY(QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyyMMdd_HHmmss")).isValid());

    // The folder is inserted without JSON escaping, so the exact comparison relies on a temporary
    // path of plain ASCII characters that need no escape.
    const QByteArray d = dir.path().toUtf8();
    const QByteArray expected = "{\n"
                                "  \"created_local\": \"" + stamp + "\",\n"
                                "  \"meta\": {\n"
                                "    \"operation\": \"prefix\",\n"
                                "    \"params\": {\n"
                                "      \"prefix\": \"N_\",\n"
                                "      \"width\": 3\n"
                                "    },\n"
                                "    \"images_only\": true,\n"
                                "    \"empty\": {}\n"
                                "  },\n"
                                "  \"pairs\": [\n"
                                "    {\n"
                                "      \"old\": \"" + d + "/Caf\\u00e9.jpg\",\n"
                                "      \"new\": \"" + d + "/N_Caf\\u00e9.jpg\"\n"
                                "    }\n"
                                "  ]\n"
                                "}";
    // Compares every byte: the order of the members, the indent of two blanks and the absence of a
    // newline at the end.
    QCOMPARE(testenv::read_file(log_path), expected);
}

void TestBulkRename::undo_log_without_meta() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    const auto result = bulk_rename::apply_renames(pairs_from(dir.path(), {"a.jpg>b.jpg"}), dir.path());
    const QByteArray text = testenv::read_file(*result.undo_log);
    // Leaving out the meta argument still writes an empty object, so readers always find the
    // member.
    QVERIFY2(text.contains("\n  \"meta\": {},\n"), text.constData());
}

void TestBulkRename::two_logs_in_one_second() {
    QTemporaryDir dir;
    const auto first_pairs = pairs_from(dir.path(), {"a.jpg>b.jpg"});
    const auto second_pairs = pairs_from(dir.path(), {"c.jpg>d.jpg"});
    // write_undo_log() only records the pairs; none of these files exists. Three calls in a row
    // will normally fall into one second, where the time stamp alone cannot tell the names apart.
    const QString first = bulk_rename::write_undo_log(dir.path(), first_pairs, Json::object()).value();
    const QString second = bulk_rename::write_undo_log(dir.path(), second_pairs, Json::object()).value();
    const QString third = bulk_rename::write_undo_log(dir.path(), second_pairs, Json::object()).value();
    QVERIFY(first != second && second != third && first != third);
    for (const QString& p : {first, second, third})
        QVERIFY2(QFileInfo(p).fileName().startsWith(QStringLiteral("rename_undo_")) && p.endsWith(QStringLiteral(".json")),
                 qPrintable(p));
    // The first log must still hold its own pair. If a later call had reused the name, c.jpg would
    // stand here.
    QCOMPARE(QString::fromStdString(read_json(first)["pairs"][0]["old"].get<std::string>()), join(dir.path(), "a.jpg"));
    // Only the three logs: no temporary file is left behind.
    QCOMPARE(QDir(join(dir.path(), "logs")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestBulkRename::find_latest_undo_log() {
    QTemporaryDir dir;
    QVERIFY(!bulk_rename::find_latest_undo_log(dir.path()));
    // Searching for a log must not create the folder it looks in.
    QVERIFY(!QFileInfo::exists(join(dir.path(), "logs")));

    const QString logs = join(dir.path(), "logs");
    // Taken once, so the ages given to make() are exact differences between the files, however
    // long creating them takes.
    const QDateTime now = QDateTime::currentDateTime();
    auto make = [&](const QString& name, int seconds_ago) {
        touch(logs, name, "{}");
        QFile f(join(logs, name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(now.addSecs(-seconds_ago), QFileDevice::FileModificationTime));
    };
    // The modification time decides, not the date in the name: this log is 300 seconds old and
    // loses to the one that is 100 seconds old, although its name says 2099.
    make("rename_undo_20990101_000000.json", 300);  // newest name, oldest time
    make("rename_undo_20000101_000000.json", 100);
    // The four files from here on are newer than both candidates, so each would win if its name
    // were accepted. The prefix has to stand at the very start and the name has to end in ".json".
    make("lot_rename_undo_20000101_000000.json", 0);
    make("x_rename_undo_1.json", 0);
    make("rename_undo_1.txt", 0);
    make("run_log.json", 0);
    QCOMPARE(bulk_rename::find_latest_undo_log(dir.path()), join(logs, "rename_undo_20000101_000000.json"));
    // With a prefix of its own another tool finds only its own logs: the same folder now yields
    // the file the first search passed over.
    QCOMPARE(bulk_rename::find_latest_undo_log(dir.path(), QStringLiteral("lot_rename_undo_")),
             join(logs, "lot_rename_undo_20000101_000000.json"));
}

// ---------------------------------------------------------------- undo

void TestBulkRename::undo_reverse_order_and_missing() {
    QTemporaryDir dir;
    const QString d = dir.path();
    // The files are laid out as if the batch had run and d.jpg had then been deleted. No c.jpg
    // exists either, so that pair cannot count as already undone.
    touch(d, "b.jpg");
    touch(d, "f.jpg");
    // a->b, c->d (d deleted since), e->f
    Json pairs = Json::array();
    pairs.push_back(pair_json(join(d, "a.jpg"), join(d, "b.jpg")));
    pairs.push_back(pair_json(join(d, "c.jpg"), join(d, "d.jpg")));
    pairs.push_back(pair_json(join(d, "e.jpg"), join(d, "f.jpg")));
    write_log(d, "rename_undo_1.json", log_of(pairs));
    const auto result = bulk_rename::undo_from_log(join(d, "logs/rename_undo_1.json"));
    // The missing file costs only its own pair; the pairs on both sides of it are still moved
    // back.
    QCOMPARE(result.count, 2);
    QCOMPARE(texts(result.errors), QStringList{"Missing file to undo: '" + join(d, "d.jpg") + "'"});
    QCOMPARE(result.errors.at(0).path(), join(d, "d.jpg"));
    QCOMPARE(names_in(d), (QStringList{"a.jpg", "e.jpg"}));
}

void TestBulkRename::undo_occupied_old_name() {
    QTemporaryDir dir;
    const QString d = dir.path();
    // The old name has been taken by a new file since the batch. Undo must not replace it, so
    // b.jpg keeps its new name while the other pair is undone.
    touch(d, "a.jpg", "new file under the old name");
    touch(d, "b.jpg");
    touch(d, "c2.jpg");
    Json pairs = Json::array();
    pairs.push_back(pair_json(join(d, "a.jpg"), join(d, "b.jpg")));
    pairs.push_back(pair_json(join(d, "c.jpg"), join(d, "c2.jpg")));
    write_log(d, "rename_undo_1.json", log_of(pairs));
    const auto result = bulk_rename::undo_from_log(join(d, "logs/rename_undo_1.json"));
    QCOMPARE(result.count, 1);
    QCOMPARE(texts(result.errors), QStringList{"Cannot undo: target exists already 'a.jpg'"});
    QCOMPARE(testenv::read_file(join(d, "a.jpg")), QByteArray("new file under the old name"));
    QCOMPARE(names_in(d), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

void TestBulkRename::undo_unreadable_logs_data() {
    // The empty content is a marker: undo_unreadable_logs() then writes no file, which is
    // different from an empty one.
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("error_start");
    QTest::addColumn<int>("error_count");
    QTest::newRow("missing log") << QByteArray() << "Undo log not found: " << 1;
    QTest::newRow("not JSON") << QByteArray("not json") << "Failed to read undo log: " << 1;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "Failed to read undo log: " << 1;
    // The JSON behind the three bytes EF BB BF would be acceptable; the mark alone is enough to
    // refuse the log.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"pairs\": []}") << "Failed to read undo log: " << 1;
    QTest::newRow("pairs not a list") << QByteArray("{\"pairs\": 5}") << "Failed to read undo log: " << 1;
    // A log without pairs is valid and simply has nothing to undo, unlike one whose pairs are of
    // the wrong type.
    QTest::newRow("no pairs member") << QByteArray("{\"meta\": {}}") << "" << 0;
    // Walking or copying a value recurses once per level: 100,000 levels
    // (200 KB) would overflow the stack.
    QTest::newRow("pairs nested 100,000 levels deep")
        << QByteArray("{\"pairs\": ") + QByteArray(100'000, '[') + QByteArray(100'000, ']') + '}'
        << "Failed to read undo log: nested deeper than 64 levels" << 1;
}

void TestBulkRename::undo_unreadable_logs() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error_start);
    QFETCH(int, error_count);
    QTemporaryDir dir;
    const QString path = join(dir.path(), "logs/rename_undo_1.json");
    if (!content.isEmpty()) testenv::write_file(path, content);
    const auto result = bulk_rename::undo_from_log(path);
    QCOMPARE(result.count, 0);
    QCOMPARE(result.errors.size(), error_count);
    if (error_count) {
        QVERIFY2(result.errors.at(0).text().startsWith(error_start), qPrintable(result.errors.at(0).text()));
        // For a missing log the whole message is known, as it ends in the path. The other rows fix
        // only its beginning.
        if (content.isEmpty()) QCOMPARE(result.errors.at(0).text(), error_start + path);
    }
}

// A child process applies four renames and is killed after the log is
// written, after each rename, or not at all; Undo Last then restores every
// original name, and a batch that renamed nothing leaves no log.
void TestBulkRename::apply_killed_at_any_step_is_undone() {
    const QStringList originals{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    // The hook passed to detail::apply_renames() is called once when the log is written and once
    // after each rename, which makes five steps for four files. The loop goes one further, to 6,
    // where the child is never killed and the batch completes.
    const int steps = 1 + int(originals.size());
    for (int kill_at = 1; kill_at <= steps + 1; ++kill_at) {
        QTemporaryDir dir;
        for (const QString& n : originals) touch(dir.path(), n, n.toUtf8());
        touch(dir.path() + "/logs", "rename_undo_19990101_000000.json", "{\"pairs\": []}");
        // The older log is put a day back so that the search by time must choose the one written
        // by the child. If the child had written none before its first rename, this old log would
        // be found and the check below would fail.
        age(dir.path() + "/logs/rename_undo_19990101_000000.json");
        const QList<RenamePair> plan =
            pairs_from(dir.path(), {"a.jpg>lot_1.jpg", "b.jpg>lot_2.jpg", "c.jpg>lot_3.jpg", "d.jpg>lot_4.jpg"});
        // SIGKILL cannot be caught, so no cleanup of any kind runs. A child process is needed
        // because the test itself would die otherwise.
        const pid_t child = ::fork();
        if (child == 0) {
            int done = 0;
            bulk_rename::detail::apply_renames(plan, dir.path(), Json::object(), [&] {
                if (++done == kill_at) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child must have died from the signal for kill_at 1 to 5 and have ended normally for
        // 6, which confirms that the hook runs exactly five times.
        QCOMPARE(WIFSIGNALED(status), kill_at <= steps);
        const auto log = bulk_rename::find_latest_undo_log(dir.path());
        QVERIFY(log);
        QVERIFY2(!log->endsWith("rename_undo_19990101_000000.json"), qPrintable(*log));
        const auto undone = bulk_rename::undo_from_log(*log);
        // The first step is the log, so kill_at - 1 renames were done, but never more than four:
        // kill_at 1 expects 0, kill_at 3 expects 2, and 6 gives 5, which is cut to 4.
        QCOMPARE(undone.count, kill_at - 1 > int(originals.size()) ? int(originals.size()) : kill_at - 1);
        QStringList after = names_in(dir.path());
        after.removeAll("logs");
        QCOMPARE(after, originals);
        // The right names could still hold the wrong files, so each content is compared with the
        // original name too.
        for (const QString& n : originals) QCOMPARE(testenv::read_file(join(dir.path(), n)), n.toUtf8());
    }
    // Nothing renamed (the only rename fails): no log hides the batch before.
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path() + "/logs", "rename_undo_19990101_000000.json", "{\"pairs\": []}");
    // The hook removes a.jpg as soon as the log is written, so the only rename finds no source.
    // The log, already on disk at that point, has to be removed again, otherwise Undo Last would
    // pick this empty batch over the earlier one.
    const auto failed = bulk_rename::detail::apply_renames(pairs_from(dir.path(), {"a.jpg>b.jpg"}), dir.path(),
                                                           Json::object(), [&] { QFile::remove(join(dir.path(), "a.jpg")); });
    QCOMPARE(failed.count, 0);
    QVERIFY(!failed.undo_log);
    QCOMPARE(QDir(dir.path() + "/logs").entryList(QDir::Files), QStringList{"rename_undo_19990101_000000.json"});
}

// The log cannot be completed once both renames are done: the result says
// what was renamed, which stays, and which log is left.
void TestBulkRename::log_lost_after_renames_reports_the_renames_done_data() {
    QTest::addColumn<bool>("folder_lost");  // else the log itself is spoilt
    QTest::newRow("logs folder replaced by a file") << true;
    QTest::newRow("log no longer an object") << false;
}

void TestBulkRename::log_lost_after_renames_reports_the_renames_done() {
    QFETCH(bool, folder_lost);
    QTemporaryDir dir;
    for (const QString n : {"a.jpg", "b.jpg"}) touch(dir.path(), n, n.toUtf8());
    const QList<RenamePair> plan = pairs_from(dir.path(), {"a.jpg>lot_1.jpg", "b.jpg>lot_2.jpg"});
    int steps = 0;
    const auto result = bulk_rename::detail::apply_renames(plan, dir.path(), Json::object(), [&] {
        // Steps 1 and 2 pass untouched. Step 3 comes after the second rename, when the log is on
        // disk but still has to be brought to its final state, so the damage hits that last write.
        if (++steps < 3) return;  // the log, then each rename
        if (folder_lost) {
            QVERIFY(QDir(dir.path() + "/logs").removeRecursively());
            touch(dir.path(), "logs", "not a folder");
        } else {
            // The folder holds a single file, the log of this batch. Its name contains the time,
            // so it is looked up and not guessed.
            const QString log = QDir(dir.path() + "/logs").entryInfoList(QDir::Files).value(0).filePath();
            touch(dir.path() + "/logs", QFileInfo(log).fileName(), "[]");
        }
    });
    QCOMPARE(result.count, 2);
    // Both renames succeeded, so the list of failed renames stays empty. The trouble with the log
    // has a member of its own, undo_log_error, and does not lower the count.
    QVERIFY(result.errors.isEmpty());
    QVERIFY(result.undo_log_error);
    const platform::Error& e = *result.undo_log_error;
    QVERIFY(!e.cause().isEmpty());
    // The message is the number of renames plus the cause, and the cause is available separately
    // for callers that show their own text.
    QCOMPARE(e.text(), QStringLiteral("Renamed 2 file(s), but the undo log could not be written: ") + e.cause());
    QVERIFY2(e.cause().startsWith(QStringLiteral("Cannot write the undo log: ")), qPrintable(e.cause()));
    QVERIFY2(e.path().startsWith(join(dir.path(), "logs/rename_undo_")), qPrintable(e.path()));
    if (folder_lost)
        QVERIFY(!result.undo_log);  // the planned log went with its folder
    else
        QCOMPARE(result.undo_log, std::optional<QString>(e.path()));
    QStringList names = names_in(dir.path());
    names.removeAll(QStringLiteral("logs"));
    QCOMPARE(names, (QStringList{"lot_1.jpg", "lot_2.jpg"}));
}

// A batch killed after two of four renames: Undo Last moves the two back and
// counts the two never done apart from files really gone; a finished batch's
// log keeps the usual layout.
void TestBulkRename::undo_after_an_interruption_tells_pairs_never_done() {
    QTemporaryDir dir;
    for (const QString n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) touch(dir.path(), n, n.toUtf8());
    const QList<RenamePair> plan =
        pairs_from(dir.path(), {"a.jpg>lot_1.jpg", "b.jpg>lot_2.jpg", "c.jpg>lot_3.jpg", "d.jpg>lot_4.jpg"});
    const pid_t child = ::fork();
    if (child == 0) {
        int done = 0;
        bulk_rename::detail::apply_renames(plan, dir.path(), Json::object(), [&] {
            // Step 1 is the log, steps 2 and 3 are the renames of a.jpg and b.jpg, so c.jpg and
            // d.jpg still have their old names when the child dies.
            if (++done == 3) ::raise(SIGKILL);  // the log, then two renames
        });
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    // One renamed file went missing meanwhile: that one is real damage.
    QVERIFY(QFile::remove(join(dir.path(), "lot_1.jpg")));
    const auto log = bulk_rename::find_latest_undo_log(dir.path());
    QVERIFY(log);
    const auto undone = bulk_rename::undo_from_log(*log);
    QCOMPARE(undone.count, 1);
    // Pairs that were never carried out are listed with those already undone: the file stands at
    // its old name, so nothing is left to do. d.jpg comes before c.jpg because undo works through
    // the log from the end.
    QCOMPARE(undone.already_undone, (QStringList{join(dir.path(), "d.jpg"), join(dir.path(), "c.jpg")}));
    // The file is at neither its old nor its new name, which is what separates a real loss from a
    // rename that was never made.
    QCOMPARE(texts(undone.errors), QStringList{"Missing file to undo: '" + join(dir.path(), "lot_1.jpg") + "'"});
    QCOMPARE(names_in(dir.path()), (QStringList{"b.jpg", "c.jpg", "d.jpg"}));

    // A batch that ran to its end: no such mark, every pair undone.
    QTemporaryDir whole;
    touch(whole.path(), "a.jpg");
    const auto applied = bulk_rename::apply_renames(pairs_from(whole.path(), {"a.jpg>b.jpg"}), whole.path());
    const auto doc = json_text::read_file(*applied.undo_log, json_text::Expect::Object);
    QVERIFY(doc);
    // An unfinished log carries a mark containing the word "planned"; completing the batch has to
    // remove it. What remains are the three members created_local, meta and pairs.
    QCOMPARE(QString::fromStdString(doc.value().dump()).count("planned"), 0);
    QCOMPARE(doc.value().size(), size_t(3));
}

void TestBulkRename::undo_finds_a_file_left_between_the_steps_of_a_case_only_rename() {
    QTemporaryDir dir;
    // The first step of "Photo.JPG" -> "photo.jpg" moved it to its intermediate name.
    const QString intermediate = ".morel_rename_" +
        QString::fromLatin1(QCryptographicHash::hash("Photo.JPG", QCryptographicHash::Sha1).toHex().left(16)) + ".tmp";
    // The file is at neither name in the log. Undo can find it only by working out the
    // intermediate name again from the old one, so the scheme used above (16 hex digits of the
    // SHA-1 of the old name) must stay the same in rename and undo, or files left by an earlier
    // run become unreachable.
    touch(dir.path(), intermediate, "pixels");
    Json pairs = Json::array();
    pairs.push_back(pair_json(join(dir.path(), "Photo.JPG"), join(dir.path(), "photo.jpg")));
    write_log(dir.path(), "rename_undo_1.json", log_of(pairs));
    const auto undone = bulk_rename::undo_from_log(join(dir.path(), "logs/rename_undo_1.json"));
    QCOMPARE(undone.count, 1);
    QCOMPARE(testenv::read_file(join(dir.path(), "Photo.JPG")), QByteArray("pixels"));
    QVERIFY(!QFileInfo::exists(join(dir.path(), intermediate)));
}

void TestBulkRename::undo_twice() {
    QTemporaryDir dir;
    touch(dir.path(), "a.jpg");
    touch(dir.path(), "b.jpg");
    const auto applied = bulk_rename::apply_renames(pairs_from(dir.path(), {"a.jpg>x.jpg", "b.jpg>y.jpg"}), dir.path());
    // The log stays after an undo, so the same log can be replayed, as the next step does.
    QCOMPARE(bulk_rename::undo_from_log(*applied.undo_log).count, 2);
    // Every file stands at its old name: already undone, no issue.
    const auto again = bulk_rename::undo_from_log(*applied.undo_log);
    QCOMPARE(again.count, 0);
    QCOMPARE(texts(again.errors), QStringList{});
    // Listed in the order undo visits them, last pair first.
    QCOMPARE(again.already_undone, (QStringList{join(dir.path(), "b.jpg"), join(dir.path(), "a.jpg")}));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg"}));
}

// An undo cut short moved the last two of four files back: the next undo
// moves the other two and counts those two as already undone, not failed.
// A file gone from both names is still an issue.
void TestBulkRename::undo_after_an_interrupted_undo() {
    QTemporaryDir dir;
    for (const QString n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) touch(dir.path(), n, n.toUtf8());
    const auto applied = bulk_rename::apply_renames(
        pairs_from(dir.path(), {"a.jpg>1.jpg", "b.jpg>2.jpg", "c.jpg>3.jpg", "d.jpg>4.jpg", "e.jpg>5.jpg"}),
        dir.path());
    QCOMPARE(applied.count, 5);
    // What the cut-short undo did: the last renames first.
    QVERIFY(QFile::rename(join(dir.path(), "5.jpg"), join(dir.path(), "e.jpg")));
    QVERIFY(QFile::rename(join(dir.path(), "4.jpg"), join(dir.path(), "d.jpg")));
    // With 1.jpg deleted and no a.jpg present, this pair has no file under either name and has to
    // show up as the single error.
    QVERIFY(QFile::remove(join(dir.path(), "1.jpg")));
    const auto undone = bulk_rename::undo_from_log(*applied.undo_log);
    // Of five pairs, e and d were already back, a is lost, and the remaining two, c and b, are
    // moved now.
    QCOMPARE(undone.count, 2);
    QCOMPARE(undone.already_undone, (QStringList{join(dir.path(), "e.jpg"), join(dir.path(), "d.jpg")}));
    QCOMPARE(texts(undone.errors), QStringList{"Missing file to undo: '" + join(dir.path(), "1.jpg") + "'"});
    QCOMPARE(names_in(dir.path()), (QStringList{"b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    for (const QString n : {"b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        QCOMPARE(testenv::read_file(join(dir.path(), n)), n.toUtf8());
}

void TestBulkRename::undo_refuses_crafted_entries_data() {
    // Placeholders: %B the folder the log belongs to, %O a folder outside it,
    // %L a link inside it that points outside.
    QTest::addColumn<QString>("old_p");
    QTest::addColumn<QString>("new_p");
    QTest::newRow("control character") << QString("%B/x\u0001.jpg") << "%B/y.jpg";
    // Without a full path the entry would depend on the current folder of the process, so it is
    // refused.
    QTest::newRow("relative paths") << "x.jpg" << "y.jpg";
    QTest::newRow("dot dot escaping") << "%B/../outside/x.jpg" << "%B/../outside/y.jpg";
    // This path would end up inside the base folder, but ".." is refused as such and not resolved
    // first.
    QTest::newRow("dot dot staying inside") << "%B/sub/../x.jpg" << "%B/sub/../y.jpg";
    // A rename never changes the folder, so an entry whose two paths lie in different folders
    // cannot come from a batch and is refused.
    QTest::newRow("different folders") << "%O/x.jpg" << "%B/y.jpg";
    // The NUL is added to the QString separately, because the text of a plain string literal would
    // end at it.
    QTest::newRow("NUL in path") << QString("%B/x.jpg") + QChar(0) << "%B/y.jpg";
    // The empty old path tells undo_refuses_crafted_entries() to write an array in place of the
    // pair object.
    QTest::newRow("not an object") << "" << "";
}

void TestBulkRename::undo_refuses_crafted_entries() {
    QFETCH(QString, old_p);
    QFETCH(QString, new_p);
    QTemporaryDir root;
    const QString base = join(root.path(), "base");
    const QString outside = join(root.path(), "outside");
    // A y.jpg exists in both folders, so the file to move back is really there for the rows that
    // name it. The refusal must come from checking the entry, not from a missing file.
    touch(base, "y.jpg");
    touch(outside, "y.jpg");
    QVERIFY(QFile::link(outside, join(base, "link")));
    auto fill = [&](QString s) {
        return s.replace("%B", base).replace("%O", outside).replace("%L", join(base, "link"));
    };
    Json pairs = Json::array();
    if (old_p.isEmpty())
        pairs.push_back(Json::array({"a", "b"}));
    else
        pairs.push_back(pair_json(fill(old_p), fill(new_p)));
    write_log(base, "rename_undo_1.json", log_of(pairs));

    const auto result = bulk_rename::undo_from_log(join(base, "logs/rename_undo_1.json"));
    QCOMPARE(result.count, 0);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.at(0).text().startsWith(QStringLiteral("Failed undo '")), qPrintable(result.errors.at(0).text()));
    QCOMPARE(names_in(outside), QStringList{"y.jpg"});
    // Still y.jpg and nothing else: no entry was carried out in either folder.
    QCOMPARE(names_in(base), QStringList{"y.jpg"});
}

void TestBulkRename::control_character_sources_are_never_renamed_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("line feed") << QStringLiteral("a\nb.jpg");
    QTest::newRow("tab") << QStringLiteral("a\tb.jpg");
    QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x9B) + QStringLiteral("b.jpg");
}

// The undo refuses an entry holding a control character, so such a file
// would keep its new name for ever: it is refused before anything moves.
void TestBulkRename::control_character_sources_are_never_renamed() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    // A harmless file comes first in the list. It must keep its name as well, since one refused
    // source stops the whole batch.
    touch(dir.path(), "zz.jpg");
    touch(dir.path(), name);
    const QStringList files{join(dir.path(), "zz.jpg"), join(dir.path(), name)};
    const Params params{{"base", QStringLiteral("photo")}, {"start", qint64(1)}, {"width", qint64(3)}};
    {
        const auto planned = bulk_rename::build_preview(files, QStringLiteral("rename_number"), params);
        QVERIFY2(!planned, "planned");
        const QString message = planned.error().text();
        QVERIFY2(message.contains(QStringLiteral("control character")), qPrintable(message));
        // The character is shown as an escape beginning with \x, so a line feed in the name cannot
        // break the message apart.
        QVERIFY2(message.contains(QStringLiteral("\\x")), qPrintable(message));
    }

    // The pairs are put together by hand and bypass build_preview(), so this shows that
    // apply_renames() refuses such a source on its own. The refusal comes before the log is
    // written, hence no logs folder below.
    const auto result = bulk_rename::apply_renames(
        {RenamePair{files.at(0), join(dir.path(), "photo_001.jpg")}, RenamePair{files.at(1), join(dir.path(), "photo_002.jpg")}},
        dir.path());
    QCOMPARE(result.count, 0);
    QVERIFY(!result.undo_log);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.at(0).text().startsWith(QStringLiteral("Refused '")), qPrintable(result.errors.at(0).text()));
    QVERIFY2(result.errors.at(0).text().contains(QStringLiteral("control character")), qPrintable(result.errors.at(0).text()));
    QCOMPARE(names_in(dir.path()), (QStringList{name, "zz.jpg"}));
    QVERIFY(!QFileInfo::exists(join(dir.path(), "logs")));
}

MOREL_TEST_MAIN(TestBulkRename)
#include "test_bulk_rename.moc"
