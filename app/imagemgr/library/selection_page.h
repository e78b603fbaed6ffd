#pragma once
// What the content stack asks of the page it shows: the selected image files
// and, on pages that offer them, the three selection commands of the Edit
// menu. The stack calls them by type, so renaming one breaks the build
// instead of leaving a dead menu entry. Interface thread only.
#include <QStringList>

namespace imagemgr {

// A page whose selection the window's commands read.
class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    virtual QStringList get_selected_image_paths() const = 0;
};

// A page whose selection the Edit menu also changes.
class SelectablePage : public SelectionSource {
public:
    virtual void select_all() = 0;
    virtual void clear_selection() = 0;
    virtual void invert_selection() = 0;
};

}  // namespace imagemgr
