#pragma once
// The image library's one way to spread a data-parallel kernel over cores:
// `job(i)` for every i in [0, count), on up to `threads` threads of which
// the caller's is one, all ended on return. Indices are handed out in
// increasing order, one at a time, so a slow one does not hold up the rest.
// When no further thread can be had, the threads running do the rest. The
// first exception a job throws is rethrown here once all have ended, and no
// index is started after it.
//
// For kernels only (bands of one picture, strips of one encode): work that
// lands on the interface thread goes through app/core/jobs.h.
#include <functional>

namespace image_parallel {

void parallel_for(int count, int threads, const std::function<void(int)>& job);

}  // namespace image_parallel
