#pragma once
// The markers of a JPEG up to its first scan, walked once and told plainly:
// the segments in order, the frame, the tables as stored, the restart
// interval, the scan header, the JFIF/Adobe facts and where the entropy-coded
// data starts. Which kinds of file to take is each reader's own business;
// this only says what is there. Safe on any thread.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace jpeg_markers {

struct Segment {
    std::uint8_t marker = 0;  // the byte after 0xFF
    qsizetype offset = 0;     // of the 0xFF that starts it (fill bytes come before)
    int length = 0;           // the length field (2 and up); 0 for a marker that has none
};

struct FrameComponent {
    int id = 0;
    int h = 0, v = 0;  // sampling factors as stored, unchecked
    int tq = 0;        // quantisation table
};

struct Frame {
    std::uint8_t marker = 0;  // the kind: 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
    int segment = 0;          // index in `Markers::segments`
    int precision = 0;
    int width = 0, height = 0;
    std::vector<FrameComponent> components;
};

struct QuantTable {
    int precision = 0;  // 0: 8-bit values, 1: 16-bit
    int slot = 0;
    std::array<std::uint16_t, 64> values{};  // in coding (zigzag) order
};

struct HuffmanTable {
    int cls = 0;   // 0 DC, 1 AC
    int slot = 0;
    std::array<std::uint8_t, 17> bits{};  // codes per length 1..16; bits[0] unused
    std::vector<std::uint8_t> values;     // symbols in code order
    int segment = 0;                      // index in `Markers::segments`
};

struct ScanComponent {
    int id = 0;
    int td = 0, ta = 0;  // DC and AC tables
};

struct Scan {
    std::vector<ScanComponent> components;  // in coding order
    int ss = 0, se = 0, ah = 0, al = 0;
};

struct Markers {
    std::vector<Segment> segments;  // after SOI, through the SOS, in file order
    Frame frame;
    std::vector<QuantTable> quant;      // every DQT table, in file order
    std::vector<HuffmanTable> huffman;  // every DHT table, in file order
    // False when a DQT (DHT) segment has a table of no valid slot or running
    // past its segment; the tables read before it are kept.
    bool quant_ok = true;
    bool huffman_ok = true;
    int restart_interval = 0;  // of the last DRI, 0 when none
    Scan scan;
    bool jfif = false;             // an APP0 "JFIF" segment
    std::optional<int> adobe_transform;  // of the last APP14 "Adobe" segment
    qsizetype data = 0;            // offset where the entropy-coded data starts
};

// What `jpeg`'s markers say through its first SOS. Nothing when it is not a
// JPEG, a segment runs past the end, a frame or scan header is cut short,
// a second frame, SOI or EOI comes before the scan, or there is no scan.
std::optional<Markers> walk(const QByteArray& jpeg);

}  // namespace jpeg_markers
