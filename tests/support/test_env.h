#pragma once
// Shared test set-up: every test process gets its own per-user folders in a
// temporary folder before anything reads them, and runs headless.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace testenv {

// Points APPDATA, LOCALAPPDATA (where earlier versions kept their files), the
// XDG folders, HOME and TMPDIR at a fresh
// temporary folder, which goes with everything in it when the process ends:
// every temporary folder of the test and of the programs it starts lies
// inside, so nothing is left behind even where a test could not remove its
// own (a child killed mid-run, a name that is not valid UTF-8). Called by
// MOREL_TEST_MAIN before the application object exists.
void isolate_user_folders();

// Removes `path` and everything below it by the names' bytes, so names that
// are not valid UTF-8 (which QDir cannot remove) go too; folders made
// read-only are opened up first; links are removed, never followed. False
// when something stays.
bool remove_tree(const QString& path);

// The temporary folder that stands in for the user's home.
QString sandbox_root();

// Writes `bytes` to `path`, creating parent folders. Fails the test on error.
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// Every entry of `folder` by name, hidden ones and temporaries included.
QStringList entry_names(const QString& folder);

// Captures what is written to standard error (file descriptor 2) while alive.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    // Stops capturing (once) and returns everything written meanwhile.
    QString text();

private:
    void stop();
    int _saved_fd = -1;
    QTemporaryFile* _file = nullptr;
    QString _text;
};

}  // namespace testenv

#define MOREL_TEST_MAIN(TestObject)                    \
    int main(int argc, char** argv) {                  \
        testenv::isolate_user_folders();               \
        QApplication app(argc, argv);                  \
        TestObject tc;                                 \
        QTEST_SET_MAIN_SOURCE_PATH                     \
        return QTest::qExec(&tc, argc, argv);          \
    }
