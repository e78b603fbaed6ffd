/*
 * Checks the word index behind the image search: how paths and queries are cut into words and
 * which entries a query finds. An entry stores the words of its file name, then those of its
 * parent and grandparent folders. A query goes through the same word rule, and an entry is a hit
 * when each query word starts one of its stored words. Hits come back in the order the paths were
 * added. Much of the testing runs over one shared list of paths, with a slower matcher as a second
 * opinion on the hits.
 */
#include "app/imagemgr/library/search/engine.h"
#include "support/test_env.h"

using namespace imagemgr::search;

namespace {

// The index of the word-start table: Windows drive letters dropped, so the
// folder structure (and the file at the top of the drive) stays the same.
const QStringList kPaths{
    "/Pics/Vehicles/red_car_01.jpg", "/Pics/Vehicles/redcar.jpg",  "/Pics/Vehicles/Red-Carpet.png",
    "/Pics/Vehicles/scarlet_car.jpg", "/Cars/Red/IMG_01.JPG",       "/Pics/Red Cars/photo.jpg",
    "/beach.jpg",                     "/Pics/the_beach.jpg",        "/Red/Cars/Old/x1.jpg",
};

// Entries are numbered from 1 in the tables below, while kPaths and words_of count from 0.
QStringList by_number(const QList<int>& numbers) {
    QStringList out;
    for (int n : numbers) out.append(kPaths.at(n - 1));
    return out;
}

}  // namespace

class TestSearchEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin down the order of the steps: trim and lower the word, drop it if it is a stop
    // word, cut one trailing s, then drop what is shorter than two characters. With the third
    // column false, even two- and three-letter words lose their s.
    void normalize_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("expected");  // "-" when dropped
        const auto row = [](const char* name, const char* w, bool strip, bool safe, const char* e) {
            QTest::newRow(name) << QString(w) << strip << safe << QString(e);
        };
        row("Cars", "Cars", true, true, "car");
        // With the third column true, three characters or fewer keep their s and longer words lose
        // it: 90s stays, 1990s becomes 1990.
        row("BUS keeps its s", "BUS", true, true, "bus");
        row("buses", "buses", true, true, "buse");
        // Only one s goes. Queries and file names get the same cut, so glass still finds glass.
        row("glass", "glass", true, true, "glas");
        row("90s", "90s", true, true, "90s");
        row("1990s", "1990s", true, true, "1990");
        row("ss", "ss", true, true, "ss");
        row("The", "The", true, true, "-");
        row("its", "its", true, true, "-");
        row("her", "her", true, true, "-");
        // The word her is a stop word and hers is not. As the list is consulted before the cut,
        // the resulting her is kept.
        row("hers is cut after the stop test", "hers", true, true, "her");
        row("ours", "ours", true, true, "our");
        row("x", "x", true, true, "-");
        row("1", "1", true, true, "-");
        row("01", "01", true, true, "01");
        row("blank around", "  Cars ", true, true, "car");
        row("unsafe bus", "bus", true, false, "bu");
        row("unsafe abs", "abs", true, false, "ab");
        row("unsafe xs", "xs", true, false, "-");
        // The cut leaves a single s, which is then too short to keep.
        row("unsafe ss", "ss", true, false, "-");
        row("no strip", "cars", false, true, "cars");
    }
    void normalize() {
        QFETCH(QString, word);
        QFETCH(bool, strip);
        QFETCH(bool, safe);
        QFETCH(QString, expected);
        SearchOptions opt;
        opt.strip_trailing_s = strip;
        opt.safe_plural_strip = safe;
        const auto got = _normalize_token(word, opt);
        QCOMPARE(got.value_or(QStringLiteral("-")), expected);

        // The engine's own fast path agrees with the word rule.
        if (word.trimmed() != word) return;
        SearchEngine engine(opt);
        // A file at the top has no folder words, and zz survives under each set of options used,
        // so the entry holds the result for the word followed by zz. A dropped word leaves zz
        // alone.
        engine.add_path("/" + word + ".zz");
        const QStringList want = expected == "-" ? QStringList{"zz"} : QStringList{expected, "zz"};
        QCOMPARE(engine.words_of(0), want);
    }

    void default_stopwords() {
        QCOMPARE(DEFAULT_STOPWORDS().size(), 54);
        SearchOptions a;
        // A change to one options object must not reach the defaults that later objects start
        // from.
        a.stopwords.insert("car");
        QVERIFY(!SearchOptions{}.stopwords.contains("car"));
    }

    void stored_words_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("words");
        // The file name comes first, then Vehicles as vehicle, then Pics as pic.
        QTest::newRow("1") << 1 << QStringList{"red", "car", "01", "jpg", "vehicle", "pic"};
        QTest::newRow("2") << 2 << QStringList{"redcar", "jpg", "vehicle", "pic"};
        QTest::newRow("3") << 3 << QStringList{"red", "carpet", "png", "vehicle", "pic"};
        QTest::newRow("4") << 4 << QStringList{"scarlet", "car", "jpg", "vehicle", "pic"};
        QTest::newRow("5") << 5 << QStringList{"img", "01", "jpg", "red", "car"};
        QTest::newRow("6") << 6 << QStringList{"photo", "jpg", "red", "car", "pic"};
        QTest::newRow("7 top of the drive") << 7 << QStringList{"beach", "jpg"};
        QTest::newRow("8 parent only") << 8 << QStringList{"beach", "jpg", "pic"};
        // Red is three levels above the file, one more than is stored, so this entry has no red.
        QTest::newRow("9") << 9 << QStringList{"x1", "jpg", "old", "car"};
    }
    void stored_words() {
        QFETCH(int, number);
        QFETCH(QStringList, words);
        SearchEngine engine;
        engine.build_from_paths(kPaths);
        QCOMPARE(engine.words_of(number - 1), words);
    }

    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QList<int>>("hits");
        // Entry 3 counts because car starts carpet. Entry 2 stores redcar, which red starts but
        // car does not; entry 4 has car and nothing that red starts.
        QTest::newRow("red cars") << "red cars" << QStringList{"red", "car"} << QList<int>{1, 3, 5, 6};
        QTest::newRow("car red") << "car red" << QStringList{"car", "red"} << QList<int>{1, 3, 5, 6};
        QTest::newRow("RED-cars!") << "RED-cars!" << QStringList{"red", "car"} << QList<int>{1, 3, 5, 6};
        QTest::newRow("repeats") << "cars cars car" << QStringList{"car"} << QList<int>{1, 3, 4, 5, 6, 9};
        QTest::newRow("carp") << "carp" << QStringList{"carp"} << QList<int>{3};
        QTest::newRow("jp") << "jp" << QStringList{"jp"} << QList<int>{1, 2, 4, 5, 6, 7, 8, 9};
        // A query left without words finds nothing rather than everything.
        QTest::newRow("the") << "the" << QStringList{} << QList<int>{};
        QTest::newRow("the red") << "the red" << QStringList{"red"} << QList<int>{1, 2, 3, 5, 6};
        QTest::newRow("pics beach") << "pics beach" << QStringList{"pic", "beach"} << QList<int>{8};
        QTest::newRow("vehicles red") << "vehicles red" << QStringList{"vehicle", "red"} << QList<int>{1, 2, 3};
        QTest::newRow("01") << "01" << QStringList{"01"} << QList<int>{1, 5};
        QTest::newRow("1") << "1" << QStringList{} << QList<int>{};
        QTest::newRow("old car") << "old car" << QStringList{"old", "car"} << QList<int>{9};
        QTest::newRow("above the grandparent") << "red cars old" << QStringList{"red", "car", "old"} << QList<int>{};
        QTest::newRow("glass") << "glass" << QStringList{"glas"} << QList<int>{};
        QTest::newRow("empty") << "" << QStringList{} << QList<int>{};
        QTest::newRow("no letters") << "-- !!" << QStringList{} << QList<int>{};
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(QStringList, tokens);
        QFETCH(QList<int>, hits);
        SearchEngine engine;
        engine.build_from_paths(kPaths);
        QCOMPARE(_query_tokens(query, engine.options()), tokens);
        QCOMPARE(engine.search(query), by_number(hits));
        // The slow reference rule gives the same answer entry by entry.
        QStringList reference;
        // An empty query skips the loop, as the engine gives no hits for it; match_and is thus not
        // asked about an empty word list.
        for (int i = 0; i < engine.size() && !tokens.isEmpty(); ++i)
            if (imagemgr::search::detail::match_and(tokens, engine.words_of(i))) reference.append(kPaths.at(i));
        QCOMPARE(reference, by_number(hits));
    }

    // A limit keeps the first hits in index order, and one above the five hits there are changes
    // nothing.
    void limits_data() {
        QTest::addColumn<int>("limit");  // -1: none
        QTest::addColumn<QList<int>>("hits");
        QTest::newRow("none") << -1 << QList<int>{1, 2, 3, 5, 6};
        QTest::newRow("1") << 1 << QList<int>{1};
        QTest::newRow("2") << 2 << QList<int>{1, 2};
        QTest::newRow("5, exactly all") << 5 << QList<int>{1, 2, 3, 5, 6};
        QTest::newRow("500") << 500 << QList<int>{1, 2, 3, 5, 6};
    }
    void limits() {
        QFETCH(int, limit);
        QFETCH(QList<int>, hits);
        SearchEngine engine;
        engine.build_from_paths(kPaths);
        // No limit is an empty optional, so the -1 of the table has to be turned into one and not
        // passed on as a number.
        const auto l = limit < 0 ? std::nullopt : std::optional<int>(limit);
        QCOMPARE(engine.search("red", l), by_number(hits));
    }

    // The names are stored as glasse and glas. The query glass becomes glas and starts both;
    // glasses becomes glasse, which is longer than glas and so finds only the first file.
    void prefix_only_one_way() {
        SearchEngine engine;
        engine.build_from_paths({"/x/y/glasses.jpg", "/x/y/glass.jpg"});
        QCOMPARE(engine.search("glass"), QStringList({"/x/y/glasses.jpg", "/x/y/glass.jpg"}));
        QCOMPARE(engine.search("glasses"), QStringList({"/x/y/glasses.jpg"}));
    }

    // Adding does not look for duplicates, so a path added twice is found twice. Building from a
    // list starts over instead of appending, and a cleared engine can still be searched.
    void repeats_and_rebuilds() {
        SearchEngine engine;
        engine.add_path("/a/b/red.jpg");
        engine.add_path("/a/b/red.jpg");
        QCOMPARE(engine.search("red"), QStringList({"/a/b/red.jpg", "/a/b/red.jpg"}));
        engine.build_from_paths({"/a/b/blue.jpg"});
        QCOMPARE(engine.search("red"), QStringList());
        QCOMPARE(engine.search("blue"), QStringList({"/a/b/blue.jpg"}));
        engine.clear();
        QCOMPARE(engine.search("blue"), QStringList());
        QCOMPARE(engine.size(), 0);
    }

    void words_of_names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("words");
        // The é is no word character here: it ends caf and adds nothing itself.
        QTest::newRow("accent splits") << "/café.jpg" << QStringList{"caf", "jpg"};
        QTest::newRow("relative, no folder") << "x_photo.jpg" << QStringList{"photo", "jpg"};
        QTest::newRow("relative folder") << "Trips/x_photo.jpg" << QStringList{"photo", "jpg", "trip"};
        // Stop words and single letters are all this path has, so an entry may hold no words at
        // all.
        QTest::newRow("all dropped") << "/the/a/of.x" << QStringList{};
        QTest::newRow("folders change between files") << "/pp/qq/r.jpg" << QStringList{"jpg", "qq", "pp"};
    }
    void folder_runs_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("hits");
        QTest::newRow("folder word") << "beach" << QStringList{"/Holiday/Beach/one.jpg", "/Holiday/Beach/two.jpg",
                                                                "/Holiday/Beach/four.jpg"};
        QTest::newRow("folder and name") << "desk three" << QStringList{"/Work/Desk/three.jpg"};
        QTest::newRow("name in another folder") << "beach three" << QStringList{};
        // The file four.jpg is indexed right after three.jpg, so holiday can match it only if the
        // folder words were switched back.
        QTest::newRow("folder back again") << "holiday four" << QStringList{"/Holiday/Beach/four.jpg"};
        QTest::newRow("name only") << "two" << QStringList{"/Holiday/Beach/two.jpg"};
    }
    // Files of one folder share its words; a folder met again later is still right.
    void folder_runs() {
        QFETCH(QString, query);
        QFETCH(QStringList, hits);
        SearchEngine engine;
        engine.build_from_paths({"/Holiday/Beach/one.jpg", "/Holiday/Beach/two.jpg", "/Work/Desk/three.jpg",
                                 "/Holiday/Beach/four.jpg"});
        QCOMPARE(engine.search(query), hits);
        QCOMPARE(engine.words_of(3), QStringList({"four", "jpg", "beach", "holiday"}));
    }

    void long_words() {
        // Words of any length are kept whole and matched at their start.
        const QString long_word = QString(300, 'k') + "x";
        SearchEngine engine;
        engine.build_from_paths({"/a/" + long_word + "_two.jpg", "/a/short.jpg"});
        QCOMPARE(engine.words_of(0), QStringList({long_word, "two", "jpg"}));
        // The 299 letters start the stored word of 301 characters, and two matches the second
        // word.
        QCOMPARE(engine.search(QString(299, 'k') + " two"), QStringList({"/a/" + long_word + "_two.jpg"}));
        // One character more than the stored word has, so it cannot be its start. If words were
        // cut to a fixed length on both sides, this could match.
        QCOMPARE(engine.search(long_word + "x"), QStringList());
        QCOMPARE(engine.search("short"), QStringList({"/a/short.jpg"}));
    }

    void words_of_names() {
        QFETCH(QString, path);
        QFETCH(QStringList, words);
        SearchEngine engine;
        // A first entry in another folder: the next one must not reuse its folder words.
        engine.add_path("/Holiday/Beach/one.jpg");
        engine.add_path(path);
        QCOMPARE(engine.words_of(1), words);
    }
};

MOREL_TEST_MAIN(TestSearchEngine)
#include "test_engine.moc"
