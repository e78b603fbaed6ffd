/*
 * Gathers the settings for compressed copies and previews the folders they go to. The constructor
 * builds the shared quality and options groups before connecting them, since the connections need
 * the widgets to exist. The preview and the accepted settings both take the folder name from
 * _subfolder_name, so the name shown is the name handed back. A cancel stores nothing.
 */
#include "app/imagemgr/commands/dialogs/dialog_compress.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

// Lists each distinct parent folder once, sorted so that the order of selection does not change
// the text. The paths /b/1.png, /a/2.png and /b/3.png with the name "small" give one line for
// /a/small/ and one for /b/small/.
QString compress_preview_text(const QStringList& selected_paths, const QString& name) {
    if (selected_paths.isEmpty()) return QStringLiteral("(no images selected)");
    QSet<QString> seen;
    QStringList folders;
    for (const QString& p : selected_paths) {
        // Paths show with "/" on every platform.
        const QString folder = QFileInfo(QDir::fromNativeSeparators(p)).path();
        // Folders are compared as exact text, so /A and /a count as two.
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    }
    std::sort(folders.begin(), folders.end());
    const QString arrow = QStringLiteral("→  ");
    if (folders.size() == 1) return arrow + folders.first() + QLatin1Char('/') + name + QLatin1Char('/');
    QStringList lines;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, folders.size()); ++i)
        lines << arrow + folders[i] + QLatin1Char('/') + name + QLatin1Char('/');
    // Five folders give three lines and then "… and 2 more folder(s)".
    if (folders.size() > 3)
        lines << QStringLiteral("   … and ") + QString::number(folders.size() - 3) + QStringLiteral(" more folder(s)");
    return lines.join(QLatin1Char('\n'));
}

CompressDialog::CompressDialog(QWidget* parent, const QStringList& selected_paths)
    : QDialog(parent), _selected_paths(selected_paths) {
    setWindowTitle(QStringLiteral("Compress Images"));
    setModal(true);
    setMinimumWidth(480);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* header = new QLabel(selected_count_html(_selected_paths.size()) +
                              QStringLiteral("  Compression reduces <b>file size and quality</b> but does not change "
                                             "pixel dimensions. Compressed copies are saved to a subfolder — "
                                             "originals are never changed."));
    header->setTextFormat(Qt::RichText);
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("color:#444; padding-bottom:4px;"));
    layout->addWidget(header);

    layout->addWidget(_build_quality_group(this, QStringLiteral("Quality")));
    layout->addWidget(_build_options_group());

    auto* output = new QGroupBox(QStringLiteral("Output"));
    auto* form = new QFormLayout(output);
    _txt_subfolder = new QLineEdit(QStringLiteral("compressed"));
    _txt_subfolder->setObjectName(QStringLiteral("txt_subfolder"));
    _txt_subfolder->setMaxLength(80);
    form->addRow(QStringLiteral("Subfolder name:"), _txt_subfolder);
    _lbl_preview = new QLabel;
    _lbl_preview->setObjectName(QStringLiteral("lbl_preview"));
    // Folder names can contain characters that look like markup; plain text shows them as they
    // are.
    _lbl_preview->setTextFormat(Qt::PlainText);
    _lbl_preview->setStyleSheet(QStringLiteral("color:#555; font-size:11px;"));
    _lbl_preview->setWordWrap(true);
    form->addRow(QStringLiteral("Output location:"), _lbl_preview);
    layout->addWidget(output);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CompressDialog::_on_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    _connect_compress_controls(this);
    connect(_txt_subfolder, &QLineEdit::textChanged, this, [this] { _update_preview(); });
    // The field got its first text before textChanged was connected, so the first preview has to
    // be filled in here.
    _update_preview();
}

// The field keeps what was typed even when the name used differs, and the preview shows the name
// used.
QString CompressDialog::_subfolder_name() const {
    return imagemgr::ops::compress_folder_name(_txt_subfolder->text());
}

void CompressDialog::_update_preview() {
    _lbl_preview->setText(compress_preview_text(_selected_paths, _subfolder_name()));
}

void CompressDialog::_on_accept() {
    // Stored before accept(), so that the settings are there when the accepted signal fires or
    // exec() returns.
    _result = _compress_settings(_subfolder_name());
    accept();
}
