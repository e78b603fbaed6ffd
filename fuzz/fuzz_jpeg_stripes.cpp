// The viewer's striped reduced decode of files with restart markers (a first
// look, lenient as Qt's reader is): no crash or hang, and a picture only of
// the frame's size.
#include "fuzz_target.h"
#include "jpeg_parallel_check.h"
#include "image/jpeg_stripes.h"

std::vector<QByteArray> fuzz::seeds() { return jpeg_seeds({true, false}); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::check_reduced_decode(data, size, jpeg_stripes::decode, false);
}
