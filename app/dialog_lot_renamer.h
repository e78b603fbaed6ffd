#pragma once
// Stand-in for the Lot Renamer dialog until the full tool replaces it.
#include "app/placeholder_dialog.h"

class LotRenamerDialog : public PlaceholderToolDialog {
    Q_OBJECT
public:
    explicit LotRenamerDialog(QWidget* parent = nullptr, const QString& job_root = QString());
};
