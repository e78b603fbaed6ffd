#pragma once
// Handing a file or folder to the desktop: its default program, its
// Properties sheet, the "Open With" chooser. Called on the interface thread;
// each returns as soon as the desktop has taken the request. When nothing
// exists at the path, or the desktop has no program for the request, a
// warning over the active window names the path and the cause, and each
// returns false.
#include <QString>

namespace imagemgr::ops {

// The desktop services the openers ask first, over the session bus. Tests
// pass a fake; the one-argument openers use session_desktop().
class DesktopBus {
public:
    virtual ~DesktopBus() = default;
    // org.freedesktop.FileManager1.ShowItemProperties for one file URI.
    virtual bool show_item_properties(const QString& uri) = 0;
    // The portal's OpenURI with the program chooser ("ask") for one file URI.
    virtual bool open_uri_with_chooser(const QString& uri) = 0;
};

// The real session bus. Every call fails quietly when there is no bus.
DesktopBus& session_desktop();

// Opens the file (or folder) with the program the desktop associates with it.
bool open_default(const QString& path);

// The file manager's Properties sheet; else the file shown selected in the file
// manager; else its folder opened. A relative path is made absolute against
// the current folder first.
bool open_properties(const QString& path);
bool open_properties(const QString& path, DesktopBus& bus);

// The desktop's chooser of a program for the file; else open_default.
bool open_with_dialog(const QString& path);
bool open_with_dialog(const QString& path, DesktopBus& bus);

// Shows the file selected in the file manager, or a folder opened there;
// else the folder that holds it opened by the desktop.
bool show_in_file_manager(const QString& path);

}  // namespace imagemgr::ops
