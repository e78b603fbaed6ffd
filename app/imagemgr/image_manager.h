#pragma once

namespace image_manager {

// The image manager process: application object from the command line as
// received, splash, its own day's log ("morel_imgmgr_"), then the image
// manager window. Returns the event loop's exit code. An exception escaping
// an event handler goes to standard error and the loop goes on.
int main(int argc, char** argv);

}  // namespace image_manager
