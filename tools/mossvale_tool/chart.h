#pragma once
// Line charts of values over time: panels stacked above one shared time
// axis, each with its own value axis (labelled ticks and grid), its title
// and a legend of its series. Not-a-number values leave a gap in a line.
#include <string>
#include <vector>

#include "device/image.h"
#include "tools/mossvale_tool/canvas.h"

namespace mossvale::tool {

struct ChartSeries {
  std::string name;
  Rgb colour;
  std::vector<double> values;  // one per entry of Chart::seconds
};

struct ChartPanel {
  std::string title;
  std::vector<ChartSeries> series;
  bool from_zero = true;   // the value axis starts at 0 (unless values go below)
  double min_span = 1.0;   // the value axis covers at least this much
  bool counts = true;      // whole numbers: no ticks between them
};

struct Chart {
  std::string title;
  std::vector<double> seconds;  // the time axis, in seconds
  std::vector<ChartPanel> panels;
};

// Evenly spaced round values (1, 2 or 5 times a power of ten, at least
// `least_step` apart) covering lo ... hi with at most about `most` ticks; the
// first tick is at or below lo, the last at or above hi.
std::vector<double> nice_ticks(double lo, double hi, int most, double least_step = 0.0);

// A tick's label: as few decimals as the tick spacing needs.
std::string tick_label(double value, double spacing);

// The chart as a picture `width` pixels wide (each panel `panel_height`
// pixels tall, plus room for titles and the time axis).
Image draw_chart(const Chart& chart, int width = 1200, int panel_height = 190);

}  // namespace mossvale::tool
