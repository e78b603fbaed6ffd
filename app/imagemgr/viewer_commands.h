#pragma once
// Reserved for a command layer of viewer actions (rotate, fit, next and
// previous, apply and cancel, open in Explorer) shared by the photo viewer,
// the viewer tools panel and the window. Nothing lives here yet.
namespace viewer_commands {
inline constexpr char DESCRIPTION[] =
    "Command layer for viewer actions (rotate, fit, next/previous, apply/cancel, open in Explorer) for the photo "
    "viewer, the viewer tools panel and the window.";
}
