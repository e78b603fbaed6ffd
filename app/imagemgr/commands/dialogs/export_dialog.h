#pragma once
// Placeholder for a future export dialog: nothing creates it yet.
class ExportDialog {
public:
    void exec() {}
};
