#include "app/ui/last_column_fit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMetaObject>
#include <QObject>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <vector>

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

const QString kProbeName = QStringLiteral("last_column_fit_probe");

// A hidden header beside the table's own, styled the same, that measures
// labels the table does not show (a label broken onto two lines): the
// style sheet's section font and padding are known only to the style.
QHeaderView* probe_of(QTableView* table) {
    auto* probe = table->findChild<QHeaderView*>(kProbeName, Qt::FindDirectChildrenOnly);
    if (!probe) {
        probe = new QHeaderView(Qt::Horizontal, table);
        probe->setObjectName(kProbeName);
        probe->setModel(new QStandardItemModel(0, 1, probe));
        probe->hide();
    }
    const QHeaderView* header = table->horizontalHeader();
    if (probe->styleSheet() != header->styleSheet()) probe->setStyleSheet(header->styleSheet());
    if (probe->font() != header->font()) probe->setFont(header->font());
    return probe;
}

// The size a section showing `text` asks for.
QSize probe_size(QHeaderView* probe, const QString& text) {
    probe->model()->setHeaderData(0, Qt::Horizontal, text);
    return {probe->sectionSizeHint(0), probe->sizeHint().height()};
}

// `label` broken at the space that makes its wider line narrowest; empty
// when it is one word.
QString two_lines(const QString& label, const QFontMetrics& fm) {
    QString best;
    int best_width = 0;
    for (qsizetype at = label.indexOf(u' '); at > 0; at = label.indexOf(u' ', at + 1)) {
        const QString first = label.left(at).trimmed();
        const QString second = label.mid(at + 1).trimmed();
        if (first.isEmpty() || second.isEmpty()) continue;
        const int width = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (best.isEmpty() || width < best_width) {
            best = first + u'\n' + second;
            best_width = width;
        }
    }
    return best;
}

struct Column {
    int logical = 0;
    int width = 0;    // what it is given
    int wrapped = 0;  // its width with the label on two lines; 0 when that saves nothing
    int height = 0;   // the header's height with the label on two lines
};

}  // namespace

void install(QTableView* table) {
    table->viewport()->installEventFilter(new ViewportWatch(table));
    refit(table);
}

void refit(QTableView* table) {
    QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    // The view's own measure of the cells (protected in QTableView only).
    const QAbstractItemView* view = table;
    std::vector<Column> columns;
    int total = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        const int cells = std::max(0, view->sizeHintForColumn(logical));
        const int label = header->sectionSizeHint(logical);
        columns.push_back({logical, std::max(cells, label), 0, 0});
        total += columns.back().width;
    }
    if (columns.empty()) return;
    const int room = table->viewport()->width();

    int header_height = 0;
    if (total > room && model) {
        QHeaderView* probe = probe_of(table);
        const QFontMetrics fm(header->font());
        std::vector<Column*> candidates;
        for (Column& c : columns) {
            const QString broken =
                two_lines(model->headerData(c.logical, Qt::Horizontal, Qt::DisplayRole).toString(), fm);
            if (broken.isEmpty()) continue;
            const QSize size = probe_size(probe, broken);
            const int cells = std::max(0, view->sizeHintForColumn(c.logical));
            // A little slack: the painter's line break measures glyphs a hair
            // differently from the size hint.
            const int wrapped = std::max(cells, size.width() + 2);
            if (wrapped >= c.width) continue;
            c.wrapped = wrapped;
            c.height = size.height();
            candidates.push_back(&c);
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const Column* a, const Column* b) {
            return a->width - a->wrapped > b->width - b->wrapped;
        });
        for (Column* c : candidates) {
            if (total <= room) break;
            total -= c->width - c->wrapped;
            c->width = c->wrapped;
            header_height = std::max(header_height, c->height);
        }
    }

    // A broken label is laid out by the painter's word wrap; eliding would
    // cut it first.
    const Qt::TextElideMode elide = header_height > 0 ? Qt::ElideNone : Qt::ElideRight;
    if (header->textElideMode() != elide) header->setTextElideMode(elide);
    if (!(header->defaultAlignment() & Qt::TextWordWrap))
        header->setDefaultAlignment(header->defaultAlignment() | Qt::Alignment(Qt::TextWordWrap));
    if (header->minimumHeight() != header_height) {
        header->setMinimumHeight(header_height);
        // The view sizes its header from the header's minimum height only
        // when it lays out its parts again.
        QMetaObject::invokeMethod(table, "updateGeometries");
    }

    const Column& last = columns.back();
    int others = 0;
    for (const Column& c : columns) {
        if (&c == &last) break;
        others += c.width;
        if (header->sectionSize(c.logical) != c.width) header->resizeSection(c.logical, c.width);
    }
    const bool stretch = others + last.width <= room;
    if (header->stretchLastSection() != stretch) header->setStretchLastSection(stretch);
    if (!stretch && header->sectionSize(last.logical) != last.width) header->resizeSection(last.logical, last.width);
}

}  // namespace last_column_fit
