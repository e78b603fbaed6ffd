// Name operations and the folder listing of the rename engine.
#include "support/test_env.h"
#include "tools/bulk_rename_ops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using bulk_rename::Params;

// The data tables carry Params through QtTest columns, which need the type known to Qt's meta-type
// system. The macro has to stand at global scope, ahead of the first addColumn<Params>() and
// QFETCH(Params, ...).
Q_DECLARE_METATYPE(bulk_rename::Params)

class TestBulkRenameOps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs slots by name: it runs transform_stem_data() first, then transform_stem() once
    // per row of that table. Rename both slots of a pair together, or QFETCH finds no data.
    void transform_stem_data();
    void transform_stem();
    void integer_parameter_given_as_text();
    void number_string_data();
    void number_string();
    void sanitize_without_space_target();
    void extension_helpers_data();
    void extension_helpers();
    void split_and_image_test_data();
    void split_and_image_test();
    void list_files_data();
    void list_files();
    void list_files_keeps_folder_text();
    void list_files_refuses_pattern_data();
    void list_files_refuses_pattern();
    void list_files_on_missing_or_file_path();
};

namespace {

// Built from its code point because a no-break space in a literal looks just like an ordinary one.
// It is a QString so that "a" + NBSP + "b" concatenates.
const QString NBSP = QString(QChar(0x00A0));

}  // namespace

