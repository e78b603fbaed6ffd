#pragma once
// Stand-in for the Directory Printer dialog until the full tool replaces it.
#include "app/placeholder_dialog.h"

class DirectoryPrinterDialog : public PlaceholderToolDialog {
    Q_OBJECT
public:
    explicit DirectoryPrinterDialog(QWidget* parent = nullptr, const QString& job_root = QString());
};
