/*
 * Polls for the active modal dialog from a timer, which keeps firing inside the nested event loops
 * that `start` blocks in. Each new dialog is recorded at once, then acted on and closed from a
 * separate single shot, and the records are returned once `start` comes back.
 */
#include "support/modal_driver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace testenv {

QList<SeenDialog> drive_modals(const std::function<void()>& start,
                               const std::function<void(int, QDialog*, QTextEdit*)>& act) {
    QList<SeenDialog> seen;
    QList<QPointer<QDialog>> met;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // The pointer of a destroyed dialog is null, so a new dialog at a reused address still
        // counts as new.
        for (const auto& d : met)
            if (d == dialog) return;
        bool alive = true;
        for (const auto& d : met) alive = alive && !d.isNull();
        met.append(dialog);
        auto* view = dialog->findChild<QTextEdit*>();
        auto* button = dialog->findChild<QPushButton*>();
        SeenDialog s{dialog->windowTitle(), dialog->size(), view ? view->toPlainText() : QString(),
                     button ? button->text() : QString()};
        s.earlier_dialogs_alive = alive;
        const int index = int(met.size()) - 1;
        seen.append(s);
        if (met.size() > 6) {
            dialog->reject();
            return;
        }
        QPointer<QDialog> guard(dialog);
        QPointer<QPushButton> close(button);
        // With the dialog as context, the shot is dropped if the dialog dies first.
        QTimer::singleShot(0, dialog, [&, guard, close, index, view] {
            if (act) act(index, guard, view);
            // The action may have destroyed the dialog.
            if (!guard) return;
            seen[index].open_after_action = guard->isVisible();
            if (guard->isVisible()) {
                if (close)
                    close->click();
                else
                    guard->reject();
            }
        });
    });
    poll.start();
    start();
    return seen;
}

}  // namespace testenv
