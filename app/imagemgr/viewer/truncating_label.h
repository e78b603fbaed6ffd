#pragma once
#include "app/ui/elided_label.h"

#include <QString>

// A label that shortens only the part before its first " | " (the file name)
// when it is longer than `max_filename_chars` code points; the tooltip shows
// that part in full. When the window is too narrow for the line, the file
// name gives way first (elided in the middle), so the fields after it stay
// whole; only past a short stub of the name are the fields cut, from the
// end, and then the tooltip holds the whole line. It never widens the window.
class TruncatingLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit TruncatingLabel(const QString& text = {}, QWidget* parent = nullptr, int max_filename_chars = 40);

    void setText(const QString& text);
    QString full_text() const { return _full_text; }
    QString shown_text() const override;

    int max_filename_chars;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _truncate_filename_only(const QString& s) const;
    // The name part, or the whole line while the fields after it are cut.
    void _sync_tooltip();

    QString _full_text;
};