// One row is one call: stem, operation kind, parameters, zero-based index, expected stem. Values
// must follow the column order and match the column types exactly, hence qint64(0) rather than 0;
// plain string literals are fine because QtTest turns them into QString.
void TestBulkRenameOps::transform_stem_data() {
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("op");
    QTest::addColumn<Params>("params");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("expected");

    // Shared by the dispatch rows: a result of "X_a" shows that the prefix operation ran, while a
    // bare "a" shows that the stem went through untouched.
    const Params px{{"prefix", QStringLiteral("X_")}};
    // kind dispatch
    QTest::newRow("kind PREFIX") << "a" << "PREFIX" << px << qint64(0) << "X_a";
    QTest::newRow("kind Prefix") << "a" << "Prefix" << px << qint64(0) << "X_a";
    // Letter case is ignored in the kind, but blanks are not trimmed, so " prefix" is treated like
    // an unknown kind: the stem comes back unchanged and no error is raised.
    QTest::newRow("kind with blank in front is unknown") << "a" << " prefix" << px << qint64(0) << "a";
    QTest::newRow("unknown kind") << "a" << "bogus" << px << qint64(0) << "a";
    // This kind concerns the extension, so for the stem it has to be a no-op. The extension side
    // is tested in extension_helpers().
    QTest::newRow("normalize_ext leaves stem") << "a" << "normalize_ext" << px << qint64(0) << "a";
    // An empty kind falls back to prefix. The next row shows that the fallback is harmless when no
    // prefix is given.
    QTest::newRow("empty kind is prefix") << "a" << "" << px << qint64(0) << "X_a";
    QTest::newRow("empty kind without prefix") << "a" << "" << Params{} << qint64(0) << "a";
    QTest::newRow("prefix ignores other keys") << "a" << "prefix" << Params{{"suffix", QStringLiteral("S")}} << qint64(0) << "a";
    QTest::newRow("suffix") << "a" << "suffix" << Params{{"suffix", QStringLiteral("_front")}} << qint64(0) << "a_front";

    // remove / replace
    const Params rm{{"remove", QStringLiteral("IMG_")}};
    QTest::newRow("remove every occurrence") << "IMG_IMG_01" << "remove_text" << rm << qint64(0) << "01";
    QTest::newRow("remove is case-sensitive") << "img_01" << "remove_text" << rm << qint64(0) << "img_01";
    // An empty search text means there is nothing to remove and must leave the stem as it is.
    QTest::newRow("remove empty") << "abc" << "remove_text" << Params{{"remove", QString()}} << qint64(0) << "abc";
    QTest::newRow("replace all") << "a_b_c" << "replace_text"
                                 << Params{{"find", QStringLiteral("_")}, {"replace", QStringLiteral("-")}} << qint64(0) << "a-b-c";
    // Needs its own guard in the engine: QString::replace() with an empty search text inserts the
    // replacement around each character instead of doing nothing.
    QTest::newRow("replace empty find") << "abc" << "replace_text"
                                        << Params{{"find", QString()}, {"replace", QStringLiteral("Z")}} << qint64(0) << "abc";
    // The search continues behind the inserted text. Both x become xx, giving four, and the new
    // ones are not replaced again, which would not end.
    QTest::newRow("replacement not searched again") << "xx" << "replace_text"
                                                    << Params{{"find", QStringLiteral("x")}, {"replace", QStringLiteral("xx")}} << qint64(0) << "xxxx";
    // Matching runs from left to right: the first two letters become b, and the remaining single a
    // is too short to match.
    QTest::newRow("replace without overlap") << "aaa" << "replace_text"
                                             << Params{{"find", QStringLiteral("aa")}, {"replace", QStringLiteral("b")}} << qint64(0) << "ba";

    // case
    auto cm = [](const char* mode) { return Params{{"case_mode", QString::fromLatin1(mode)}}; };
    // In title mode a letter starts a word whenever the character before it is not a letter.
    // Apostrophe, underscore, blank and digit therefore all make the next letter a capital, as the
    // following rows show.
    QTest::newRow("title apostrophe") << "o'neil" << "case" << cm("title") << qint64(0) << "O'Neil";
    QTest::newRow("title digits and underscore") << "img_0042 final" << "case" << cm("title") << qint64(0) << "Img_0042 Final";
    QTest::newRow("title after digit") << "2nd" << "case" << cm("title") << qint64(0) << "2Nd";
    QTest::newRow("title lowers the rest") << "hELLO wORLD" << "case" << cm("title") << qint64(0) << "Hello World";
    // Unlike title, this raises just the first character of the whole stem and lowers the rest,
    // including the second word.
    QTest::newRow("capitalize") << "hELLO wORLD" << "case" << cm("capitalize") << qint64(0) << "Hello world";
    QTest::newRow("capitalize empty") << "" << "case" << cm("capitalize") << qint64(0) << "";
    QTest::newRow("mode UPPER") << "abc" << "case" << cm("UPPER") << qint64(0) << "ABC";
    // An unknown, empty or missing mode is not an error; the stem keeps its mixed case.
    QTest::newRow("unknown mode") << "aBc" << "case" << cm("weird") << qint64(0) << "aBc";
    QTest::newRow("empty mode") << "aBc" << "case" << cm("") << qint64(0) << "aBc";
    QTest::newRow("missing mode") << "aBc" << "case" << Params{} << qint64(0) << "aBc";
    // The result is longer than the input, seven letters from six, so case mapping must work on
    // the string and not replace character by character.
    QTest::newRow("upper sharp s") << QStringLiteral("straße") << "case" << cm("upper") << qint64(0) << "STRASSE";
    // Sigma has a separate form at the end of a word. In the second word the first sigma becomes σ
    // and the last one ς, so lowering needs to know the surrounding letters.
    QTest::newRow("lower final sigma") << QStringLiteral("ΟΔΟΣ ΣΑΣ") << "case" << cm("lower") << qint64(0)
                                       << QStringLiteral("οδος σας");
    QTest::newRow("title final sigma") << QStringLiteral("ΟΔΟΣ") << "case" << cm("title") << qint64(0) << QStringLiteral("Οδος");
    // One character turns into two: a plain i followed by the combining dot U+0307.
    QTest::newRow("lower dotted capital I") << QStringLiteral("İ") << "case" << cm("lower") << qint64(0)
                                            << QStringLiteral("i\u0307");
    // The first character takes its title-case form, which for ß is "Ss". Upper-casing it would
    // give "SSa".
    QTest::newRow("capitalize sharp s") << QStringLiteral("ßa") << "case" << cm("capitalize") << qint64(0) << "Ssa";
    // The digraph is a single character with three forms. Title case needs ǅ; the upper-case form
    // Ǆ would be wrong here.
    QTest::newRow("title digraph") << QStringLiteral("ǆemal") << "case" << cm("title") << qint64(0) << QStringLiteral("ǅemal");
    // These letters take two UTF-16 units each. Handling single QChars would find no case mapping,
    // so the code must walk code points: the first is raised, the second stays lower.
    QTest::newRow("title outside the BMP") << QStringLiteral("\U00010428\U00010428 x") << "case" << cm("title") << qint64(0)
                                           << QStringLiteral("\U00010400\U00010428 X");

    // trim
    auto tr = [](qint64 s, qint64 e) { return Params{{"trim_start", s}, {"trim_end", e}}; };
    QTest::newRow("trim start") << "ABCDEF" << "trim" << tr(2, 0) << qint64(0) << "CDEF";
    QTest::newRow("trim end") << "ABCDEF" << "trim" << tr(0, 2) << qint64(0) << "ABCD";
    QTest::newRow("trim both") << "ABCDEF" << "trim" << tr(2, 2) << qint64(0) << "CD";
    // The two cuts together use up the six characters exactly. The result is an empty stem, not an
    // error.
    QTest::newRow("trim all from both ends") << "ABCDEF" << "trim" << tr(3, 3) << qint64(0) << "";
    QTest::newRow("trim whole start") << "ABCDEF" << "trim" << tr(6, 0) << qint64(0) << "";
    // A negative count is taken as zero, so the start stays and just the one character at the end
    // goes.
    QTest::newRow("trim negative start") << "ABCDEF" << "trim" << tr(-3, 1) << qint64(0) << "ABCDE";
    // Each emoji is two UTF-16 units. Trimming one from either end must take the whole emoji and
    // not leave half a surrogate pair.
    QTest::newRow("trim counts code points") << QStringLiteral("\U0001F600AB\U0001F600") << "trim" << tr(1, 1) << qint64(0) << "AB";

    // number
    auto num = [](const char* pattern) {
        // With start 1 and index 4 the number is 1 + 4 = 5, padded to three digits as 005. Just
        // the pattern differs between the rows that use this helper.
        return Params{{"pattern", QString::fromLatin1(pattern)}, {"start", 1}, {"width", 3}, {"sep", QStringLiteral(" ")}};
    };
    QTest::newRow("number name_space_num") << "IMG_4822" << "number" << num("name_space_num") << qint64(4) << "IMG_4822 005";
    QTest::newRow("number num_space_name") << "IMG_4822" << "number" << num("num_space_name") << qint64(4) << "005 IMG_4822";
    QTest::newRow("number num_only") << "IMG_4822" << "number" << num("num_only") << qint64(4) << "005";
    QTest::newRow("number NUM_ONLY") << "IMG_4822" << "number" << num("NUM_ONLY") << qint64(4) << "005";
    QTest::newRow("number name_num_paren") << "IMG_4822" << "number" << num("name_num_paren") << qint64(4) << "IMG_4822 (005)";
    // An unrecognised or empty pattern falls back to the layout of name_space_num.
    QTest::newRow("number other pattern") << "IMG_4822" << "number" << num("zzz") << qint64(4) << "IMG_4822 005";
    QTest::newRow("number empty pattern") << "IMG_4822" << "number" << num("") << qint64(4) << "IMG_4822 005";
    // The width is a minimum: 1 + 99 = 100 needs three digits and keeps them although the width is
    // 2.
    QTest::newRow("number never cut") << "x" << "number" << Params{{"start", 1}, {"width", 2}} << qint64(99) << "x 100";
    // Width 0 turns padding off. The start is not given and defaults to 1.
    QTest::newRow("number width 0") << "x" << "number" << Params{{"width", 0}} << qint64(0) << "x 1";
    // Zero is a valid start and must not be mistaken for a missing one. The width defaults to 2,
    // hence 00.
    QTest::newRow("number start 0") << "x" << "number" << Params{{"start", 0}} << qint64(0) << "x 00";
    // An empty separator is honoured here, while rename_number below replaces it with an
    // underscore.
    QTest::newRow("number empty sep") << "x" << "number" << Params{{"sep", QString()}} << qint64(0) << "x01";
    // Shows the defaults together: start 1, width 2 and a blank as separator, so index 2 gives 1 +
    // 2 = 3, written 03.
    QTest::newRow("number defaults") << "x" << "number" << Params{} << qint64(2) << "x 03";
    // The minus sign counts towards the width of 3, leaving room for two digits.
    QTest::newRow("number negative start") << "x" << "number" << Params{{"start", -5}, {"width", 3}} << qint64(0) << "x -05";

    // rename_number
    QTest::newRow("rename_number trims base") << "old" << "rename_number" << Params{{"base", QStringLiteral("  mirror \t")}} << qint64(0) << "mirror_001";
    // A base of nothing but blanks is trimmed to empty, and then the separator is dropped too, so
    // the name does not begin with an underscore. The default width is 3, not 2 as for number.
    QTest::newRow("rename_number blank base") << "old" << "rename_number" << Params{{"base", QStringLiteral("   ")}} << qint64(0) << "001";
    QTest::newRow("rename_number empty sep") << "old" << "rename_number"
                                             << Params{{"base", QStringLiteral("mirror")}, {"sep", QString()}} << qint64(0) << "mirror_001";
    // The old stem is not used. Index 1 on start 7 gives 8, padded to 08.
    QTest::newRow("rename_number sep start width") << "old" << "rename_number"
                                                   << Params{{"base", QStringLiteral("m")}, {"sep", QStringLiteral("-")}, {"start", 7}, {"width", 2}}
                                                   << qint64(1) << "m-08";

    // sanitize
    const QString messy = QStringLiteral("  My   Photo?.. ");
    // The question mark is dropped, the blanks and dots at the ends are stripped, and the inner
    // run of three blanks becomes one underscore.
    QTest::newRow("sanitize default") << messy << "sanitize" << Params{} << qint64(0) << "My_Photo";
    // A run of the same separator shrinks to one. The row with "a_-b" marks the limit: two
    // different separators next to each other stay.
    QTest::newRow("sanitize repeated separators") << "a__b--c" << "sanitize" << Params{} << qint64(0) << "a_b-c";
    // Separators at the ends are stripped, so a stem made of nothing else ends up empty. The
    // caller gets an empty stem, not an error.
    QTest::newRow("sanitize separators only") << "_-_" << "sanitize" << Params{} << qint64(0) << "";
    QTest::newRow("sanitize mixed run stays") << "a_-b" << "sanitize" << Params{} << qint64(0) << "a_-b";
    QTest::newRow("sanitize keep spaces") << messy << "sanitize" << Params{{"space_to", QStringLiteral(" ")}} << qint64(0) << "My Photo";
    // Blank, hyphen and underscore are usable targets. Others, such as x or an empty text, fall
    // back to the underscore.
    QTest::newRow("sanitize odd target") << messy << "sanitize" << Params{{"space_to", QStringLiteral("x")}} << qint64(0) << "My_Photo";
    QTest::newRow("sanitize empty target") << "a b" << "sanitize" << Params{{"space_to", QString()}} << qint64(0) << "a_b";
    QTest::newRow("sanitize hyphen target") << "a b" << "sanitize" << Params{{"space_to", QStringLiteral("-")}} << qint64(0) << "a-b";
    // The nine characters are deleted, not replaced, so the letters close up without gaps.
    QTest::newRow("sanitize illegal characters") << "a<b>c:d\"e/f\\g|h?i*j" << "sanitize" << Params{} << qint64(0) << "abcdefghij";
    // A lone no-break space is not treated as a blank to convert. Compare the next row, where a
    // run of tabs does become one separator.
    QTest::newRow("sanitize single no-break space stays") << "a" + NBSP + "b" << "sanitize" << Params{} << qint64(0) << "a" + NBSP + "b";
    QTest::newRow("sanitize tab run") << "a\t\tb" << "sanitize" << Params{} << qint64(0) << "a_b";
}

