/*
 * Passes a fixed title, parent and job_root to the base class.
 */
#include "app/dialog_lot_renamer.h"

LotRenamerDialog::LotRenamerDialog(QWidget* parent, const QString& job_root)
    : PlaceholderToolDialog(QStringLiteral("Lot Renamer"), parent, job_root) {}
