#pragma once
// "Convert Format": the target format of the conversion, picked by its
// label. Collects the choice only.
#include "image/convert.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QRadioButton;

class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConvertDialog(QWidget* parent = nullptr, const QString& default_fmt = QStringLiteral("WebP"));

    // The format chosen on OK; none before and after a cancel.
    std::optional<image_io::Format> result_format() const { return _result; }

    // The formats' labels in the order the image library lists them.
    static const QStringList& FORMAT_ORDER();
    static const QMap<QString, QString>& FORMAT_DESCRIPTIONS();

private:
    std::optional<QString> _get_checked_label() const;
    void _on_accept();

    std::optional<image_io::Format> _result;
    QMap<QString, QRadioButton*> _buttons;
    QButtonGroup* _btn_group = nullptr;
};
