#include "support/contrast.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace contrast {

namespace {

double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor most_common(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int n = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > n) { n = it.value(); best = it.key(); }
    return QColor::fromRgb(best);
}

QString text_of(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

}  // namespace

double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette dark_palette() {
    QPalette p;
    const QColor window(0x2a, 0x2e, 0x32), base(0x1b, 0x1e, 0x20), text(0xfc, 0xfc, 0xfc);
    const QColor button(0x31, 0x36, 0x3b), mid(0x5a, 0x61, 0x68), disabled(0x7f, 0x8c, 0x8d);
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
        const QRect area(w->mapTo(window, seen.topLeft()) * dpr, seen.size() * dpr);
        const QColor back = most_common(shot, area);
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

}  // namespace contrast
