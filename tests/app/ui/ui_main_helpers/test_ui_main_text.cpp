/*
 * Pins the launcher's visible wording: text constants are compared with literals written out here,
 * so an edited or mistyped label shows up as a failed row. The window title has its own test
 * because it must also agree with the application name and version, and the root folder label has
 * one because it is joined from two constants. Changing a text on purpose means changing it here
 * too.
 */
#include "app/ui/ui_main_helpers/ui_main_text.h"
#include "app/core/version.h"
#include "support/test_env.h"

using namespace ui_main_text;

class TestUiMainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_title() {
        // The literal pins the finished title, version included, while the next check builds the
        // same title from the version constants. A version bump therefore has to update this
        // literal; the second check follows by itself.
        QCOMPARE(WINDOW_TITLE, QStringLiteral("Morel Image Tool \u2014 Version 1.0.1"));
        QCOMPARE(WINDOW_TITLE, QString::fromUtf8(version::APP_NAME) + QStringLiteral(" \u2014 Version ") +
                                   QString::fromUtf8(version::APP_VERSION));
    }

    void project_root_label_at_start() {
        // The two constants are joined with one space here, so a trailing space in the first or a
        // leading one in the second would break the comparison.
        QCOMPARE(LABEL_PROJECT_ROOT + QLatin1Char(' ') + TEXT_PROJECT_ROOT_NOT_SELECTED,
                 QStringLiteral("Project Root: (not selected)"));
    }

    void constants_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The row name repeats the constant's name, so a failure tells which constant to look at.
        // QTest stores the plain literal on the right as a QString, which is what the expected
        // column asks for.
        QTest::newRow("SECTION_PROJECT_SETUP") << SECTION_PROJECT_SETUP << "Project Setup";
        QTest::newRow("SECTION_ADD_IMAGES") << SECTION_ADD_IMAGES << "Add Images";
        QTest::newRow("SECTION_PROJECT_FOLDERS") << SECTION_PROJECT_FOLDERS << "Project Folders";
        QTest::newRow("SECTION_PROCESSING_OPTIONS") << SECTION_PROCESSING_OPTIONS << "Processing Options";
        QTest::newRow("SECTION_RUN_CONTROLS") << SECTION_RUN_CONTROLS << "Run Controls";
        QTest::newRow("SECTION_BACKGROUND_TOOLS") << SECTION_BACKGROUND_TOOLS << "Background Tools";
        QTest::newRow("SECTION_ADVANCED_TOOLS") << SECTION_ADVANCED_TOOLS << "Advanced Tools";
        QTest::newRow("SECTION_STATUS_ERRORS") << SECTION_STATUS_ERRORS << "Status / Error Queue";
        QTest::newRow("LABEL_CROP_SETTINGS") << LABEL_CROP_SETTINGS << "Crop Settings:";
        QTest::newRow("LABEL_OUTPUT_SIZE") << LABEL_OUTPUT_SIZE << "Output Size:";
        QTest::newRow("LABEL_CROP_PAD") << LABEL_CROP_PAD << "Crop Pad:";
        QTest::newRow("LABEL_BG_SOURCE") << LABEL_BG_SOURCE << "BG Source:";
        QTest::newRow("TEXT_ADD_IMAGES_HELP") << TEXT_ADD_IMAGES_HELP << "Drag & drop images or folders here";
        QTest::newRow("TEXT_ADD_IMAGES_OR") << TEXT_ADD_IMAGES_OR << "or";
        QTest::newRow("TEXT_ADD_IMAGES_NOTE") << TEXT_ADD_IMAGES_NOTE << "All files are copied into ProjectRoot/input/";
        QTest::newRow("BTN_SELECT_ROOT_FOLDER") << BTN_SELECT_ROOT_FOLDER << "Select Root Folder";
        // Three full stops, not the ellipsis character.
        QTest::newRow("BTN_SELECT_FILES") << BTN_SELECT_FILES << "Select Files...";
        QTest::newRow("BTN_SELECT_FOLDER") << BTN_SELECT_FOLDER << "Select Folder...";
        QTest::newRow("BTN_OPEN_INPUT") << BTN_OPEN_INPUT << "Open Input";
        QTest::newRow("BTN_OPEN_RENAMED_RESIZED") << BTN_OPEN_RENAMED_RESIZED << "Open Renamed + Resized";
        QTest::newRow("BTN_OPEN_RESIZED") << BTN_OPEN_RESIZED << "Open Resized";
        QTest::newRow("BTN_OPEN_RENAMED_ONLY") << BTN_OPEN_RENAMED_ONLY << "Open Renamed Only";
        QTest::newRow("BTN_OPEN_LOGS") << BTN_OPEN_LOGS << "Open Logs";
        QTest::newRow("BTN_VIEW_LAST_LOG") << BTN_VIEW_LAST_LOG << "View Last Log";
        QTest::newRow("BTN_CLEAR_LOGS") << BTN_CLEAR_LOGS << "Clear Logs";
        QTest::newRow("CHK_RENAME_ONLY") << CHK_RENAME_ONLY << "Rename Only";
        QTest::newRow("CHK_RESIZE_ONLY") << CHK_RESIZE_ONLY << "Resize Only";
        QTest::newRow("CHK_RENAME_RESIZE") << CHK_RENAME_RESIZE << "Rename + Resize";
        QTest::newRow("CHK_CROP") << CHK_CROP << "Crop";
        QTest::newRow("CHK_SKIP_EXISTING") << CHK_SKIP_EXISTING << "Skip existing outputs (resume)";
        QTest::newRow("BTN_RUN_FULL_PIPELINE") << BTN_RUN_FULL_PIPELINE << "Run Full Pipeline";
        QTest::newRow("BTN_RUN_SELECTED_STEPS") << BTN_RUN_SELECTED_STEPS << "Run Selected Steps";
        QTest::newRow("BTN_STOP") << BTN_STOP << "Stop";
        QTest::newRow("BTN_RESUME_PREVIOUS_RUN") << BTN_RESUME_PREVIOUS_RUN << "Resume Previous Run";
        QTest::newRow("BTN_REMOVE_BG") << BTN_REMOVE_BG << "Remove BG";
        QTest::newRow("BTN_CROP2") << BTN_CROP2 << "Crop2";
        QTest::newRow("STATUS_READY") << STATUS_READY << "Ready.";
    }
    // Runs once for each row above; a new constant needs a row there and no change here.
    void constants() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(value, expected);
    }
};

MOREL_TEST_MAIN(TestUiMainText)
#include "test_ui_main_text.moc"
