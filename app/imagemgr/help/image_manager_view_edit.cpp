/*
 * Returns the launcher's page unchanged, so the two cannot drift apart.
 */
#include "app/ui/help/help_pages.h"
#include "app/imagemgr/help/help_pages.h"

namespace imagemgr_help {

QString get_image_manager_view_edit_text() {
    return help::get_image_manager_view_edit_text();
}

}  // namespace imagemgr_help
