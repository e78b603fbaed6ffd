// The viewer's parallel reduced decode: a picture only for a file the JPEG
// library reads, and then close to the library's own.
#include "fuzz_target.h"
#include "jpeg_parallel_check.h"
#include "image/jpeg_parallel_decode.h"

std::vector<QByteArray> fuzz::seeds() { return jpeg_seeds({false, false}); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::check_reduced_decode(data, size, jpeg_parallel::decode, true);
}
