#include "app/ui/last_column_fit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

namespace last_column_fit {

namespace {

const QString kWatchName = QStringLiteral("last_column_fit_watch");
const QString kProbeName = QStringLiteral("last_column_fit_probe");

QString label_of(const QTableView* table, int logical) {
    const QAbstractItemModel* model = table->model();
    return model ? model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

// The last column on show: the one that follows the table's width.
int last_shown(const QHeaderView* header) {
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) return logical;
    }
    return -1;
}

// What install() leaves on its table: refits it when its viewport changes
// size, remembers the widths the user gave columns with the mouse, and
// shows the whole text of a cell shown cut.
class Watch : public QObject {
public:
    Watch(QTableView* table, Elides elides) : QObject(table), _table(table), _elides(std::move(elides)) {
        setObjectName(kWatchName);
        QHeaderView* header = table->horizontalHeader();
        table->viewport()->installEventFilter(this);
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            // Only a drag or a double click on a border is the user's; the
            // last column is never kept, it follows the table.
            if (!_pressed || fitting || logical == last_shown(_table->horizontalHeader())) return;
            user_widths.insert(label_of(_table, logical), size);
            _sized = true;
        });
    }

    bool elides(int logical) const { return _elides && _elides(logical); }

    QHash<QString, int> user_widths;
    // What the last column's cells may give up without being cut.
    int blank_in_last = 0;
    bool fitting = false;
    // The viewport changed size while fitting (a scroll bar came or went).
    bool again = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _table->viewport()) {
            if (event->type() == QEvent::Resize) refit(_table);
            if (event->type() == QEvent::ToolTip) return show_cut_text(static_cast<QHelpEvent*>(event));
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            _pressed = true;
            break;
        case QEvent::MouseButtonRelease:
            _pressed = false;
            // The others make room for (or take up) what the user changed.
            if (std::exchange(_sized, false)) QMetaObject::invokeMethod(this, [this] { refit(_table); },
                                                                        Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A cell narrower than its text shows it elided; its tooltip is the
    // whole text, unless the model gives one of its own.
    bool show_cut_text(QHelpEvent* event) {
        const QModelIndex index = _table->indexAt(event->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
        const QAbstractItemView* view = _table;
        const QRect cell = _table->visualRect(index);
        const int blank = index.column() == last_shown(_table->horizontalHeader()) ? blank_in_last : 0;
        if (view->sizeHintForIndex(index).width() - blank <= cell.width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), _table->viewport(), cell);
        return true;
    }

    QTableView* _table;
    Elides _elides;
    bool _pressed = false;
    bool _sized = false;
};

// The application's style less the margins it adds beside header labels.
class NoTextMargins : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_HeaderMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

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

// How much text `width` pixels of a cell of `table` show with `opt`'s text:
// the darkness of the painted pixels darker than a light background, summed.
int painted_ink(const QTableView* table, QStyleOptionViewItem opt, int width) {
    opt.rect = QRect(0, 0, width, opt.rect.height());
    QImage image(opt.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    table->style()->drawControl(QStyle::CE_ItemViewItem, &opt, &painter, table);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += std::max(0, 160 - qGray(image.pixel(x, y)));
    return ink;
}

// The room a cell's size hint holds that its painting leaves blank: an item
// rule's padding in a style sheet widens the hint but, without a border or
// background in the rule, does not move the text. Found by painting a cell
// as the view does, narrower and narrower, until its text is cut.
int unpainted_room(const QTableView* table) {
    QStyleOptionViewItem opt;
    opt.initFrom(table);
    opt.widget = table;
    opt.font = table->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.textElideMode = table->textElideMode();
    opt.text = QStringLiteral("0000-00-00 00:00:00");
    const QSize hint = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), table);
    opt.rect = QRect(QPoint(0, 0), hint);
    const int whole = painted_ink(table, opt, hint.width());
    // The narrowest width that still shows the whole text.
    int lo = 1;
    int hi = hint.width();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (painted_ink(table, opt, mid) == whole)
            hi = mid;
        else
            lo = mid + 1;
    }
    return hint.width() - hi;
}

struct Column {
    int logical = 0;
    int cells = 0;        // what the widest cell needs
    int label = 0;        // what the label needs on one line
    int broken = 0;       // what the label needs on two lines; 0 when it cannot be broken or that saves nothing
    int broken_height = 0;  // the header's height with the label on two lines
    int natural = 0;      // what header and cells need
    int width = 0;        // what it is given
    bool kept = false;    // sized by the user
    bool elides = false;  // may be narrower than its cells

    // The narrowest its label can be shown whole.
    int least_label() const { return broken > 0 ? broken : label; }
};

// Gives `budget` to the columns of `cut`, each between its least (its label
// shown whole) and its natural width, taking from the widest first.
void share(const std::vector<Column*>& cut, int budget) {
    const auto least = [](const Column* c) { return std::min(c->natural, c->least_label()); };
    const auto fill = [&](int level) {
        int sum = 0;
        for (const Column* c : cut) sum += std::clamp(level, least(c), c->natural);
        return sum;
    };
    int lo = 0;
    int hi = 0;
    for (const Column* c : cut) hi = std::max(hi, c->natural);
    // The highest level that fits; 0 (every column at its least) when none does.
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fill(mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    int spare = budget - fill(lo);
    for (Column* c : cut) {
        c->width = std::clamp(lo, least(c), c->natural);
        // The pixels the level leaves over go to columns still cut.
        if (spare > 0 && c->width < c->natural) {
            ++c->width;
            --spare;
        }
    }
}

}  // namespace

