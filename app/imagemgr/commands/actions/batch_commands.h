#pragma once
// The four batch image commands of the image manager window: take the
// selection, ask for the options, run the file operation in the background,
// bring the views up to date and report the counts on the status line.
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/platform/error.h"
#include "app/ui/ui_seam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace imagemgr::actions {

class CommandHost;

// One batch command once its dialog has given the options: the status
// line's working text, the completion text's lead, and the operation bound
// to the selection and the options (run on a worker; it may throw, and what
// it throws comes back as a failure value).
struct BatchPlan {
    QString working;  // "Resizing 3 image(s)…"
    QString lead;     // "Resize complete. OK: "
    std::function<ops::BatchOutcome(const ops::BatchControl&)> operation;
};

// The views a batch brings up to date, in this order; an error in one step
// ends that step only.
struct BatchRefresh {
    // The folder view when its page is shown with a folder open, else the
    // feed's rebuild is staged.
    bool folder_or_feed = false;
    // After the folder view's refresh: the folder tree from the library root.
    bool reroot_tree = false;
    // The viewer's image, when the viewer page is shown.
    bool viewer_page = false;
    // The viewer's image, when it is one of the selection.
    bool viewer_image = false;
};

// One row of the batch commands' table.
struct BatchCommandKind {
    QString command;       // the guard's name, "Resize Selected"
    QString no_selection;  // "No images selected to resize."
    // Runs the option dialog over the selection; none when it was cancelled
    // or gave no options (the command then ends without a word).
    std::function<std::optional<BatchPlan>(CommandHost&, const QStringList& selection)> ask;
    // The completion text names the first error and the output folders.
    bool names_errors_and_folders = false;
    QString backup_note;  // " | Output: in-place (backup: .morel_originals/)"
    BatchRefresh refresh;
    QString failure_title;  // "Some images could not be resized"
};

enum class BatchCommand { Resize, Compress, ResizeCompress, Convert };
// The table's row of `command`.
const BatchCommandKind& batch_command_kind(BatchCommand command);

// The one flow of every batch command, under the command guard: the
// selection (or the no-selection text), the options, the working text, the
// operation through the window's batch runner, then on the interface thread
// the refresh, the completion text and the box naming failures or renamed
// outputs. An operation that fails as a whole is reported as the guard
// reports an error: on standard error and in a critical box.
void run_batch_command(CommandHost& host, const BatchCommandKind& kind);

// The window's four batch commands, each a row of the table.
class BatchCommands {
public:
    explicit BatchCommands(CommandHost& host) : _host(host) {}

    void resize_selected();
    void compress_selected();
    void resize_compress_selected();
    void convert_selected();

private:
    CommandHost& _host;
};

// The pieces of a completion text.
struct BatchReport {
    QString lead;  // "Resize complete. OK: "
    int ok = 0;
    int fail = 0;
    int cancelled = 0;
    QList<platform::Error> errors;  // compress and convert
    QStringList output_folders;     // compress and convert
    QString backup_note;            // resize and resize and compress
    int renamed = 0;                // convert: outputs given a numbered name
};
// lead + ok, then " | Failed: ", " | Cancelled: ", " | Error: ", " | Output: ",
// " | Renamed: " and the backup note, each only where it applies.
QString completion_text(const BatchReport& report);

// The failures of a batch that names them in a box rather than on the status
// line: a warning with the count, the first failure and, behind "Show
// Details...", the first kFailuresListed of them (file and cause each).
// `failed` is the batch's fail count; the files in it without an entry of
// their own are summed up in one line.
inline constexpr qsizetype kFailuresListed = 50;
ui_seam::CustomBox failure_box(const QString& title, int failed, const QList<platform::Error>& errors);

// One line per output that a name clash gave a numbered name: the source's
// path, an arrow and the output's name, in list order.
QStringList renamed_lines(const QList<std::pair<QString, QString>>& renamed);
// The box that says so after a batch without failures: the count, then the
// lines (a long list goes on behind "Show Details...").
ui_seam::CustomBox renamed_box(const QList<std::pair<QString, QString>>& renamed);

}  // namespace imagemgr::actions
