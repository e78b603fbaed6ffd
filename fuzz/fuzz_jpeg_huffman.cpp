// Re-coding with optimal tables: what comes back is a file the JPEG library
// reads to the same samples (every component, CMYK too), from a file it reads
// itself.
#include "fuzz_target.h"
#include "jpeg_reference.h"
#include "jpeg_seeds.h"
#include "image/jpeg_huffman.h"

std::vector<QByteArray> fuzz::seeds() { return jpeg_seeds({false, true}); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> recoded = jpeg_huffman::optimized(bytes);
    if (!recoded) return 0;
    const std::optional<fuzz::Samples> before = fuzz::libjpeg_samples(bytes);
    fuzz::require(before.has_value(), "re-coded a file the JPEG library refuses");
    const std::optional<fuzz::Samples> after = fuzz::libjpeg_samples(*recoded);
    fuzz::require(after == before, "the re-coded file decodes to other samples");
    return 0;
}
