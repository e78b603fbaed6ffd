#pragma once
// Brush overlay state for a future retouch tool; nothing uses it yet.
class BrushOverlay {
public:
    int size = 10;
};
