/*
 * Offers one radio button for each format in the image library's table and hands back the choice
 * as an image_io::Format. The format's label is the key throughout: it orders the buttons, finds
 * the description, indexes _buttons and is turned back into a format on OK.
 */
#include "app/imagemgr/commands/dialogs/dialog_convert.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Built from the library's table on the first call and then kept, so a format added to that table
// gets a button without a change here.
const QStringList& ConvertDialog::FORMAT_ORDER() {
    static const QStringList order = [] {
        QStringList labels;
        for (const image_io::FormatFacts& f : image_io::format_table()) labels << QString::fromLatin1(f.label);
        return labels;
    }();
    return order;
}

// The keys must match the table's labels exactly, including case. The map's own sorting does not
// reach the screen, because the buttons follow FORMAT_ORDER().
const QMap<QString, QString>& ConvertDialog::FORMAT_DESCRIPTIONS() {
    static const QMap<QString, QString> texts{
        {"JPEG", QStringLiteral("JPEG  (.jpg)  — lossy, smallest size, best for photos")},
        {"PNG", QStringLiteral("PNG   (.png)  — lossless, transparency support")},
        {"WebP", QStringLiteral("WebP  (.webp) — modern, excellent compression (lossy)")},
        {"BMP", QStringLiteral("BMP   (.bmp)  — uncompressed, Windows legacy")},
        {"TIFF", QStringLiteral("TIFF  (.tiff) — lossless LZW, archival / print")},
        {"GIF", QStringLiteral("GIF   (.gif)  — palette-based, 8-bit colour")},
    };
    return texts;
}

ConvertDialog::ConvertDialog(QWidget* parent, const QString& default_fmt) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Convert Format"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* info = new QLabel(QStringLiteral(
        "Choose the target format.\n"
        "Converted files are saved to a new subfolder inside the same folder as your originals\n"
        "(e.g. converted_webp/ next to your images).  Your original files are never modified."));
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("color: #444; padding-bottom: 4px;"));
    layout->addWidget(info);

    auto* group = new QGroupBox(QStringLiteral("Target format"));
    auto* group_layout = new QVBoxLayout(group);
    group_layout->setSpacing(6);
    _btn_group = new QButtonGroup(this);
    for (const QString& label : FORMAT_ORDER()) {
        // A label without a description is shown as it is, so its button still has a text.
        auto* radio = new QRadioButton(FORMAT_DESCRIPTIONS().value(label, label));
        radio->setProperty("fmt_label", label);
        _buttons.insert(label, radio);
        _btn_group->addButton(radio);
        group_layout->addWidget(radio);
    }
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConvertDialog::_on_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The match is exact, so "PNG" selects PNG while "png" falls back to WebP. The fallback is
    // looked up without a null check, so the format table must keep its WebP entry.
    _buttons.value(_buttons.contains(default_fmt) ? default_fmt : QStringLiteral("WebP"))->setChecked(true);
    // At least 400 px, and as wide as the format descriptions need.
    setMinimumWidth(400);
    adjustSize();
}

// Walks the labels in display order and returns the first whose button is checked; the null test
// covers a label that has no button.
std::optional<QString> ConvertDialog::_get_checked_label() const {
    for (const QString& label : FORMAT_ORDER())
        if (QRadioButton* b = _buttons.value(label); b && b->isChecked()) return label;
    return std::nullopt;
}

void ConvertDialog::_on_accept() {
    const auto label = _get_checked_label();
    const auto format = label ? image_io::format_of_label(*label) : std::nullopt;
    // With no checked button, or a label that names no format, OK does nothing and the dialog
    // stays open.
    if (!format) return;
    _result = format;
    accept();
}