// The final argument is the same for each row; even the row with index 99 uses 10. Calling value()
// requires success, so this table holds no failing input; that path is tested in
// integer_parameter_given_as_text().
void TestBulkRenameOps::transform_stem() {
    QFETCH(QString, stem);
    QFETCH(QString, op);
    QFETCH(Params, params);
    QFETCH(qint64, index);
    QFETCH(QString, expected);
    QCOMPARE(bulk_rename::transform_stem(stem, op, params, index, 10).value(), expected);
}

void TestBulkRenameOps::integer_parameter_given_as_text() {
    // A number may arrive as text. "2" must behave like the integer 2 and cut two characters.
    QCOMPARE(bulk_rename::transform_stem("ABCDEF", "trim", Params{{"trim_start", QStringLiteral("2")}}, 0, 1).value(),
             QStringLiteral("CDEF"));
    // Text that is no number must fail instead of silently falling back to the default start.
    const auto bad = bulk_rename::transform_stem("x", "number", Params{{"start", QStringLiteral("one")}}, 0, 1);
    // Has to come before error() is read, since an error exists just when the call failed.
    QVERIFY(!bad);
    // Compares the complete message, so a change of wording, quoting or parameter name in the
    // engine has to be made here as well.
    QCOMPARE(bad.error().text(), QStringLiteral("Parameter 'start' is not a whole number: 'one'"));
}

