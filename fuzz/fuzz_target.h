#pragma once
// One fuzz target: the parser under test, fed one input, and the seeds its
// driver starts from. A target returns normally for any input; a crash, a
// hang, a sanitizer report or a broken promise (abort) is a finding.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Valid files of the kinds the parser takes, made when the driver starts.
std::vector<QByteArray> seeds();

// Stops the run with `what` on standard error when `ok` is false.
void require(bool ok, const char* what);

}  // namespace fuzz
