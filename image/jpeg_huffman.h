#pragma once
// Optimised Huffman coding after the fact. libjpeg builds its optimal tables
// from the quantised coefficients of the whole picture, which it keeps until
// the end (about 3 bytes a pixel); encoded with its standard tables it streams
// instead. `optimized` re-codes such a stream with the tables libjpeg's
// optimised coding would have built, block by block, so the result is the
// file libjpeg writes with optimize_coding, byte for byte, holding nothing but
// the two files.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace jpeg_huffman {

// A Huffman table as a DHT segment stores it: codes per length 1..16
// (`bits[0]` unused) and the symbols in code order.
struct Table {
    std::array<std::uint8_t, 17> bits{};
    std::vector<std::uint8_t> values;
};

// The table libjpeg's optimised coding builds from the symbol counts
// `freq[0..255]` (`freq[256]` is ignored): the all-ones code is kept free,
// lengths are limited to 16, symbols listed by length, then by value. Nothing
// where libjpeg gives up (a code longer than 32 bits before the limiting).
std::optional<Table> optimal_table(const std::array<std::uint64_t, 257>& freq);

// A baseline sequential JPEG (one scan of all components, Huffman coded, 8-bit,
// restart markers allowed) re-coded with optimal tables: the same segments in
// the same order, each DHT segment replaced by the new tables of the same
// classes and slots. Nothing for anything else, or for a stream that does not
// decode to the end exactly.
std::optional<QByteArray> optimized(const QByteArray& jpeg);

}  // namespace jpeg_huffman
