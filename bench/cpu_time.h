// How the drawing benchmarks time their sides: in CPU time of the drawing thread, the median of
// many frames, the sides of a comparison taking turns frame by frame so that whatever else the
// machine does falls on them alike.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace veldo::bench {

inline double cpu_microseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median CPU time of a frame of each of `sides` sides over `frames` frames after `warm_up`
// more, the sides taking turns: draw(s) draws a frame of side s.
template <typename Draw>
std::vector<double> median_frame_times(size_t sides, int warm_up, int frames, const Draw& draw) {
  std::vector<std::vector<double>> times(sides);
  for (int i = 0; i < warm_up + frames; ++i)
    for (size_t s = 0; s < sides; ++s) {
      const double start = cpu_microseconds();
      draw(s);
      const double spent = cpu_microseconds() - start;
      if (i >= warm_up)
        times[s].push_back(spent);
    }
  std::vector<double> medians;
  for (const auto& t : times)
    medians.push_back(median(t));
  return medians;
}

} // namespace veldo::bench
