// Re-coding with optimal tables: what comes back is a file the JPEG library
// reads to the same pixels, from a file it reads itself.
#include "fuzz_target.h"
#include "jpeg_reference.h"
#include "jpeg_seeds.h"
#include "image/jpeg_huffman.h"

std::vector<QByteArray> fuzz::seeds() { return jpeg_seeds({false, true}); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> recoded = jpeg_huffman::optimized(bytes);
    if (!recoded) return 0;
    const QImage before = fuzz::libjpeg_decode(bytes, 1);
    fuzz::require(!before.isNull(), "re-coded a file the JPEG library refuses");
    const QImage after = fuzz::libjpeg_decode(*recoded, 1);
    fuzz::require(after == before, "the re-coded file decodes to other pixels");
    return 0;
}