void install(QTableView* table, Elides elides) {
    new Watch(table, std::move(elides));
    // Made after every widget that uses it (the probe included), so that
    // among the table's children it goes last: a widget does not own its
    // style and must not outlive it.
    QHeaderView* probe = probe_of(table);
    auto* style = new NoTextMargins;
    style->setParent(table);
    for (QWidget* widget : {static_cast<QWidget*>(table), static_cast<QWidget*>(table->horizontalHeader()),
                            static_cast<QWidget*>(probe)})
        widget->setStyle(style);
    // Elided cells keep both ends of a name or a path; one line per row.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    refit(table);
}

namespace {

void fit(QTableView* table, Watch* watch) {
    QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    // The view's own measure of the cells (protected in QTableView only).
    const QAbstractItemView* view = table;
    std::vector<Column> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        Column c;
        c.logical = logical;
        c.cells = std::max(0, view->sizeHintForColumn(logical));
        c.label = header->sectionSizeHint(logical);
        c.natural = std::max(c.cells, c.label);
        c.width = c.natural;
        c.elides = watch && watch->elides(logical);
        columns.push_back(c);
    }
    if (columns.empty()) return;
    const int last = columns.back().logical;
    if (watch) {
        for (Column& c : columns) {
            const auto kept = watch->user_widths.constFind(label_of(table, c.logical));
            if (c.logical == last || kept == watch->user_widths.cend()) continue;
            c.kept = true;
            c.width = *kept;
        }
    }
    const auto total = [&columns] {
        int sum = 0;
        for (const Column& c : columns) sum += c.width;
        return sum;
    };
    const int room = table->viewport()->width();

    if (watch) watch->blank_in_last = 0;
    if (total() > room && model) {
        // First the last column gives up what its cells leave blank, down to
        // its label: nothing is cut.
        Column& tail = columns.back();
        if (!tail.elides) {
            const int blank = unpainted_room(table);
            if (watch) watch->blank_in_last = blank;
            tail.cells = std::max(0, tail.cells - blank);
            tail.width = std::max({tail.cells, tail.label, tail.width - (total() - room)});
        }
        QHeaderView* probe = probe_of(table);
        const QFontMetrics fm(header->font());
        for (Column& c : columns) {
            const QString broken = two_lines(label_of(table, c.logical), fm);
            if (broken.isEmpty()) continue;
            const QSize size = probe_size(probe, broken);
            // A little slack: the painter's line break measures glyphs a hair
            // differently from the size hint.
            if (size.width() + 2 >= c.label) continue;
            c.broken = size.width() + 2;
            c.broken_height = size.height();
        }
        // First the labels break where that narrows their column, the widest
        // saving first: nothing is cut yet.
        std::vector<Column*> breakable;
        for (Column& c : columns)
            if (!c.kept && !c.elides && c.broken > 0 && std::max(c.cells, c.broken) < c.width) breakable.push_back(&c);
        std::stable_sort(breakable.begin(), breakable.end(), [](const Column* a, const Column* b) {
            return a->width - std::max(a->cells, a->broken) > b->width - std::max(b->cells, b->broken);
        });
        for (Column* c : breakable) {
            if (total() <= room) break;
            c->width = std::max(c->cells, c->broken);
        }
        // Then the columns that may elide share what the others leave.
        std::vector<Column*> cut;
        int others = 0;
        for (Column& c : columns) {
            if (!c.kept && c.elides)
                cut.push_back(&c);
            else
                others += c.width;
        }
        if (!cut.empty() && total() > room) share(cut, room - others);
    }

    // A label is on two lines where its column is narrower than it on one.
    int header_height = 0;
    for (const Column& c : columns)
        if (c.broken > 0 && c.width < c.label) header_height = std::max(header_height, c.broken_height);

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

    const Column& tail = columns.back();
    int others = 0;
    for (const Column& c : columns) {
        if (&c == &tail) break;
        others += c.width;
        if (header->sectionSize(c.logical) != c.width) header->resizeSection(c.logical, c.width);
    }
    const bool stretch = others + tail.width <= room;
    if (header->stretchLastSection() != stretch) header->setStretchLastSection(stretch);
    if (!stretch && header->sectionSize(tail.logical) != tail.width) header->resizeSection(tail.logical, tail.width);
}

}  // namespace

void refit(QTableView* table) {
    auto* watch = table->findChild<Watch*>(kWatchName, Qt::FindDirectChildrenOnly);
    if (!watch) return fit(table, nullptr);
    // A fit that shows or hides a scroll bar changes the room it was made
    // for: it is made once more, for the new room, after the first ends.
    if (watch->fitting) {
        watch->again = true;
        return;
    }
    watch->fitting = true;
    for (int round = 0; round < 3; ++round) {
        watch->again = false;
        fit(table, watch);
        if (!watch->again) break;
    }
    watch->fitting = false;
}

}  // namespace last_column_fit
