// The Licences table against what the program really links: every library on
// its link line and every shared library the built executable needs must be
// named by one component, so a library added to the build without its
// licence fails here.
#include "app/ui/legals/legals.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

// "libQt6Core.so.6.4.2" -> "Qt6Core", "-lz" -> "z", "ld-linux-x86-64.so.2" -> "ld-linux-x86-64".
QString linker_name(const QString& token) {
    // This form has no folder or suffix to strip, so it returns early.
    if (token.startsWith(QLatin1String("-l"))) return token.mid(2);
    QString name = QFileInfo(token).fileName();
    // Keeps the text before the first ".so", so the version digits go with it: libQt6Core.so.6.4.2
    // gives libQt6Core. A name without ".so" comes back whole, which lets static libraries reach
    // the next step.
    name = name.section(QStringLiteral(".so"), 0, 0);
    if (name.endsWith(QLatin1String(".a"))) name.chop(2);
    if (name.startsWith(QLatin1String("lib"))) name = name.mid(3);
    return name;
}

// The outside libraries of the link line (the program's own static
// libraries, built beside it, left out).
QSet<QString> link_line_libraries(const QString& file) {
    QFile f(file);
    // An unreadable file gives an empty set, which link_line_is_covered takes as a reason to skip
    // and not as a failure.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Accepts -l flags, shared objects with or without version digits, and archives. The end
    // anchors keep out object files such as main.cpp.o.
    static const QRegularExpression library(QStringLiteral(R"(^-l\S+$|\.so(\.\d+)*$|\.a$)"));
    QSet<QString> names;
    for (const QString& token : QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (!library.match(token).hasMatch()) continue;
        // Tested on the stripped name, so both libmorel_x.a and -lmorel_x are left out.
        if (linker_name(token).startsWith(QLatin1String("morel_"))) continue;
        names << linker_name(token);
    }
    return names;
}

// The shared libraries the executable names as needed.
QSet<QString> needed_libraries(const QString& exe, QString* error) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("--wide"), exe});
    // The wait also fails when readelf cannot be started, so a missing tool is reported here too.
    // The exit code comes second because it means something only once the process has finished.
    if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0) {
        *error = QStringLiteral("readelf failed: ") + readelf.errorString() + QString::fromUtf8(readelf.readAllStandardError());
        return {};
    }
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    QSet<QString> names;
    // The capture is the name in brackets: [libz.so.1] gives libz.so.1 and then z. These entries
    // are direct dependencies; what those libraries need in turn is not listed.
    auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
    while (it.hasNext()) names << linker_name(it.next().captured(1));
    return names;
}

// link_names is a list split at spaces, so one component can cover several libraries. The names
// have to be written as linker_name gives them, z and not libz, or the coverage tests will not
// match them.
QSet<QString> table_names() {
    QSet<QString> names;
    for (const legals::Component& c : legals::components())
        for (const QString& n : QString::fromUtf8(c.link_names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) names << n;
    return names;
}

}  // namespace

class TestComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both coverage tests depend on linker_name to bring paths, flags and sonames to one spelling,
    // so it has a table of its own.
    void linker_names_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("name");
        QTest::newRow("versioned path") << "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2" << "Qt6Core";
        QTest::newRow("plain path") << "/usr/lib/x86_64-linux-gnu/libvips-cpp.so" << "vips-cpp";
        QTest::newRow("soname") << "libgcc_s.so.1" << "gcc_s";
        QTest::newRow("loader") << "ld-linux-x86-64.so.2" << "ld-linux-x86-64";
        QTest::newRow("flag") << "-lz" << "z";
        QTest::newRow("static") << "/opt/x/libcgif.a" << "cgif";
    }
    void linker_names() {
        QFETCH(QString, token);
        QFETCH(QString, name);
        QCOMPARE(linker_name(token), name);
    }

    void link_line_is_covered() {
        const QSet<QString> linked = link_line_libraries(QStringLiteral(MOREL_LINK_LINE_FILE));
        if (linked.isEmpty()) QSKIP("no link line of this generator (Makefiles keep it in link.txt)");
        // vips must be among the names. If the pattern stopped matching the file properly, few
        // names would be found and nothing would seem to be missing.
        QVERIFY2(linked.contains(QStringLiteral("vips")), qPrintable(QStringList(linked.values()).join(' ')));
        // What is left is linked but not in the table. The other direction is not checked: a table
        // name that is not linked does not fail here.
        QStringList missing = (linked - table_names()).values();
        // A QSet has no fixed order; sorting keeps the message the same from run to run.
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("linked but not on the Licences page: ") + missing.join(' ')));
    }

    void needed_libraries_are_covered() {
        QString error;
        const QSet<QString> needed = needed_libraries(QStringLiteral(MOREL_EXE_PATH), &error);
        // Comes before the checks on the set, since a failed readelf run also returns an empty
        // set, which has nothing missing.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(needed.contains(QStringLiteral("Qt6Core")), qPrintable(QStringList(needed.values()).join(' ')));
        QStringList missing = (needed - table_names()).values();
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("needed but not on the Licences page: ") + missing.join(' ')));
    }

    // Each linked library is named once, so the page gives it one licence.
    void each_library_named_once() {
        // table_names() would swallow repeats, so the table is walked directly. A name given twice
        // within one component fails as well.
        QSet<QString> seen;
        for (const legals::Component& c : legals::components()) {
            for (const QString& n : QString::fromUtf8(c.link_names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                QVERIFY2(!seen.contains(n), qPrintable(n));
                seen << n;
            }
        }
    }
};

MOREL_TEST_MAIN(TestComponents)
#include "test_components.moc"
