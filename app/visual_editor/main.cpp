#include "app/visual_editor/main.h"

#include "app/core/paths.h"
#include "app/ui/startup.h"
#include "app/visual_editor/window.h"

namespace visual_editor {

int main(int argc, char** argv) {
    startup::MorelApplication app(argc, argv);
    // Started on its own, it may come before any launcher moved its settings.
    paths::move_earlier_files();
    VisualEditorWindow window;
    window.show();
    return app.exec();
}

}  // namespace visual_editor
