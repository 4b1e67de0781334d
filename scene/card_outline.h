#pragma once
// The part of a picture card that an alpha test can show. A card textured
// with a mostly clear picture (a sprig's leaves on a transparent ground)
// costs the pixel work of its whole area; cut to the outline below
// (card_cut.h), it costs only that of the area where the test can pass, and
// shows the same pixels.
//
// The outline is cut in bands of rows. Each band spans the columns where any
// read of the picture can pass the test: a bilinear read of any level of the
// mip chain a device makes by averaging 2 x 2 texels, with the texture
// coordinates wrapping at the edges. Neighbouring bands share the line
// between them corner for corner, so the outline has no T-junctions: no
// pixel along a seam is drawn twice or left out. Reads pictures: in
// card_outline_draw.cpp.
#include <cstdint>
#include <vector>

namespace mossvale {

struct Image;

struct OutlineLine {
  float v = 0;  // down the picture: 0 at the top edge, 1 at the bottom edge
  float u_left = 0;
  float u_right = 0;  // the span across, 0 .. 1
};

// Runs of bands with pixels to show, each as its lines from the top down (at
// least two per run); empty when the test removes every pixel.
using CardOutline = std::vector<std::vector<OutlineLine>>;

// The share of the whole card an outline covers (0 .. 1).
float outline_area(const CardOutline& outline);

// Row by row, whether a read near each texel can pass the test (alpha at
// least `alpha_reference`) at some level of the mip chain.
std::vector<bool> texels_that_can_show(const Image& picture, std::uint8_t alpha_reference);

CardOutline card_outline(const Image& picture, std::uint8_t alpha_reference, int band_rows = 16);

}  // namespace mossvale
