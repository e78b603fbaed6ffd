#pragma once
// The image manager's own help pages, one provider per file: the five pages
// of its help router and two copies of the launcher's image manager pages
// that nothing calls. Each builds the whole HTML text afresh on every call
// and holds no state.
#include <QString>

namespace imagemgr_help {

QString get_overview_text();
QString get_view_edit_text();
QString get_open_logs_text();
QString get_report_problem_text();
QString get_check_updates_text();

// Exactly the launcher's image_manager and image_manager_view_edit pages.
QString get_image_manager_text();
QString get_image_manager_view_edit_text();

}  // namespace imagemgr_help
