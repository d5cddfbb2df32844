#include "main/modADisplay.h"

#include <gtest/gtest.h>

namespace {

struct GateCase {
    float r;
    bool shows;
};

class AdDecisionTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(AdDecisionTable, ShowsExactlyForTheSecondTenth) {
    const GateCase& c = GetParam();
    EXPECT_EQ(kvo::AdDecision(c.r), c.shows) << "r = " << c.r;
}

INSTANTIATE_TEST_SUITE_P(Draws, AdDecisionTable,
                         ::testing::Values(GateCase{0.0f, false}, GateCase{0.05f, false},
                                           GateCase{0.0999f, false}, GateCase{0.1f, true},
                                           GateCase{0.15f, true}, GateCase{0.19f, true},
                                           GateCase{0.2f, false}, GateCase{0.5f, false},
                                           GateCase{0.95f, false}, GateCase{0.99999994f, false}));

TEST(AdGate, ClockSeededDrawsStayInTheUnitInterval) {
    for (int i = 0; i < 10000; ++i) {
        const float r = kvo::DrawClockSeeded();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(AdGate, AboutOneStartInTenShowsTheAdvertisement) {
    constexpr int Starts = 10000;
    int shown = 0;
    for (int i = 0; i < Starts; ++i)
        shown += kvo::ShouldDisplayAD() ? 1 : 0;
    // Binomial(10000, 0.1) has a standard deviation of 30: this band is over eight of them wide each
    // way, so it fails only for a gate that is really off (or a seed that repeats).
    EXPECT_GT(shown, 750);
    EXPECT_LT(shown, 1250);
}

TEST(AdGate, TestDrawDecidesUntilRemoved) {
    kvo::SetAdDrawForTesting([] { return 0.15f; });
    EXPECT_TRUE(kvo::ShouldDisplayAD());
    kvo::SetAdDrawForTesting([] { return 0.25f; });
    EXPECT_FALSE(kvo::ShouldDisplayAD());
    kvo::SetAdDrawForTesting({});
    int shown = 0;
    for (int i = 0; i < 200; ++i)
        shown += kvo::ShouldDisplayAD() ? 1 : 0;
    EXPECT_LT(shown, 200); // the clock-seeded draw is back
}

// Main draws before its application exists; the start-up's gate then answers with that draw, once.
TEST(AdGate, DrawAtProgramStartDecidesTheNextGateOnly) {
    for (const bool early : {true, false}) {
        kvo::SetAdDrawForTesting([early] { return early ? 0.15f : 0.5f; });
        EXPECT_EQ(kvo::DrawAtProgramStart(), early);
        kvo::SetAdDrawForTesting([early] { return early ? 0.5f : 0.15f; });
        EXPECT_EQ(kvo::ShouldDisplayAD(), early) << "the start-up's gate drew again";
        EXPECT_EQ(kvo::ShouldDisplayAD(), !early) << "a later gate kept the early draw";
    }
    kvo::SetAdDrawForTesting({});
}

} // namespace
