#include "app/dialog_lot_renamer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

LotRenamerDialog::LotRenamerDialog(QWidget* parent, const QString& job_root) : QDialog(parent), _job_root(job_root) {
    setWindowTitle(QStringLiteral("Lot Renamer"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(job_root.isEmpty() ? QStringLiteral("No project folder selected.")
                                               : QStringLiteral("Project: ") + job_root);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
