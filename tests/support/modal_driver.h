#pragma once
// Drives the modal dialogs a call puts up, so tests never wait on one.
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QDialog;
class QTextEdit;

namespace testenv {

// One modal dialog as the driver met it.
struct SeenDialog {
    QString title;
    QSize size;
    QString text;    // plain text of its first QTextEdit (or QTextBrowser)
    QString button;  // text of its first push button
    bool open_after_action = false;
    bool earlier_dialogs_alive = false;  // every dialog met before still existed (nesting)
};

// Runs `start` and handles each modal dialog it shows: `act(index, dialog,
// text_view)` runs on dialog `index` outside the finder's own timer slot (so
// a dialog opened by the action is found too); a dialog still open after its
// action is closed with its first push button. More than six dialogs means a
// loop: the seventh is rejected.
QList<SeenDialog> drive_modals(const std::function<void()>& start,
                               const std::function<void(int, QDialog*, QTextEdit*)>& act = {});

}  // namespace testenv
