#pragma once
// What the markers of a sequential Huffman-coded JPEG say up to its scan: the
// frame, the quantisation tables, the Huffman tables (with lookup tables for
// short codes) and where the entropy-coded data starts. Read without
// decoding anything; safe on any thread.
#include "image/jpeg_entropy.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace jpeg_headers {

// Position in the block of each coefficient in the order they are coded.
inline constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The decode tables of the shared entropy code, under the names this reader
// has always given them.
inline constexpr int kFastBits = jpeg_entropy::kFastBits;
using Huffman = jpeg_entropy::DecodeTable;

struct Component {
    int id = 0;
    int h = 1, v = 1;    // sampling factors
    int tq = 0;          // quantisation table
    int td = 0, ta = 0;  // DC and AC tables
};

struct Frame {
    int width = 0, height = 0;
    int count = 0;           // components
    std::array<Component, 3> comp;  // in the scan's order
    int hmax = 1, vmax = 1;  // largest sampling factors (1 for one component)
    std::array<std::array<uint16_t, 64>, 4> quant{};  // natural order
    std::array<bool, 4> quant_defined{};
    std::array<Huffman, 4> dc, ac;
    bool rgb = false;   // components stored as RGB, not YCbCr
    qsizetype scan = 0;  // offset in the file where the entropy-coded data starts
};

// False unless `data` is an 8-bit sequential Huffman-coded JPEG of 1 or 3
// components in one interleaved scan with no restart interval (any other
// kind goes to a decoder that knows it); then `f` holds what its markers say.
bool parse(const QByteArray& data, Frame* f);

}  // namespace jpeg_headers
