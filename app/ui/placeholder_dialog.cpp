/*
 * Builds a titled window that shows the project path, or a notice that none is selected, above a
 * Close button.
 */
#include "app/ui/placeholder_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderToolDialog::PlaceholderToolDialog(const QString& title, QWidget* parent, const QString& job_root)
    : QDialog(parent), _job_root(job_root) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(job_root.isEmpty() ? QStringLiteral("No project folder selected.")
                                               : QStringLiteral("Project: ") + job_root);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The standard Close button has the reject role, so its click emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
