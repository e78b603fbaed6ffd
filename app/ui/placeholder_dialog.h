#pragma once
// A modal window standing in for a tool that is not there yet: it carries the
// tool's title and keeps the job root it was opened with.
#include <QDialog>
#include <QString>

class PlaceholderToolDialog : public QDialog {
    Q_OBJECT
public:
    PlaceholderToolDialog(const QString& title, QWidget* parent, const QString& job_root);

    // The project root handed in, as text; empty without a project.
    const QString& job_root() const { return _job_root; }

private:
    QString _job_root;
};
