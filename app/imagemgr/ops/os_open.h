#pragma once
// Handing a file or folder to the desktop: its default program, its
// Properties sheet, the "Open With" chooser. Called on the interface thread;
// each returns as soon as the desktop has taken the request, shows nothing and
// does nothing at all when nothing exists at the path.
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
void open_default(const QString& path);

// The file manager's Properties sheet; else the file shown selected in the file
// manager; else its folder opened. A relative path is made absolute against
// the current folder first.
void open_properties(const QString& path);
void open_properties(const QString& path, DesktopBus& bus);

// The desktop's chooser of a program for the file; else open_default.
void open_with_dialog(const QString& path);
void open_with_dialog(const QString& path, DesktopBus& bus);

}  // namespace imagemgr::ops
