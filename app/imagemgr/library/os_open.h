#pragma once
// Handing a file or folder to the desktop: its default program, its
// Properties sheet, the "Open With" chooser. Called on the interface thread;
// each returns at once, never waiting on the desktop's answer (a file
// manager started on demand can take seconds). When nothing exists at the
// path each says so and returns false; when the desktop later turns the
// request down and no fallback takes it, a warning over the active window
// names the path and the cause.
#include <QString>

#include <functional>

namespace imagemgr {

// The desktop services the openers ask first, over the session bus. Each
// call returns at once and hands whether the service took the request to
// `done` later, on the interface thread. Tests pass a fake; the one-argument
// openers use session_desktop().
class DesktopBus {
public:
    using Done = std::function<void(bool taken)>;
    virtual ~DesktopBus() = default;
    // org.freedesktop.FileManager1.ShowItemProperties for one file URI.
    virtual void show_item_properties(const QString& uri, Done done) = 0;
    // The portal's OpenURI with the program chooser ("ask") for one file URI.
    virtual void open_uri_with_chooser(const QString& uri, Done done) = 0;
};

// The real session bus. Every call answers false when there is no bus.
DesktopBus& session_desktop();

// Opens the file (or folder) with the program the desktop associates with it.
bool open_default(const QString& path);

// The file manager's Properties sheet; else the file shown selected in the file
// manager; else its folder opened. A relative path is made absolute against
// the current folder first. True when the request went out.
bool open_properties(const QString& path);
bool open_properties(const QString& path, DesktopBus& bus);

// The desktop's chooser of a program for the file; else open_default. True
// when the request went out.
bool open_with_dialog(const QString& path);
bool open_with_dialog(const QString& path, DesktopBus& bus);

// Shows the file selected in the file manager, or a folder opened there;
// else the folder that holds it opened by the desktop. True when the request
// went out (or the folder was opened).
bool show_in_file_manager(const QString& path);

}  // namespace imagemgr
