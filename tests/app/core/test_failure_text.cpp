/*
 * Table tests for two functions that pick readable text out of a program's output: cause_line
 * finds the line that names the cause, and split_trace parts a stack trace from the text around
 * it. A _data slot fills the rows, and the slot it is named after runs once for each. Both
 * functions take plain strings, so no process or file is needed.
 */
#include "app/core/failure_text.h"
#include "support/test_env.h"

class TestFailureText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cause_line_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("one line") << "Missing BAT file: /x/RUN_CROP.sh" << "Missing BAT file: /x/RUN_CROP.sh";
        // The last line with text in it is the answer; the newline at the end does not count as
        // one more line.
        QTest::newRow("progress lines, then the cause")
            << "Mode=rename_resize | Found 4 file(s)\nIMG_0001.jpg -> 101_1.jpg\nIMG_0003.jpg: VipsJpeg: Premature end of input file\n"
            << "IMG_0003.jpg: VipsJpeg: Premature end of input file";
        // The last two lines have the form GLib gives its log messages, so the answer is the line
        // before them.
        QTest::newRow("library warnings after the cause")
            << "Found 2 file(s)\nIMG_0003.jpg: VipsJpeg: Premature end of input file\n"
               "(process:4711): VIPS-WARNING **: 10:01:02.345: error in tile 0 x 72\n"
               "(morelimagetool:12): GLib-GObject-CRITICAL **: 10:01:02.346: g_object_unref: assertion failed"
            << "IMG_0003.jpg: VipsJpeg: Premature end of input file";
        QTest::newRow("crash report: the message, not a frame")
            << "Found 2 file(s)\nStack where it was caught (innermost first):\n  libQt6Core.so.6(+0x21c40)\n"
               "  morelimagetool(main+0x55)\nstd::bad_alloc: std::bad_alloc"
            << "std::bad_alloc: std::bad_alloc";
        // The blanks after "broken" and the carriage returns are cut, and the empty lines at the
        // end are passed over.
        QTest::newRow("windows line ends and trailing blanks") << "a\r\nb: broken  \r\n\r\n" << "b: broken";
        // With no line left to choose, the text itself comes back, not an empty cause.
        QTest::newRow("only warnings: the text as it is")
            << "(process:1): VIPS-WARNING **: x" << "(process:1): VIPS-WARNING **: x";
        QTest::newRow("empty") << "" << "";
        // An opening parenthesis alone does not make a line a warning.
        QTest::newRow("parenthesis that is no warning") << "a\n(see above): failed" << "(see above): failed";
    }
    void cause_line() {
        QFETCH(QString, error);
        QFETCH(QString, cause);
        QCOMPARE(failure_text::cause_line(error), cause);
    }

    void split_trace_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trace");
        QTest::newRow("no trace") << "line 1\nline 2\n" << "line 1\nline 2" << "";
        QTest::newRow("trace before the message")
            << "Stack where it was caught (innermost first):\n  a(+0x1)\n  b(+0x2)\nstd::runtime_error: boom\n"
            << "std::runtime_error: boom" << "Stack where it was caught (innermost first):\n  a(+0x1)\n  b(+0x2)";
        // The trace ends at the first line that is not indented, so "Kind: why" joins "loading" in
        // the message.
        QTest::newRow("output around the trace")
            << "loading\nStack where it was caught (innermost first):\n  a(+0x1)\nKind: why\nafter"
            << "loading\nKind: why\nafter" << "Stack where it was caught (innermost first):\n  a(+0x1)";
        // The message is trimmed as a whole, which takes the two leading spaces, but the line
        // stays: indentation marks a frame only after the trace's heading.
        QTest::newRow("indented output outside a trace stays") << "  indented\nx" << "indented\nx" << "";
    }
    void split_trace() {
        QFETCH(QString, output);
        QFETCH(QString, message);
        QFETCH(QString, trace);
        const failure_text::CrashOutput got = failure_text::split_trace(output);
        QCOMPARE(got.message, message);
        QCOMPARE(got.trace, trace);
    }
};

MOREL_TEST_MAIN(TestFailureText)
#include "test_failure_text.moc"