void TestBulkRenameOps::number_string_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << qint64(5) << qint64(3) << "005";
    // The sign goes in front of the zeros and is part of the width: "-05" is three characters, not
    // "0-5" or "-005".
    QTest::newRow("minus before zeros") << qint64(-5) << qint64(3) << "-05";
    QTest::newRow("wider than width kept whole") << qint64(1234) << qint64(2) << "1234";
    QTest::newRow("width 0") << qint64(7) << qint64(0) << "7";
    // A negative width behaves like 0, meaning no padding.
    QTest::newRow("negative width") << qint64(7) << qint64(-2) << "7";
    QTest::newRow("negative width 0") << qint64(-7) << qint64(0) << "-7";
}

void TestBulkRenameOps::number_string() {
    QFETCH(qint64, n);
    QFETCH(qint64, width);
    QFETCH(QString, expected);
    QCOMPARE(bulk_rename::detail::number_string(n, width), expected);
}

void TestBulkRenameOps::sanitize_without_space_target() {
    // Without a target the blanks stay blanks, but runs still shrink to one and the ends are
    // trimmed. That differs from an empty space_to in transform_stem(), which yields an
    // underscore.
    QCOMPARE(bulk_rename::sanitize_stem_safe(QStringLiteral(" a   b "), std::nullopt), QStringLiteral("a b"));
}

