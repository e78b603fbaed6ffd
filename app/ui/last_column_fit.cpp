#include "app/ui/last_column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <QTableView>

#include <algorithm>

namespace last_column_fit {

namespace {

// Refits its table whenever the table's viewport changes size.
class ViewportWatch : public QObject {
public:
    explicit ViewportWatch(QTableView* table) : QObject(table), _table(table) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == _table->viewport()) refit(_table);
        return false;
    }

private:
    QTableView* _table;
};

}  // namespace

void install(QTableView* table) {
    table->viewport()->installEventFilter(new ViewportWatch(table));
    refit(table);
}

void refit(QTableView* table) {
    QHeaderView* header = table->horizontalHeader();
    int last = -1;
    int others = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        if (last >= 0) others += header->sectionSize(last);
        last = logical;
    }
    if (last < 0) return;
    // The view's own measure of the cells (protected in QTableView only).
    const QAbstractItemView* view = table;
    const int need = std::max(header->sectionSizeHint(last), view->sizeHintForColumn(last));
    const bool room = others + need <= table->viewport()->width();
    if (header->stretchLastSection() != room) header->setStretchLastSection(room);
    if (!room && header->sectionSize(last) != need) header->resizeSection(last, need);
}

}  // namespace last_column_fit
