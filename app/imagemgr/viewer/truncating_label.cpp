#include "app/imagemgr/viewer/truncating_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kSep = QStringLiteral(" | ");
// The least of a file name the info line keeps before it cuts a field.
constexpr int kNameStubChars = 10;

// The first `n` code points of `s`, or the last `n` when `from_end`.
QString code_points(const QString& s, qsizetype n, bool from_end) {
    const QList<uint> cps = s.toUcs4();
    const qsizetype count = std::min<qsizetype>(n, cps.size());
    const QList<uint> part = from_end ? cps.mid(cps.size() - count) : cps.mid(0, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
}
}  // namespace

TruncatingLabel::TruncatingLabel(const QString& text, QWidget* parent, int max_filename_chars)
    : ElidedLabel(QString(), parent), max_filename_chars(max_filename_chars) {
    setToolTipDuration(0);
    if (!text.isEmpty()) setText(text);
}

void TruncatingLabel::setText(const QString& text) {
    _full_text = text;
    const qsizetype at = _full_text.indexOf(kSep);
    ElidedLabel::setText(at >= 0 ? _truncate_filename_only(_full_text) : _full_text);
    _sync_tooltip();
}

namespace {

// The shown line in its parts: the name, the fields after it, the position
// in the list ("(2 of 8)", empty when the line has none) and a note after
// the position.
struct InfoParts {
    QString name, fields, position, note;
};

InfoParts info_parts(const QString& line) {
    InfoParts p;
    const qsizetype at = line.indexOf(kSep);
    p.name = line.left(at);
    const QString rest = line.mid(at);
    // With the blanks before it, so a cut field ends in "…" apart from it.
    static const QRegularExpression position(QStringLiteral(" *\\(\\d+ of \\d+\\)"));
    QRegularExpressionMatch last;
    for (auto it = position.globalMatch(rest); it.hasNext();) last = it.next();
    if (!last.hasMatch()) {
        p.fields = rest;
        return p;
    }
    p.fields = rest.left(last.capturedStart());
    p.position = last.captured();
    p.note = rest.mid(last.capturedEnd());
    return p;
}

}  // namespace

QString TruncatingLabel::shown_text() const {
    const QString line = text();
    const QFontMetrics fm = fontMetrics();
    const int room = contentsRect().width();
    if (line.indexOf(kSep) < 0 || fm.horizontalAdvance(line) <= room) return ElidedLabel::shown_text();
    // The name (already shortened past its limit) and the position say
    // which picture this is: the fields between them and a note after the
    // position give way first.
    const InfoParts p = info_parts(line);
    const int kept = fm.horizontalAdvance(p.name) + fm.horizontalAdvance(p.position);
    const int ellipsis = fm.horizontalAdvance(QStringLiteral("…"));
    if (kept + ellipsis > room) {
        // Too narrow even for the name and the position: the name shrinks to a stub.
        const int stub = std::min(fm.horizontalAdvance(p.name), fm.averageCharWidth() * kNameStubChars);
        const QString shown_name = fm.elidedText(
            p.name, Qt::ElideMiddle, std::max(stub, room - ellipsis - fm.horizontalAdvance(p.position)));
        return shown_name + fm.elidedText(p.fields + p.position + p.note, Qt::ElideLeft,
                                          room - fm.horizontalAdvance(shown_name));
    }
    const int budget = room - kept;
    if (fm.horizontalAdvance(p.fields) > budget)
        return p.name + fm.elidedText(p.fields, Qt::ElideRight, budget) + p.position;
    const int spare = budget - fm.horizontalAdvance(p.fields);
    const QString note = fm.elidedText(p.note, Qt::ElideRight, spare);
    // An ellipsis alone says nothing: a note with no room is left out.
    return p.name + p.fields + p.position + (note == QStringLiteral("…") ? QString() : note);
}


void TruncatingLabel::_sync_tooltip() {
    const qsizetype at = _full_text.indexOf(kSep);
    if (at < 0) {
        setToolTip(QString());
        return;
    }
    const QString line = text();
    const bool fields_whole = shown_text().endsWith(line.mid(line.indexOf(kSep)));
    setToolTip(fields_whole ? _full_text.left(at) : _full_text);
}

void TruncatingLabel::resizeEvent(QResizeEvent* event) {
    ElidedLabel::resizeEvent(event);
    _sync_tooltip();
}

void TruncatingLabel::changeEvent(QEvent* event) {
    ElidedLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _sync_tooltip();
}

QString TruncatingLabel::_truncate_filename_only(const QString& s) const {
    const qsizetype at = s.indexOf(kSep);
    if (at < 0) return s;
    const QString filename = s.left(at);
    const QString rest = s.mid(at + kSep.size());
    if (filename.toUcs4().size() <= max_filename_chars) return s;
    const int head = std::max(10, max_filename_chars - 15);
    return code_points(filename, head, false) + QStringLiteral("…") + code_points(filename, 10, true) + kSep + rest;
}
