/*
 * Renders widgets with QWidget::grab and measures colour contrast in the resulting images, listing
 * the texts, cells and check marks that fall below a ratio the caller gives. Each check walks the
 * window's descendants, skips what does not show, takes the commonest colour of an area as its
 * background and compares the foreground with it through ratio(). That foreground comes from the
 * widget's palette for labels and buttons, and from the pixel that stands out most elsewhere.
 * Failures come back as readable lines, so an empty list means nothing measured fell short. The
 * indicator check changes each button for a moment and puts its state back.
 */
#include "support/contrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

// Undoes the sRGB transfer curve, since luminance has to be summed from linear light. A channel at
// 0.5 becomes about 0.214, while values up to 0.04045 lie on the straight part of the curve.
double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Counts exact colours, so it finds a background only where flat fill outnumbers text and edge
// pixels. An area wholly outside the image counts nothing and gives black.
QColor most_common(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    // Alpha is forced to opaque so that pixels of one colour are counted together whatever their
    // alpha.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int n = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > n) { n = it.value(); best = it.key(); }
    return QColor::fromRgb(best);
}

// The pixel of `area` that stands out most from `back`.
QColor ink(const QImage& image, const QRect& area, const QColor& back) {
    const QRect r = area.intersected(image.rect());
    QColor best = back;
    // 1.0 is the ratio of a colour with itself, so a uniform area returns `back`, and the caller
    // then sees a ratio of 1. Smoothed glyph edges are blends of text and background, which is why
    // the extreme pixel is taken and not an average.
    double most = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y) | 0xff000000u);
            const double d = ratio(c, back);
            if (d > most) { most = d; best = c; }
        }
    return best;
}

// The object name identifies a widget best; without one, the first 40 characters of its text stand
// in.
QString name_of(QWidget* w, const QString& text) {
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
           (w->objectName().isEmpty() ? text.left(40) : w->objectName());
}

QString fault(const QString& what, const QColor& fore, const QColor& back) {
    return QStringLiteral("%1: %2 on %3 (%4)").arg(what, fore.name(), back.name()).arg(ratio(fore, back), 0, 'f', 2);
}

QImage shot_of(QWidget* w) {
    QImage image = w->grab().toImage();
    return image;
}

// Turns widget coordinates into image pixels, because a grab on a high-density screen has more
// pixels than the widget has units. Fractions are cut off: at 1.5, a width of 11 gives 16.
QRect scaled(const QRect& r, double dpr) {
    return QRect(int(r.x() * dpr), int(r.y() * dpr), int(r.width() * dpr), int(r.height() * dpr));
}

// isVisibleTo() alone stays true for a widget scrolled out of its area; the empty visible region
// rules that out.
bool shown_in(QWidget* w, QWidget* window) {
    return w->isVisibleTo(window) && !w->visibleRegion().isEmpty();
}

QString text_of(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

}  // namespace

// The WCAG contrast ratio: the lighter luminance goes on top, so the order of the arguments does
// not matter. It runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette dark_palette() {
    QPalette p;
    const QColor window(0x2a, 0x2e, 0x32), base(0x1b, 0x1e, 0x20), text(0xfc, 0xfc, 0xfc);
    const QColor button(0x31, 0x36, 0x3b), mid(0x5a, 0x61, 0x68), disabled(0x7f, 0x8c, 0x8d);
    // All three groups are filled, as a role left unset would keep the default palette's colour.
    // Only WindowText, Text and ButtonText differ when disabled: on the window colour they drop
    // from a ratio of about 13 to about 3.9.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, off ? disabled : text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, window);
        p.setColor(g, QPalette::Text, off ? disabled : text);
        p.setColor(g, QPalette::PlaceholderText, disabled);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, off ? disabled : text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Light, QColor(0x40, 0x46, 0x4c));
        p.setColor(g, QPalette::Midlight, QColor(0x3a, 0x40, 0x46));
        p.setColor(g, QPalette::Mid, mid);
        p.setColor(g, QPalette::Dark, QColor(0x1e, 0x21, 0x24));
        p.setColor(g, QPalette::Shadow, Qt::black);
        p.setColor(g, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        p.setColor(g, QPalette::HighlightedText, text);
        p.setColor(g, QPalette::ToolTipBase, window);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    }
    return p;
}

QStringList unreadable_texts(QWidget* window, double minimum) {
    // The whole window is grabbed once, so a label that paints no background is measured against
    // whatever its parents draw behind it.
    const QImage shot = window->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    QStringList out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
        const QString text = text_of(w);
        if (text.trimmed().isEmpty() || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        // Only what shows: a widget scrolled partly out of view is judged by its visible part.
        const QRect seen = w->visibleRegion().boundingRect();
        if (seen.isEmpty()) continue;
        // The visible part is moved into window coordinates first and then scaled, to match the
        // pixels of the window's grab.
        const QRect area(w->mapTo(window, seen.topLeft()) * dpr, seen.size() * dpr);
        const QColor back = most_common(shot, area);
        // The text colour is the palette's, not a pixel's, so thin smoothed glyphs do not lower
        // the result. The Active group is read even if the window lacks focus.
        const QColor fore = w->palette().color(QPalette::Active, w->foregroundRole());
        const double r = ratio(fore, back);
        if (r < minimum)
            out << QStringLiteral("%1 %2: %3 on %4 (%5)")
                       .arg(QString::fromLatin1(w->metaObject()->className()),
                            w->objectName().isEmpty() ? text.left(40) : w->objectName(), fore.name(), back.name())
                       .arg(r, 0, 'f', 2);
    }
    return out;
}

