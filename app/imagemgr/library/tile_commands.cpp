/*
 * Finds the tile commands on a widget's top-level window by its type and runs one of them through
 * a member pointer, reporting a missing window or an escaped exception on standard error.
 */
#include "app/imagemgr/library/tile_commands.h"

#include <QWidget>

#include <cstdio>
#include <exception>

namespace imagemgr {

TileCommands* tile_commands_of(const QWidget* widget, const char* asked_by) {
    // A null widget counts as a window without commands and is logged the same way.
    QWidget* top = widget ? widget->window() : nullptr;
    auto* commands = dynamic_cast<TileCommands*>(top);
    if (!commands) {
        std::fprintf(stderr, "[image manager] %s: the window offers no tile commands\n", asked_by);
        std::fflush(stderr);
    }
    return commands;
}

void run_tile_command(const QWidget* widget, const char* asked_by, void (TileCommands::*command)()) {
    TileCommands* commands = tile_commands_of(widget, asked_by);
    if (!commands) return;
    try {
        (commands->*command)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[image manager] %s: %s\n", asked_by, e.what());
        std::fflush(stderr);
    }
}

}  // namespace imagemgr
