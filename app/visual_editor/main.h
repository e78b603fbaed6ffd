#pragma once

namespace visual_editor {

// The visual editor process: creates the application object from the command
// line as received (none may exist yet), shows the editor window and returns
// the event loop's exit code.
int main(int argc, char** argv);

}  // namespace visual_editor
