/*
 * Saves, loads and compares the image manager's state file, then checks the path and file-kind
 * helpers that go with it. The disk tests share one JSON file below XDG_STATE_HOME: they either
 * save a state and look at the bytes, or put bytes there and look at what load makes of them. Each
 * test expects to start without that file, so it is deleted before every test and every data row.
 * The helper tests at the end compare returned values alone and touch no state file.
 */
#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/state.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

using imagemgr::ImageManagerState;

// Qt Test runs the private slots; one ending in _data is not a test itself but supplies the rows
// for the slot of the same name. The static helpers stay outside the slots so that they are not
// run as tests.
class TestImageManagerState : public QObject {
    Q_OBJECT

    static QString state_file() {
        // Spelled out here instead of asking _app_state_path, so that the comparison with that
        // function has an independent value.
        return qEnvironmentVariable("XDG_STATE_HOME") + "/morelimagetool/image_manager_state.json";
    }
    static QString home() { return testenv::sandbox_root() + "/home"; }

private Q_SLOTS:
    // Runs before each data row too. It removes a file only, so a test that puts a folder at this
    // path has to take it away itself.
    void init() { QFile::remove(state_file()); }

    void file_lies_in_the_state_folder() {
        // With the folder gone beforehand, its presence after load shows that load creates it,
        // though not the file.
        QDir(QFileInfo(state_file()).absolutePath()).removeRecursively();
        ImageManagerState::load();
        QVERIFY(QFileInfo(state_file()).absoluteDir().exists());
        QVERIFY(!QFileInfo::exists(state_file()));
        QCOMPARE(imagemgr::_app_state_path(), state_file());
        ImageManagerState{"/r", {}}.save();
        QVERIFY(QFileInfo::exists(state_file()));
    }

    void default_root_is_pictures_when_present() {
        // rmdir succeeds only on an empty folder, and its result is ignored because Pictures may
        // not exist. The checked mkdir below fails if the folder is still there.
        QDir(home()).rmdir("Pictures");
        QCOMPARE(imagemgr::_default_library_root(), home());
        QVERIFY(QDir(home()).mkdir("Pictures"));
        QCOMPARE(imagemgr::_default_library_root(), home() + "/Pictures");
        QCOMPARE(ImageManagerState::load().library_root, home() + "/Pictures");
        QDir(home()).rmdir("Pictures");
    }

