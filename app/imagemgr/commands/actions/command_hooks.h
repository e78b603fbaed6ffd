#pragma once
// What the window's commands hand to the user and to the background, held by
// the window so that tests and the benchmark can answer the option dialogs
// and run the batches their own way.
#include "app/imagemgr/commands/actions/background_batch.h"

#include <QDialog>

#include <functional>

namespace imagemgr::actions {

struct CommandHooks {
    // Runs an option dialog modally; returns its result code.
    std::function<int(QDialog&)> exec_dialog = [](QDialog& d) { return d.exec(); };
    BatchRunner run_batch = run_batch_in_background;
};

}  // namespace imagemgr::actions