// One table serves two functions: true in the first column sends the row to normalize_extension(),
// false to detail::sanitize_extension().
void TestBulkRenameOps::extension_helpers_data() {
    QTest::addColumn<bool>("normalize");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::newRow("normalize .JPEG") << true << ".JPEG" << ".jpg";
    // Only lower-cased: the spelling .tiff is not shortened the way .jpeg is.
    QTest::newRow("normalize .TIFF") << true << ".TIFF" << ".tiff";
    // The mapping to .jpg expects the leading dot. Without it the text stays, and no dot is added.
    QTest::newRow("normalize jpeg without dot") << true << "jpeg" << "jpeg";
    QTest::newRow("normalize empty") << true << "" << "";
    QTest::newRow("sanitize blanks around") << false << " png " << ".png";
    // Blank input must give an empty extension, not a lone dot.
    QTest::newRow("sanitize blanks only") << false << "   " << "";
    QTest::newRow("sanitize keeps case") << false << ".JPG" << ".JPG";
    QTest::newRow("sanitize adds dot") << false << "jpg" << ".jpg";
}

void TestBulkRenameOps::extension_helpers() {
    QFETCH(bool, normalize);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(normalize ? bulk_rename::normalize_extension(ext) : bulk_rename::detail::sanitize_extension(ext), expected);
}

