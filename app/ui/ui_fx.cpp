#include "app/ui/ui_fx.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>

#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace ui_fx {

namespace {
// Kept on the button while a cue is pending: the sheet to come back to and
// the number of restores still to run.
constexpr char kRestoreProp[] = "_morel_flash_restore";
constexpr char kPendingProp[] = "_morel_flash_pending";
}  // namespace

void flash_button(QPushButton* btn, int ms) {
    if (!btn) return;
    const int pending = btn->property(kPendingProp).toInt();
    if (pending == 0) btn->setProperty(kRestoreProp, btn->styleSheet());
    const QString restore = btn->property(kRestoreProp).toString();
    btn->setProperty(kPendingProp, pending + 1);
    btn->setStyleSheet(restore + QStringLiteral("\nQPushButton{background-color:#cfe8ff; color:#0d2a4a; border:1px solid #7aa7d9;}"));
    // The button is the timer's context: a destroyed button drops the restore.
    QTimer::singleShot(ms, btn, [btn] {
        const int left = btn->property(kPendingProp).toInt() - 1;
        btn->setStyleSheet(btn->property(kRestoreProp).toString());
        if (left <= 0) {
            btn->setProperty(kPendingProp, QVariant());
            btn->setProperty(kRestoreProp, QVariant());
        } else {
            btn->setProperty(kPendingProp, left);
        }
    });
}

void run_context_menu(QMenu* menu, const QPoint& global_pos) {
    const QPointer<QMenu> watched(menu);
    if (!watched) return;
    watched->exec(global_pos);
    if (watched) watched->deleteLater();
}

void make_menu_tile_current(QListWidget* list, QListWidgetItem* item) {
    if (!item->isSelected()) {
        list->setCurrentItem(item);
        return;
    }
    list->selectionModel()->setCurrentIndex(list->model()->index(list->row(item), 0), QItemSelectionModel::NoUpdate);
}

QAction* add_menu_entry(QMenu* menu, const QString& text) {
    return menu->addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

}  // namespace ui_fx
