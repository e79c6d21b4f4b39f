// The MV bar graph MV_BerGraph without its window: the clamp of MvValue and the
// bar width, with the control's layout in twips (1/1440 inch). The widget
// (mv_ber_graph_qt.h) scales this layout to its size.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

// MvValue in units of 0.1 %.
constexpr int16_t kMvLowest = -50;
constexpr int16_t kMvHighest = 1050;

// Layout in twips, relative to the control.
constexpr int kMvBackLeft = 240, kMvBackTop = 120, kMvBackWidth = 2205, kMvBackHeight = 375; // MV_ShapeBack
constexpr int kMvBarLeft = 241, kMvBarTop = 121, kMvBarHeight = 370;                         // MV_Shape
constexpr int kMvTickCount = 11; // Line1(0..10), one per 10 %
constexpr int kMvFirstTickX = 340, kMvTickPitch = 200, kMvTickTop = 490, kMvTickBottom = 600;
constexpr int kMvLabelCount = 3; // Label1(0..2) under ticks 0, 5 and 10
inline constexpr std::array<const char*, kMvLabelCount> kMvLabelTexts = {"0", "50", "100"};
constexpr std::array<int, kMvLabelCount> kMvLabelTicks = {0, 5, 10};

int16_t clampMvValue(int value);
// Bar width for the text of Text1: (v + 50) x 2 twips, never below 0.
int mvBarWidthTwips(std::string_view text);
constexpr int mvTickX(int tick) { return kMvFirstTickX + kMvTickPitch * tick; }

} // namespace vantrel
