#pragma once

class QLabel;

namespace kvo::ui {

// Whether a label shows its whole text in its box: a wrapped text within its height, a single line
// within its width and its height.
bool TextFitsLabel(const QLabel* label);

// The boxes of the windows were designed for a small system font; where the font at hand is wider or
// taller, the label gets a smaller size of its font, down to `smallestPixels`, until its whole text fits.
void FitLabelFont(QLabel* label, int smallestPixels = 8);

} // namespace kvo::ui
