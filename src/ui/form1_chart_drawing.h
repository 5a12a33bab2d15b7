#pragma once
// How the channel chart labels its category axis.

namespace kx {

// Up to this many rows the chart places its category labels itself.
inline constexpr int kAutomaticLabellingRows = 100;

// Rows per category label and tick: 0 (automatic) up to 100 rows, above that rows / 50
// rounded to the nearest integer with halves to the even neighbour (101 -> 2, 125 -> 2,
// 175 -> 4, 10000 -> 200).
int CategorySpacing(int rows);

}  // namespace kx
