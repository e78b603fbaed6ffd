#include "app/visual_editor/utils.h"

#include <QDir>

namespace visual_editor {

double clamp(double value, double minimum, double maximum) {
    const double upper = (maximum < value) ? maximum : value;
    return (upper > minimum) ? upper : minimum;
}

namespace {

// Drops repeated separators, "." components and a trailing separator, but
// keeps ".." as typed (QDir::cleanPath would fold "a/../b" into "b").
QString lexical_clean(const QString& path) {
    QString p = QDir::fromNativeSeparators(path);
    if (p.isEmpty()) return p;
    const bool absolute = p.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        kept.append(part);
    }
    QString out = kept.join(QLatin1Char('/'));
    if (absolute) out.prepend(QLatin1Char('/'));
    if (out.isEmpty()) out = QStringLiteral(".");
    return QDir::toNativeSeparators(out);
}

bool has_extension(const QString& name) {
    // The extension runs from the last dot; a last dot that is the name's
    // first or last character makes none (".hidden", "name.").
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1;
}

}  // namespace

std::optional<QString> ensure_extension(const QString& path_str, const QString& suffix) {
    const QString cleaned = lexical_clean(path_str);
    const QString generic = QDir::fromNativeSeparators(cleaned);
    const qsizetype slash = generic.lastIndexOf(QLatin1Char('/'));
    QString name = generic.mid(slash + 1);
    if (name == QLatin1String(".")) name.clear();
    if (has_extension(name)) return cleaned;
    if (suffix.isEmpty()) return cleaned;
    if (name.isEmpty()) return std::nullopt;
    if (!suffix.startsWith(QLatin1Char('.')) || suffix.size() < 2) return std::nullopt;
    if (suffix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('\\'))) return std::nullopt;
    return QDir::toNativeSeparators(generic + suffix);
}

QString qcolor_to_hex(const QColor& color) {
    return color.name(QColor::HexRgb);
}

}  // namespace visual_editor
