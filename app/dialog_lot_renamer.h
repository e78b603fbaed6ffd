#pragma once
// Stand-in for the Lot Renamer dialog: a modal window with the dialog's title that
// keeps the job root it was opened with, until the full tool replaces it.
#include <QDialog>
#include <QString>

class LotRenamerDialog : public QDialog {
    Q_OBJECT
public:
    explicit LotRenamerDialog(QWidget* parent = nullptr, const QString& job_root = QString());

    // The project root handed in, as text; empty without a project.
    const QString& job_root() const { return _job_root; }

private:
    QString _job_root;
};
