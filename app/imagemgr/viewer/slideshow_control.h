#pragma once
// The slideshow as the image manager window reaches it: its Start Slideshow
// command toggles the slideshow of the viewer on show. The viewer implements
// it; the window holds it through this door only.
class SlideshowControl {
public:
    // Pauses a running slideshow, otherwise starts one.
    virtual void _slideshow_toggle() = 0;

protected:
    ~SlideshowControl() = default;
};
