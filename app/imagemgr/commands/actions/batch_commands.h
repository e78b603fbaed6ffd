#pragma once
// The four batch image commands of the image manager window: take the
// selection, ask for the options, run the file operation in the background,
// bring the views up to date and report the counts on the status line.
#include "app/platform/error.h"
#include "app/ui/ui_seam.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace imagemgr::actions {

class CommandHost;

// Each command runs under the command guard.
class BatchCommands {
public:
    explicit BatchCommands(CommandHost& host) : _host(host) {}

    void resize_selected();
    void compress_selected();
    void resize_compress_selected();
    void convert_selected();

private:
    void _resize();
    void _compress();
    void _resize_compress();
    void _convert();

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