// In each row stem and extension joined together give the name back. Code that renames just the
// stem relies on this to lose no character.
void TestBulkRenameOps::split_and_image_test_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("image");
    QTest::newRow("upper-case jpg") << "IMG_1.JPG" << "IMG_1" << ".JPG" << true;
    QTest::newRow("last dot wins") << "a.tar.gz" << "a.tar" << ".gz" << false;
    QTest::newRow("double extension") << "photo.jpg.txt" << "photo.jpg" << ".txt" << false;
    // A leading dot belongs to the stem, so a hidden file is not taken for a nameless file with an
    // extension.
    QTest::newRow("only leading dot") << ".hidden" << ".hidden" << "" << false;
    // The image test goes by the split extension, so this name is no image. A name such as
    // ".hidden.jpg" is one, as the listing tests show.
    QTest::newRow("name .jpg has no extension") << ".jpg" << ".jpg" << "" << false;
    QTest::newRow("trailing dot") << "a." << "a." << "" << false;
    QTest::newRow("gif not an image") << "photo.gif" << "photo" << ".gif" << false;
    QTest::newRow("heic not an image") << "photo.heic" << "photo" << ".heic" << false;
    QTest::newRow("tiff") << "scan.TIFF" << "scan" << ".TIFF" << true;
    QTest::newRow("webp") << "x.webp" << "x" << ".webp" << true;
}

void TestBulkRenameOps::split_and_image_test() {
    QFETCH(QString, name);
    QFETCH(QString, stem);
    QFETCH(QString, ext);
    QFETCH(bool, image);
    const auto [s, e] = bulk_rename::split_stem_ext(name);
    QCOMPARE(s, stem);
    QCOMPARE(e, ext);
    // The image test gets a full path while the split gets a bare name, which shows that folders
    // in front do not disturb it.
    QCOMPARE(bulk_rename::is_image_file(QStringLiteral("/some/folder/") + name), image);
}

namespace {

// A folder with files in mixed case, a hidden file, a folder named like an
// image, nested folders, a link to a file and a link to a folder.
void make_listing_fixture(const QString& root) {
    // Parent folders such as sub/inner are not created here, so the fixture relies on write_file()
    // making them. The folder x.jpg exists to prove that a matching name alone is not enough to be
    // listed.
    for (const char* name : {"B.jpg", "a.jpg", "C.JPG", "c.txt", "notes.txt", ".hidden.jpg", "sub/deep.jpg",
                             "sub/inner/z.png", "x.jpg/inside.jpg"})
        testenv::write_file(root + u'/' + QString::fromLatin1(name), "x");
    QVERIFY(QFile::link(root + QStringLiteral("/a.jpg"), root + QStringLiteral("/link.jpg")));
    // Makes the files in sub reachable by a second path, so a recursive search that follows links
    // would list them twice.
    QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/loop")));
}

QStringList relative(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        // A path outside the root comes back as one readable entry, so the comparison in
        // list_files() fails with that path in its output.
        if (!p.startsWith(root + u'/')) return {QStringLiteral("not under folder: ") + p};
        out.append(p.mid(root.size() + 1));
    }
    return out;
}

}  // namespace

void TestBulkRenameOps::list_files_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("images_only");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all images sorted by lower-cased name")
        << "*" << true << QStringList{".hidden.jpg", "a.jpg", "B.jpg", "C.JPG", "link.jpg"};
    QTest::newRow("all files") << "*" << false
                               << QStringList{".hidden.jpg", "a.jpg", "B.jpg", "C.JPG", "c.txt", "link.jpg",
                                              "notes.txt"};
    // The pattern minds letter case although the image test does not: C.JPG is an image but does
    // not match *.jpg.
    QTest::newRow("case-sensitive match") << "*.jpg" << true
                                          << QStringList{".hidden.jpg", "a.jpg", "B.jpg", "link.jpg"};
    QTest::newRow("question mark") << "?.jpg" << true << QStringList{"a.jpg", "B.jpg"};
    QTest::newRow("bracket set") << "[aB].jpg" << true << QStringList{"a.jpg", "B.jpg"};
    QTest::newRow("negated bracket") << "[!a].jpg" << true << QStringList{"B.jpg"};
    // Both ends of the range count; upper-case B and C do not.
    QTest::newRow("bracket range") << "[a-c]*" << false << QStringList{"a.jpg", "c.txt"};
    // A star stays within its segment: neither the folder inner nor the z.png inside it is listed.
    QTest::newRow("sub-folder segment") << "sub/*" << true << QStringList{"sub/deep.jpg"};
    QTest::newRow("backslash separates too") << "sub\\*" << true << QStringList{"sub/deep.jpg"};
    // If the double star went through the link, loop/inner/z.png would be listed as well.
    QTest::newRow("double star not through links")
        << "**/*.png" << true << QStringList{"sub/inner/z.png"};
    // The double star also stands for no folder at all, so files at the root match. Sorting goes
    // by file name, not path: deep, inside, link.
    QTest::newRow("double star includes the folder")
        << "**/*.jpg" << true
        << QStringList{".hidden.jpg", "a.jpg", "B.jpg", "sub/deep.jpg", "x.jpg/inside.jpg", "link.jpg"};
    // A link named in the pattern itself is followed, and the result keeps the name loop instead
    // of the target's path.
    QTest::newRow("link to folder followed by a plain segment") << "loop/*.jpg" << true << QStringList{"loop/deep.jpg"};
    QTest::newRow("no match") << "*.webp" << true << QStringList{};
}

