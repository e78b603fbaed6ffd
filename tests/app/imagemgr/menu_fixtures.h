#pragma once
// A view's context menu as a right click opens it: the view's
// customContextMenuRequested at `pos` (viewport coordinates). While the menu
// runs, `act` gets it (to read its entries); when `act` names an entry, the
// menu closes and that entry is triggered, as a click on it would. The menu
// never waits for a user.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTimer>

#include <functional>

namespace menu_fixtures {

// True when a menu showed.
inline bool with_context_menu(QAbstractItemView* view, const QPoint& pos,
                              const std::function<QAction*(QMenu*)>& act = {}) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        shown = true;
        QAction* chosen = act ? act(menu) : nullptr;
        menu->close();
        if (chosen) chosen->trigger();
    });
    poll.start();
    Q_EMIT view->customContextMenuRequested(pos);
    poll.stop();
    return shown;
}

// The menu's entry showing `text`; null when it has none.
inline QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace menu_fixtures
