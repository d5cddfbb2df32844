#pragma once

#include <functional>

namespace kvo {

// The start-up advertisement gate: one start in ten shows the advertisement window. Nothing is stored
// between runs, so two starts in a row may both show it.
//
// Seeds a generator from the clock at every call, draws one single-precision number r in [0, 1) and
// answers AdDecision(r); the first call after DrawAtProgramStart answers with that draw.
bool ShouldDisplayAD();

// Main makes its start's draw before its application object exists, so that a start that shows the
// advertisement can prepare the web engine in time (PrepareWebEngine). The next ShouldDisplayAD, the
// start-up's, answers with this draw instead of drawing again; later calls draw afresh. Returns the
// decision.
bool DrawAtProgramStart();

// The decision for a given draw: k = floor(r * 10 + 1), computed in single precision; true exactly when
// k is 2, that is for 0.1 <= r < 0.2.
bool AdDecision(float r);

// The clock-seeded draw itself, in [0, 1).
float DrawClockSeeded();

// Tests of the start-up replace the draw to choose whether the advertisement window appears; an empty
// function restores the clock-seeded draw.
using AdDrawHook = std::function<float()>;
void SetAdDrawForTesting(AdDrawHook draw);

} // namespace kvo
