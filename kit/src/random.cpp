// Random numbers: the kit's one generator (SplitMix64), the unbiased mapping of its numbers onto
// 0..n-1, the seeding from the clock when the program does not seed it, and the state a script
// keeps of it so that a replay draws the same numbers.
#include "kit_internal.h"

#include "veldo/kit.h"

#include <chrono>
#include <cstdint>

namespace veldo {

namespace {

// SplitMix64's increment: the state after k steps from seed s is s + k * RANDOM_GAMMA.
constexpr uint64_t RANDOM_GAMMA = 0x9E3779B97F4A7C15ULL;

// The output function of one step: the bits of the state, mixed.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void seed_generator(uint64_t seed) {
  RandomState& random = kit.random;
  random.seeded = true;
  random.seed = seed;
  random.steps = 0;
  random.unrecorded = true;
}

// A program that never seeds gets a different sequence every run: the wall clock's nanoseconds,
// mixed so that runs started close together do not begin alike.
void seed_from_the_clock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
  seed_generator(mix(static_cast<uint64_t>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) ^
                 static_cast<uint64_t>(ticks.count()));
}

uint64_t next_number() {
  RandomState& random = kit.random;
  if (!random.seeded)
    seed_from_the_clock();
  ++random.steps;
  random.unrecorded = true;
  return mix(random.seed + random.steps * RANDOM_GAMMA);
}

} // namespace

void kit_random_restore(uint64_t seed, uint64_t steps) {
  RandomState& random = kit.random;
  random.seeded = true;
  random.seed = seed;
  random.steps = steps;
  random.unrecorded = false;
}

} // namespace veldo

using namespace veldo;

extern "C" int kit_random(int n) {
  if (n < 1) {
    kit_log("Range of %d not possible, using range 1\n", n);
    n = 1;
  }
  // The numbers below 2^64 mod n are drawn again: the rest fall into whole runs of n values each,
  // so every result is equally likely.
  const uint64_t range = static_cast<uint64_t>(n);
  const uint64_t threshold = (0 - range) % range;
  uint64_t number = next_number();
  while (number < threshold)
    number = next_number();
  return static_cast<int>(number % range);
}

extern "C" int kit_seed(unsigned seed) {
  seed_generator(seed);
  return 1;
}