QStringList unreadable_fields(QWidget* window, double minimum) {
    QStringList out;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!shown_in(edit, window)) continue;
        // An empty field shows its placeholder, so that is the text judged, and the report marks
        // it as such.
        const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        if (text.trimmed().isEmpty()) continue;
        const QImage image = shot_of(edit);
        const double dpr = image.devicePixelRatio();
        // The text's own stretch: the field inside its frame and padding.
        const QRect area = scaled(edit->rect().adjusted(3, 3, -3, -3), dpr);
        const QColor back = most_common(image, area);
        const QColor fore = ink(image, area, back);
        if (ratio(fore, back) < minimum)
            out << fault(name_of(edit, text) + (edit->text().isEmpty() ? QStringLiteral(" (placeholder)") : QString()),
                         fore, back);
    }
    return out;
}

QStringList unreadable_cells(QWidget* window, double minimum) {
    QStringList out;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!shown_in(view, window) || !view->model() || qobject_cast<QComboBox*>(view->parentWidget())) continue;
        // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the
        // view with its frame and headers.
        QWidget* port = view->viewport();
        const QImage image = shot_of(port);
        const double dpr = image.devicePixelRatio();
        const QAbstractItemModel* model = view->model();
        // At most the first 12 rows under the root index are looked at, which bounds the work on
        // long models.
        const int rows = std::min(model->rowCount(view->rootIndex()), 12);
        const int columns = model->columnCount(view->rootIndex());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                const QString text = index.data(Qt::DisplayRole).toString();
                // Cells without a letter or digit are passed over, since there is no text to read
                // in them.
                if (!std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetterOrNumber(); })) continue;
                const QRect cell = view->visualRect(index).intersected(port->rect());
                // Rows scrolled out of view have an empty intersection and stop here, along with
                // slivers too small to judge.
                if (cell.width() < 8 || cell.height() < 8) continue;
                const QRect area = scaled(cell.adjusted(1, 1, -1, -1), dpr);
                const QColor back = most_common(image, area);
                const QColor fore = ink(image, area, back);
                if (ratio(fore, back) < minimum)
                    out << fault(name_of(view, QString()) + QStringLiteral(" row %1 \"%2\"").arg(r).arg(text.left(30)),
                                 fore, back);
            }
    }
    return out;
}

// `minimum` applies to the text and to the checked mark, `frame_minimum` to the outline of the
// unchecked box.
QStringList unreadable_indicators(QWidget* window, double minimum, double frame_minimum) {
    QStringList out;
    QList<QAbstractButton*> buttons;
    for (QCheckBox* b : window->findChildren<QCheckBox*>()) buttons << b;
    for (QRadioButton* b : window->findChildren<QRadioButton*>()) buttons << b;
    for (QAbstractButton* button : buttons) {
        if (!shown_in(button, window) || !button->isEnabled()) continue;
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect box = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
        const bool was = button->isChecked();
        const bool exclusive = button->autoExclusive();
        QImage states[2];
        {
            // Signals are blocked so that slots connected to the button do not run while it is
            // toggled for the pictures. Auto-exclusion is lifted because Qt refuses to uncheck the
            // checked button of an exclusive group.
            const QSignalBlocker quiet(button);
            button->setAutoExclusive(false);
            for (int checked = 0; checked < 2; ++checked) {
                button->setChecked(checked == 1);
                states[checked] = shot_of(button);
            }
            // The state goes back before exclusivity does; the other way round, unchecking a radio
            // button could be refused.
            button->setChecked(was);
            button->setAutoExclusive(exclusive);
        }
        const double dpr = states[0].devicePixelRatio();
        const QString what = name_of(button, button->text());
        const QRect whole = scaled(button->rect(), dpr);
        const QRect mark = scaled(box, dpr);
        // The surface: the most common colour outside the indicator.
        QImage outside = states[0].copy();
        {
            // The indicator is painted over with the commonest colour, so its pixels count neither
            // as surface nor as text.
            QColor around = most_common(states[0], whole);
            for (int y = mark.top(); y <= mark.bottom(); ++y)
                for (int x = mark.left(); x <= mark.right(); ++x)
                    if (outside.rect().contains(x, y)) outside.setPixel(x, y, around.rgb());
        }
        const QColor surface = most_common(outside, whole);
        // Text: right of the indicator.
        if (!button->text().trimmed().isEmpty()) {
            // Starts two pixels past the indicator: with its right edge at 15 and the button's at
            // 99, the area covers 17 to 98.
            const QRect text_area(mark.right() + 2, whole.top(), whole.right() - mark.right() - 2, whole.height());
            const QColor fore = ink(outside, text_area, surface);
            if (ratio(fore, surface) < minimum) out << fault(what + QStringLiteral(" text"), fore, surface);
        }
        // The unchecked indicator must show where it is.
        const QColor frame = ink(states[0], mark, surface);
        if (ratio(frame, surface) < frame_minimum) out << fault(what + QStringLiteral(" unchecked frame"), frame, surface);
        // The checked one must show a mark where the unchecked one has none.
        double most = 1.0;
        // Both stay invalid unless some pixel differs in contrast between the two states, and that
        // decides which message is given below.
        QColor on, off;
        const QRect r = mark.intersected(states[0].rect()).intersected(states[1].rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor a = QColor::fromRgb(states[1].pixel(x, y) | 0xff000000u);
                const QColor b = QColor::fromRgb(states[0].pixel(x, y) | 0xff000000u);
                // Each pixel is compared with itself in the other state, so a frame that looks the
                // same in both adds nothing and only the change made by checking counts.
                const double d = ratio(a, b);
                if (d > most) { most = d; on = a; off = b; }
            }
        if (most < minimum)
            out << (on.isValid() ? fault(what + QStringLiteral(" checked mark"), on, off)
                                 : what + QStringLiteral(": checked and unchecked look the same"));
    }
    return out;
}

}  // namespace contrast
