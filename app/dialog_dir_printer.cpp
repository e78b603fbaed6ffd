/*
 * Passes a fixed title, parent and job_root to the base class.
 */
#include "app/dialog_dir_printer.h"

DirectoryPrinterDialog::DirectoryPrinterDialog(QWidget* parent, const QString& job_root)
    : PlaceholderToolDialog(QStringLiteral("Directory Printer"), parent, job_root) {}