void TestBulkRenameOps::list_files() {
    QFETCH(QString, pattern);
    QFETCH(bool, images_only);
    QFETCH(QStringList, expected);
    // Each row builds a fresh tree. The object must outlive the listing, because its destructor
    // deletes the folder.
    QTemporaryDir dir;
    make_listing_fixture(dir.path());
    QCOMPARE(relative(dir.path(), bulk_rename::list_files(dir.path(), pattern, images_only).value()), expected);
}

void TestBulkRenameOps::list_files_keeps_folder_text() {
    QTemporaryDir dir;
    testenv::write_file(dir.path() + QStringLiteral("/sub/a.jpg"), "x");
    // The folder text is kept as given (not resolved): "." stays in the path.
    const QString folder = dir.path() + QStringLiteral("/./sub/");
    // Uses the default pattern and image filter. The slash at the end of the folder must not be
    // doubled in the result.
    QCOMPARE(bulk_rename::list_files(folder).value(), QStringList{dir.path() + QStringLiteral("/./sub/a.jpg")});
}

// These patterns could reach outside the folder or name nothing. They must be refused with an
// error, not answered with an empty list.
void TestBulkRenameOps::list_files_refuses_pattern_data() {
    QTest::addColumn<QString>("pattern");
    QTest::newRow("empty") << "";
    QTest::newRow("leading slash") << "/etc/*";
    QTest::newRow("leading backslash") << "\\x\\*";
    QTest::newRow("parent segment") << "../*";
    // A parent segment is refused wherever it stands, not just at the front.
    QTest::newRow("parent segment inside") << "sub/../../*";
}

void TestBulkRenameOps::list_files_refuses_pattern() {
    QFETCH(QString, pattern);
    QTemporaryDir dir;
    const auto listed = bulk_rename::list_files(dir.path(), pattern, false);
    QVERIFY(!listed);
    // The first letter is left out so that both "File pattern" and "file pattern" match.
    QVERIFY2(listed.error().text().contains(QStringLiteral("ile pattern")), qPrintable(listed.error().text()));
}

void TestBulkRenameOps::list_files_on_missing_or_file_path() {
    QTemporaryDir dir;
    testenv::write_file(dir.path() + QStringLiteral("/a.jpg"), "x");
    // A file given as folder, a missing folder and a null path all count as success with an empty
    // list. Only a bad pattern is an error.
    QVERIFY(bulk_rename::list_files(dir.path() + QStringLiteral("/a.jpg")).value().isEmpty());
    QVERIFY(bulk_rename::list_files(dir.path() + QStringLiteral("/nothing")).value().isEmpty());
    QVERIFY(bulk_rename::list_files(QString()).value().isEmpty());
}

// The class with Q_OBJECT lives in this .cpp file, so the .moc include below has to stay after it;
// it brings in the meta-object code that QtTest uses to find the slots.
MOREL_TEST_MAIN(TestBulkRenameOps)
#include "test_bulk_rename_ops.moc"
