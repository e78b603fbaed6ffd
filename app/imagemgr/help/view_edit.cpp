/*
 * Wraps the shared view and edit help content in this application's style sheet and body tags.
 */
#include "app/ui/help/help_pages.h"
#include "app/imagemgr/help/help_pages.h"
#include "app/ui/styles/file_styles.h"

namespace imagemgr_help {

QString get_view_edit_text() {
    return file_styles::help_css() + QStringLiteral("<body>\n") + help::image_manager_view_edit_content(false) +
           QStringLiteral("</body>\n");
}

}  // namespace imagemgr_help
