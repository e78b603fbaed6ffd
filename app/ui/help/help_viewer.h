#pragma once
// The launcher's help dialog and link rules, shared by the main window's
// router (MainWindow::show_help_topic) and by windows that have no router of
// their own yet. Interface thread only.
#include <QString>

#include <functional>

class QDialog;
class QUrl;
class QWidget;

namespace help {

// Builds the modal dialog "Help" over `parent` (700 x 520, the page in a
// "Segoe UI" 10 pt browser that never follows a link itself, "Close" below),
// runs it and returns when it has closed. A clicked link goes to
// `on_link(dialog, url)`; an exception from it is handed to the uncaught-error
// handler and never leaves the slot. The dialog is freed on return.
void run_help_dialog(QWidget* parent, const QString& page,
                     const std::function<void(QDialog&, const QUrl&)>& on_link);

// The link rules: for help://<topic> with a topic, returns the topic (the
// caller closes its dialog and shows it); http, https and mailto go unchanged
// to the desktop seam; anything else does nothing. Empty unless a topic is to
// be followed.
QString follow_link(const QUrl& url);

// The launcher's page of `key` in the dialog, following help links nested.
// For windows without a help router of their own.
void show_help_topic(QWidget* parent, const QString& key);

}  // namespace help
