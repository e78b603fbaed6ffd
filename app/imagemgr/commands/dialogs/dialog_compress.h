#pragma once
// "Compress Images": quality preset, options and the output subfolder, with a
// preview of the folders the copies go to. Collects options only.
#include "app/imagemgr/commands/dialogs/compress_controls.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QLineEdit;

class CompressDialog : public QDialog, public CompressControls {
    Q_OBJECT
public:
    explicit CompressDialog(QWidget* parent = nullptr, const QStringList& selected_paths = {});

    std::optional<imagemgr::ops::CompressSettings> result_settings() const { return _result; }

private:
    // The trimmed field text; "compressed" unless it is one plain folder name
    // ("." would put the copies over the originals).
    QString _subfolder_name() const;
    void _update_preview();
    void _on_accept();

    QStringList _selected_paths;
    std::optional<imagemgr::ops::CompressSettings> _result;
    QLineEdit* _txt_subfolder = nullptr;
    QLabel* _lbl_preview = nullptr;
};

// The preview text for `name` and the selected paths' folders.
QString compress_preview_text(const QStringList& selected_paths, const QString& name);
