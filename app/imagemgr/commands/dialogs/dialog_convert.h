#pragma once
// "Convert Format": the target format of the conversion, one of the
// conversion targets' labels. Collects the choice only.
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

    // The label chosen on OK; none before and after a cancel.
    std::optional<QString> result_format() const { return _result; }

    static const QStringList& FORMAT_ORDER();
    static const QMap<QString, QString>& FORMAT_DESCRIPTIONS();

private:
    std::optional<QString> _get_checked_label() const;
    void _on_accept();

    std::optional<QString> _result;
    QMap<QString, QRadioButton*> _buttons;
    QButtonGroup* _btn_group = nullptr;
};
