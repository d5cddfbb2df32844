// Preloaded (LD_PRELOAD) into the programs of a walk that must meet the advertisement window at every
// start of Main. Main decides at start-up with one draw from a Mersenne Twister seeded with the clock
// (high_resolution_clock, which is system_clock here); this clock answers, at or just after the real
// time, the first nanosecond whose draw falls on the advertisement. Other readers of the clock see
// it run at most a few microseconds ahead. The walk checks that the window did come up, so a change
// of the draw that this stand-in no longer matches fails the walk instead of passing unseen.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>

namespace {

bool DrawShowsAdvertisement(std::uint64_t ticks) {
    std::mt19937 generator(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
    const float r = static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
    return static_cast<int>(std::floor(r * 10.0f + 1.0f)) == 2;
}

} // namespace

namespace std::chrono::_V2 {

system_clock::time_point system_clock::now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto ticks =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    while (!DrawShowsAdvertisement(ticks))
        ++ticks;
    return time_point(duration(static_cast<duration::rep>(ticks)));
}

} // namespace std::chrono::_V2
