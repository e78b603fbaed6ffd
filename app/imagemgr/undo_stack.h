#pragma once
// Reserved for the undo state containers and stack logic (push and pop,
// snapshots) of the edit session and the photo viewer. The edit session keeps
// its own undo stack today; nothing lives here yet.
namespace undo_stack {
inline constexpr char DESCRIPTION[] =
    "Undo state containers and stack logic (push/pop, snapshots) for the edit session and the photo viewer.";
}
