#pragma once
// The four batch image commands of the image manager window: take the
// selection, ask for the options, run the file operation in the background,
// bring the views up to date and report the counts on the status line.
#include "app/ui/ui_seam.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ImageManagerWindow;

namespace imagemgr::actions {

void resize_selected(ImageManagerWindow& w);
void compress_selected(ImageManagerWindow& w);
void resize_compress_selected(ImageManagerWindow& w);
void convert_selected(ImageManagerWindow& w);

// The pieces of a completion text.
struct BatchReport {
    QString lead;  // "Resize complete. OK: "
    int ok = 0;
    int fail = 0;
    int cancelled = 0;
    QList<QPair<QString, QString>> errors;  // compress and convert
    QStringList output_folders;             // compress and convert
    QString backup_note;                    // resize and resize and compress
};
// lead + ok, then " | Failed: ", " | Cancelled: ", " | Error: ", " | Output: "
// and the backup note, each only where it applies.
QString completion_text(const BatchReport& report);

// The failures of a batch that names them in a box rather than on the status
// line: a warning with the count, the first failure and, behind "Show
// Details...", the first kFailuresListed of them (file and cause each).
inline constexpr qsizetype kFailuresListed = 50;
platform::CustomBox failure_box(const QString& title, const QList<QPair<QString, QString>>& errors);

}  // namespace imagemgr::actions