    void exact_bytes_and_round_trip_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QByteArray>("bytes");
        // The accented letter must reach the disk as six ASCII characters, a backslash and u00e9;
        // backslashes and quotes are escaped as well. The bytes also fix the key order, the
        // two-space indent and the lack of a final newline.
        QTest::newRow("escapes") << QString::fromUtf8("/tmp/Ph\u00e9to\\s \"q\"") << QStringList{"/a", "/B/\u00e9"}
                                 << QByteArray("{\n  \"library_root\": \"/tmp/Ph\\u00e9to\\\\s \\\"q\\\"\",\n"
                                               "  \"noscan_paths\": [\n    \"/a\",\n    \"/B/\\u00e9\"\n  ]\n}");
        QTest::newRow("empty list") << "/x" << QStringList{}
                                    << QByteArray("{\n  \"library_root\": \"/x\",\n  \"noscan_paths\": []\n}");
        // Characters above U+FFFF are written as a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper ten bits give d83d and lower ten de00.
        QTest::newRow("beyond BMP") << QString::fromUtf8("/\xF0\x9F\x98\x80") << QStringList{}
                                    << QByteArray("{\n  \"library_root\": \"/\\ud83d\\ude00\",\n  \"noscan_paths\": []\n}");
    }
    void exact_bytes_and_round_trip() {
        QFETCH(QString, root);
        QFETCH(QStringList, list);
        QFETCH(QByteArray, bytes);
        ImageManagerState state{root, list};
        // Set to true to show that the flag lives in memory only: the expected bytes lack it, and
        // load returns it as false.
        state.defaults_seeded = true;
        state.save();
        QCOMPARE(testenv::read_file(state_file()), bytes);
        const ImageManagerState back = ImageManagerState::load();
        QCOMPARE(back.library_root, root);
        QCOMPARE(back.noscan_paths, list);
        QVERIFY(!back.defaults_seeded);
    }

    void fallbacks_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("root");  // "default" for the default root
        QTest::addColumn<QStringList>("list");
        const QStringList kept{"/n1", "/n2"};
        QTest::newRow("empty file") << QByteArray() << "default" << QStringList{};
        QTest::newRow("array") << QByteArray("[]") << "default" << QStringList{};
        // A document that does not parse is dropped whole: /r is readable before the cut, yet root
        // and list both fall back.
        QTest::newRow("syntax error") << QByteArray("{\"library_root\": \"/r\", \"noscan_paths\": [\"/n1\"") << "default"
                                      << QStringList{};
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"library_root\": \"/r\"}") << "default"
                                         << QStringList{};
        QTest::newRow("invalid utf-8") << QByteArray("{\"library_root\": \"/r\xff\"}") << "default" << QStringList{};
        // In a document that parses, the two members fall back separately: an unusable root gives
        // the default, while the list survives.
        QTest::newRow("empty root keeps list") << QByteArray(R"({"library_root": "", "noscan_paths": ["/n1", "/n2"]})")
                                               << "default" << kept;
        QTest::newRow("null root keeps list") << QByteArray(R"({"library_root": null, "noscan_paths": ["/n1", "/n2"]})")
                                              << "default" << kept;
        QTest::newRow("false root") << QByteArray(R"({"library_root": false})") << "default" << QStringList{};
        QTest::newRow("missing root") << QByteArray(R"({"noscan_paths": ["/n1", "/n2"]})") << "default" << kept;
        // A list of the wrong type becomes empty; the text is not taken as a single entry, and the
        // root stays.
        QTest::newRow("list is text") << QByteArray(R"({"library_root": "/r", "noscan_paths": "/n1"})") << "/r"
                                      << QStringList{};
        QTest::newRow("list is number") << QByteArray(R"({"library_root": "/r", "noscan_paths": 3})") << "/r"
                                        << QStringList{};
        QTest::newRow("list is object") << QByteArray(R"({"library_root": "/r", "noscan_paths": {"a": 1}})") << "/r"
                                        << QStringList{};
        QTest::newRow("list is null") << QByteArray(R"({"library_root": "/r", "noscan_paths": null})") << "/r"
                                      << QStringList{};
        // Only the number 5 is dropped from the list; its neighbours keep their order.
        QTest::newRow("other members ignored")
            << QByteArray(R"({"x": 1, "library_root": "/gone/root", "noscan_paths": ["/n1", 5, "/n2"]})")
            << "/gone/root" << kept;
    }
    void fallbacks() {
        QFETCH(QByteArray, content);
        QFETCH(QString, root);
        QFETCH(QStringList, list);
        testenv::write_file(state_file(), content);
        const ImageManagerState state = ImageManagerState::load();
        // The marker is resolved here, at run time, since the default root depends on whether
        // Pictures exists.
        QCOMPARE(state.library_root, root == "default" ? imagemgr::_default_library_root() : root);
        QCOMPARE(state.noscan_paths, list);
        QCOMPARE(testenv::read_file(state_file()), content);  // load writes nothing
    }

    void missing_file_gives_defaults_and_writes_nothing() {
        const ImageManagerState state = ImageManagerState::load();
        QCOMPARE(state.library_root, imagemgr::_default_library_root());
        QVERIFY(state.noscan_paths.isEmpty());
        QVERIFY(!QFileInfo::exists(state_file()));
    }

    void save_failure_names_the_file() {
        QDir().mkpath(state_file());  // a folder where the file belongs
        bool threw = false;
        try {
            ImageManagerState{"/r", {}}.save();
        } catch (const std::runtime_error& e) {
            threw = QString::fromUtf8(e.what()).contains("image_manager_state.json");
        }
        QVERIFY(threw);
        // Left in place, the folder would block every later save, as init cannot remove it.
        QDir().rmdir(state_file());
    }

    void platform_form_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("trailing") << "/Photos/Old/" << "/Photos/Old";
        QTest::newRow("repeated and dot") << "/Photos//./Old" << "/Photos/Old";
        // The form is textual: dropping "Photos/.." could name another folder if Photos were a
        // symbolic link.
        QTest::newRow("dotdot kept") << "/Photos/../Old" << "/Photos/../Old";
        QTest::newRow("case kept") << "/photos/OLD" << "/photos/OLD";
        QTest::newRow("relative") << "./a/b/" << "a/b";
        QTest::newRow("root") << "///" << "/";
        // Exactly two leading slashes are kept, whereas the three in the row above collapse to
        // one.
        QTest::newRow("two leading slashes") << "//srv/x" << "//srv/x";
        QTest::newRow("empty") << "" << ".";
    }
    void platform_form() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(imagemgr::platform_form(in), out);
    }

    void noscan_set_collapses_same_platform_form() {
        // The first two entries both become /Photos/Old; the third differs in case and stays
        // separate, leaving two.
        const ImageManagerState state{"/r", {"/Photos/Old/", "/Photos//Old", "/photos/old"}};
        QCOMPARE(state.noscan_set(), QSet<QString>({"/Photos/Old", "/photos/old"}));
    }

    void norm_path_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Relative and empty input resolve against the working directory, so it must not change
        // between building the rows and running them.
        const QString cwd = QDir::currentPath();
        QTest::newRow("trailing") << "/Photos/Old/" << "/Photos/Old";
        QTest::newRow("dot") << "/Photos/./Old" << "/Photos/Old";
        QTest::newRow("dotdot resolved") << "/Photos/x/../Old" << "/Photos/Old";
        QTest::newRow("above root") << "/../Old" << "/Old";
        QTest::newRow("case kept on Linux") << "/PHOTOS/old" << "/PHOTOS/old";
        QTest::newRow("relative") << "Old" << cwd + "/Old";
        QTest::newRow("empty") << "" << cwd;
    }
    void norm_path() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(imagemgr::_norm_path(in), out);
    }

    void media_kinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("video");
        QTest::newRow("M4V") << "clip.M4V" << false << true;
        QTest::newRow("TIFF") << "scan.TIFF" << true << false;
        QTest::newRow("heic") << "photo.heic" << true << false;
        QTest::newRow("mkv") << "movie.mkv" << false << false;
        QTest::newRow("cr2") << "raw.cr2" << false << false;
        // A leading dot starts a hidden name, not an extension, so this is no image.
        QTest::newRow("no extension") << ".jpg" << false << false;
        QTest::newRow("dotted folder") << "/a.jpg/notes" << false << false;
    }
    void media_kinds() {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QFETCH(bool, video);
        QCOMPARE(imagemgr::is_image_file(name), image);
        QCOMPARE(imagemgr::is_video_file(name), video);
        QCOMPARE(imagemgr::is_media_file(name), image || video);
        // Pins the number of extensions, so adding or removing one means updating this test.
        QCOMPARE(imagemgr::MEDIA_EXTS().size(), 15);
    }
};

MOREL_TEST_MAIN(TestImageManagerState)
#include "test_state.moc"
