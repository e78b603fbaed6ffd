#pragma once
// Crop box holder for a future crop workflow; nothing uses it yet.
#include <QVariant>

class CropController {
public:
    // Stores `box` as given and marks the controller active.
    void set_box(const QVariant& box) {
        this->box = box;
        active = true;
    }
    void clear() {
        box = QVariant();
        active = false;
    }

    bool active = false;
    QVariant box;  // invalid: no box
};
