/*
 * Connects topic keys to the functions that build their pages. The key list and the page lookup
 * read the same table, so they cannot drift apart, and a page is built only when its key is
 * requested.
 */
#include "app/ui/help/help_topics.h"

#include "app/ui/help/help_pages.h"
#include "app/ui/legals/legals.h"

#include <array>
#include <utility>

namespace help {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// included header makes this one visible elsewhere.
const char* const FALLBACK_PAGE = "<h1>Help</h1><p>This topic is not available yet.</p>";

namespace {

using Provider = QString (*)();

// The size has to match the entries: one too many fails to compile, one too few leaves a pair with
// a null provider.
const std::array<std::pair<const char*, Provider>, 22> TOPICS = {{
    {"getting_started", get_getting_started_text},
    {"morel_outline", get_morel_outline_text},
    {"projects_explained", get_projects_explained_text},
    {"advanced_tools", get_advanced_tools_text},
    {"advanced_rename", get_advanced_rename_text},
    {"dir_printer", get_dir_printer_text},
    {"image_manager", get_image_manager_text},
    {"image_manager_view_edit", get_image_manager_view_edit_text},
    {"image_manager_menu", get_image_manager_menu_text},
    {"lot_renamer", get_lot_renamer_text},
    {"about_morel", get_about_morel_text},
    {"about_history_organizer", get_about_history_organizer_text},
    {"about_history_manager", get_about_history_manager_text},
    {"about_history_drawing", get_about_history_drawing_text},
    {"visual_editor", get_visual_editor_text},
    {"shortcut_keys", get_shortcut_keys_text},
    {"troubleshoot", get_troubleshoot_text},
    {"help_index", get_help_index_text},
    {"about", legals::get_about_text},
    {"license", legals::get_license_text},
    {"terms", legals::get_terms_text},
    {"release_notes", legals::get_release_notes_text},
}};

}  // namespace

QStringList topic_keys() {
    QStringList keys;
    for (const auto& [key, provider] : TOPICS) keys << QString::fromLatin1(key);
    return keys;
}

QString page_for_topic(const QString& key) {
    // The first match wins, so a duplicate key further down would never be reached.
    for (const auto& [k, provider] : TOPICS)
        if (key == QLatin1String(k)) return provider();
    return QString::fromUtf8(FALLBACK_PAGE);
}

}  // namespace help
