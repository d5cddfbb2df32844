#include "main/modADisplay.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>

namespace kvo {
namespace {

AdDrawHook& DrawOverride() {
    static AdDrawHook hook;
    return hook;
}

// The draw made at the program's start, until the start-up's gate takes it.
std::optional<bool>& EarlyDecision() {
    static std::optional<bool> decision;
    return decision;
}

bool Draw() {
    const AdDrawHook& hook = DrawOverride();
    return AdDecision(hook ? hook() : DrawClockSeeded());
}

} // namespace

float DrawClockSeeded() {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::mt19937 generator(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
    // 24 random bits fill a float's mantissa exactly, so the result is uniform and never reaches 1.
    return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
}

bool AdDecision(float r) {
    const int k = static_cast<int>(std::floor(r * 10.0f + 1.0f));
    return k == 2;
}

bool ShouldDisplayAD() {
    if (const std::optional<bool> early = std::exchange(EarlyDecision(), std::nullopt))
        return *early;
    return Draw();
}

bool DrawAtProgramStart() {
    EarlyDecision() = Draw();
    return *EarlyDecision();
}

void SetAdDrawForTesting(AdDrawHook draw) {
    DrawOverride() = std::move(draw);
}

} // namespace kvo
