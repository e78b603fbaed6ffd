#pragma once
// The launcher's help viewer: shows one topic page in a modal "Help" dialog
// over `parent` and returns when it is closed. Links: "help://<key>" closes
// the dialog and opens that topic in a new viewer before returning; http,
// https and mailto links go to the desktop; anything else does nothing.
// Stand-in until the help pages arrive: every topic shows the page for a
// topic that is not available yet. Interface thread only.
#include <QString>

class QWidget;

namespace help {

extern const QString NOT_AVAILABLE_PAGE;

// The page shown for `key`.
QString page_for_topic(const QString& key);

void show_help_topic(QWidget* parent, const QString& key);

}  // namespace help
