/*
 * Builds the help page about the logs folder as one HTML string. The text goes into `c` in reading
 * order, with the bullet lists and the closing tip made by the shared help helpers. The style
 * sheet and the body tags are put around it at the end.
 */
#include "app/ui/help/page_form.h"
#include "app/imagemgr/help/help_pages.h"
#include "app/ui/styles/file_styles.h"

namespace imagemgr_help {

QString get_open_logs_text() {
    QString c = QStringLiteral(
        "<h1>Open Logs Folder</h1>\n"
        "<p>The logs folder holds diagnostic files written by Morel Image Tool. <b>Help &rarr; Open Logs Folder</b> "
        "opens it in the file manager.</p>\n<h2>What the Logs Contain</h2>\n");
    c += help::list({QStringLiteral("Run logs of the main pipeline (rename, resize, crop)."),
                     QStringLiteral("Records of failed operations."),
                     QStringLiteral("Timing and progress of each job."), QStringLiteral("Crash reports.")});
    c += QStringLiteral("<h2>When to Use Logs</h2>\n");
    c += help::list({QStringLiteral("Images are missing from output folders after processing: the log tells which "
                                    "files failed and why."),
                     QStringLiteral("The program is slow or has crashed."),
                     QStringLiteral("You are sending a problem report to support: attach the log.")});
    c += help::tip(QStringLiteral("Log files are plain text and open in any text editor. Each run creates a new log "
                                  "file with a timestamp in its name."));
    // The style sheet stands before the body, and `c` carries no body tags of its own, so a new
    // section belongs in `c` above this line.
    return file_styles::help_css() + QStringLiteral("<body>\n") + c + QStringLiteral("</body>\n");
}

}  // namespace imagemgr_help
