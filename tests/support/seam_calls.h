#pragma once
// Reading the recording seam's calls without trusting that they were made:
// a dialog that never opened fails its own test case, not the executable.
#include "app/ui/ui_seam.h"

#include <QString>
#include <QStringList>
#include <QTest>

namespace testenv {

// The last call of `kind` on `seam`. When there is none the running test case
// fails here (naming the kind), and a call with empty texts stands in so that
// the case goes on to its next check instead of reading through a null pointer.
inline const ui_seam::RecordingUiSeam::Call& last_call(const ui_seam::RecordingUiSeam& seam, const QString& kind,
                                                         const char* file, int line) {
    if (const ui_seam::RecordingUiSeam::Call* call = seam.last(kind)) return *call;
    QTest::qFail(qPrintable(QStringLiteral("no \"%1\" call was recorded").arg(kind)), file, line);
    static const ui_seam::RecordingUiSeam::Call none{QString(), QStringList(8, QString())};
    return none;
}

}  // namespace testenv

// SEAM_LAST(seam, "message").args: the last "message" call, checked.
#define SEAM_LAST(seam, kind) (::testenv::last_call((seam), QStringLiteral(kind), __FILE__, __LINE__))
