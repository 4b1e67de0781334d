/*
 * Renders a Chart as stacked panels sharing one time axis. draw_chart sizes the picture from the
 * panel count, finds the finite time range, picks a time unit and round ticks, and builds the
 * pixel mapping for time. Each panel then goes to draw_panel, which fixes its own value range and
 * ticks and draws the grid, labels, series lines and legend. The time axis goes under the last
 * panel. nice_ticks and tick_label give round tick values and labels with just enough decimals.
 */
#include "tools/mossvale_tool/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mossvale::tool {
namespace {

constexpr Rgb kBackground{255, 255, 255};
constexpr Rgb kInk{40, 40, 40};
constexpr Rgb kAxis{90, 90, 90};
constexpr Rgb kGrid{225, 225, 225};
constexpr Rgb kPlotBackground{250, 250, 247};

constexpr int kScale = 2;  // font pixels
constexpr int kLeft = 90;  // room for the value labels
constexpr int kLegendWidth = 220;
constexpr int kTop = 50;   // the chart's title
constexpr int kPanelTitle = 30;
constexpr int kPanelGap = 16;
constexpr int kBottom = 70;  // time labels and the axis name

double nice_step(double span, int most) {
  const double raw = span / std::max(most, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}

// The finite range of every series of a panel; false when there is none.
bool value_range(const ChartPanel& p, double& lo, double& hi) {
  bool any = false;
  for (const ChartSeries& s : p.series)
    for (const double v : s.values) {
      if (!std::isfinite(v)) continue;
      // The first finite value sets both ends; later ones only widen them.
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  return any;
}

struct TimeAxis {
  double divisor = 1.0;  // seconds per unit
  const char* unit = "s";
};

TimeAxis time_axis(double span_seconds) {
  // Spans over three hours are labelled in hours, over ten minutes in minutes, otherwise in
  // seconds.
  if (span_seconds > 3.0 * 3600.0) return {3600.0, "h"};
  if (span_seconds > 600.0) return {60.0, "min"};
  return {};
}

// Maps values of lo ... hi onto pixel rows or columns a ... b.
struct Scale {
  double lo, hi, a, b;
  // Built from the first and last tick; a > b (as for y) flips the direction so larger values land
  // on smaller pixel rows.
  double operator()(double v) const { return a + (v - lo) / (hi - lo) * (b - a); }
};

void draw_panel(Canvas& canvas, const ChartPanel& panel, const std::vector<double>& seconds, const PixelRect& plot,
                const Scale& x, const std::vector<double>& x_ticks, int legend_x) {
  canvas.text(plot.x, plot.y - kPanelTitle + 6, panel.title, kScale, kInk);
  canvas.fill(plot, kPlotBackground);

  double lo = 0.0, hi = 1.0;
  // A panel with no finite values gets the range 0 ... 0, which min_span or the widening in
  // nice_ticks opens up.
  if (!value_range(panel, lo, hi)) lo = hi = 0.0;
  if (panel.from_zero) lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
  if (hi - lo < panel.min_span) {
    // With from_zero, values 0 ... 0.2 and min_span 1, the middle becomes 0.5 and the range 0 ...
    // 1, keeping zero at the bottom instead of centring on 0.1.
    const double middle = panel.from_zero && lo >= 0.0 ? panel.min_span / 2.0 : (lo + hi) / 2.0;
    lo = middle - panel.min_span / 2.0;
    hi = middle + panel.min_span / 2.0;
  }
  // Count panels get a step of at least 1, so no tick falls between whole numbers.
  const std::vector<double> ticks = nice_ticks(lo, hi, 5, panel.counts ? 1.0 : 0.0);
  const double spacing = ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0;
  // The value axis spans exactly the first to the last tick, running from the bottom pixel row up
  // to the top one.
  const Scale y{ticks.front(), ticks.back(), static_cast<double>(plot.y + plot.height - 1), static_cast<double>(plot.y)};

  for (const double t : x_ticks) {
    const int px = static_cast<int>(std::lround(x(t)));
    canvas.fill({px, plot.y, 1, plot.height}, kGrid);
  }
  for (const double t : ticks) {
    const int py = static_cast<int>(std::lround(y(t)));
    canvas.fill({plot.x, py, plot.width, 1}, kGrid);
    canvas.fill({plot.x - 6, py, 6, 1}, kAxis);
    const std::string label = tick_label(t, spacing);
    canvas.text(plot.x - 10 - Canvas::text_width(label, kScale), py - Canvas::text_height(kScale) / 2, label, kScale,
                kInk);
  }
  canvas.fill({plot.x - 1, plot.y, 1, plot.height}, kAxis);
  canvas.fill({plot.x - 1, plot.y + plot.height, plot.width + 1, 1}, kAxis);

  int legend_y = plot.y + 4;
  for (const ChartSeries& s : panel.series) {
    // Segments join only neighbouring finite samples, so a non-finite value leaves a gap; values
    // pair with seconds by index, up to the shorter list.
    for (std::size_t i = 1; i < s.values.size() && i < seconds.size(); ++i)
      if (std::isfinite(s.values[i - 1]) && std::isfinite(s.values[i]))
        canvas.line(x(seconds[i - 1]), y(s.values[i - 1]), x(seconds[i]), y(s.values[i]), 2, s.colour, plot);
    // A lone sample between gaps still shows.
    for (std::size_t i = 0; i < s.values.size() && i < seconds.size(); ++i) {
      const bool before = i > 0 && std::isfinite(s.values[i - 1]);
      const bool after = i + 1 < s.values.size() && std::isfinite(s.values[i + 1]);
      if (std::isfinite(s.values[i]) && !before && !after)
        canvas.line(x(seconds[i]) - 2, y(s.values[i]), x(seconds[i]) + 2, y(s.values[i]), 3, s.colour, plot);
    }
    // One legend entry per series, stacked downwards beside the plot and not clipped to it.
    canvas.fill({legend_x, legend_y + 4, 24, 5}, s.colour);
    canvas.text(legend_x + 32, legend_y, s.name, kScale, kInk);
    legend_y += Canvas::text_height(kScale) + 8;
  }
}

}  // namespace

std::vector<double> nice_ticks(double lo, double hi, int most, double least_step) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0.0, 1.0};
  if (hi < lo) std::swap(lo, hi);
  // A zero-width range is widened by half a unit on each side, so 3 ... 3 becomes 2.5 ... 3.5.
  if (hi - lo <= std::max(std::fabs(hi), 1.0) * 1e-12) {
    lo -= 0.5;
    hi += 0.5;
  }
  double step = nice_step(hi - lo, most);
  // For 0 ... 2 with most 5 and least_step 1, the step 0.5 is too small, so nice_step(5, 5) gives
  // 1.
  if (std::isfinite(least_step) && step < least_step) step = nice_step(least_step * std::max(most, 1), most);
  // The small tolerance keeps an lo that is an exact multiple from dropping a whole step through
  // rounding; the first tick is never above lo.
  const double first = std::floor(lo / step + 1e-9) * step;
  // Counting, not accumulating, keeps the ticks exact multiples of the step.
  std::vector<double> ticks{first};
  // Ticks stop at the first one reaching hi, so the last tick is at or above hi; the size check
  // caps the loop near a thousand ticks.
  while (ticks.back() < hi - step * 1e-9 && ticks.size() <= 1000)
    ticks.push_back(first + step * static_cast<double>(ticks.size()));
  return ticks;
}

std::string tick_label(double value, double spacing) {
  int decimals = 0;
  if (spacing > 0.0 && std::isfinite(spacing))
    decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(spacing) - 1e-9)), 0, 6);
  if (std::fabs(value) < spacing * 1e-6) value = 0.0;  // no "-0"
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Image draw_chart(const Chart& chart, int width, int panel_height) {
  width = std::clamp(width, 400, 8192);
  panel_height = std::clamp(panel_height, 60, 2000);
  // At most 32 panels are drawn, and the height is planned for just those.
  const int panels = static_cast<int>(std::min<std::size_t>(chart.panels.size(), 32));
  const int height = kTop + panels * (kPanelTitle + panel_height + kPanelGap) + kBottom;
  Canvas canvas(width, height, kBackground);
  canvas.text(kLeft, 16, chart.title, kScale, kInk);

  double t0 = 0.0, t1 = 1.0;
  bool any_time = false;
  for (const double t : chart.seconds)
    if (std::isfinite(t)) {
      t0 = any_time ? std::min(t0, t) : t;
      t1 = any_time ? std::max(t1, t) : t;
      any_time = true;
    }
  // No finite time, or a single one, gives a one-second span so the scale never has zero width.
  if (!(t1 > t0)) t1 = t0 + 1.0;
  const TimeAxis unit = time_axis(t1 - t0);
  std::vector<double> x_ticks = nice_ticks(t0 / unit.divisor, t1 / unit.divisor, 10);
  const int plot_width = width - kLeft - kLegendWidth;
  const Scale x_units{x_ticks.front(), x_ticks.back(), static_cast<double>(kLeft), static_cast<double>(kLeft + plot_width - 1)};
  // x maps seconds while x_units maps values in the chosen unit; both land on the same pixel
  // columns.
  const Scale x{x_ticks.front() * unit.divisor, x_ticks.back() * unit.divisor, x_units.a, x_units.b};
  std::vector<double> x_tick_seconds;
  for (const double t : x_ticks) x_tick_seconds.push_back(t * unit.divisor);

  int top = kTop;
  for (int i = 0; i < panels; ++i) {
    const PixelRect plot{kLeft, top + kPanelTitle, plot_width, panel_height};
    draw_panel(canvas, chart.panels[static_cast<std::size_t>(i)], chart.seconds, plot, x, x_tick_seconds,
               kLeft + plot_width + 16);
    top += kPanelTitle + panel_height + kPanelGap;
  }
  // The time axis under the last panel.
  const int axis_y = top - kPanelGap;
  const double spacing = x_ticks.size() > 1 ? x_ticks[1] - x_ticks[0] : 1.0;
  for (const double t : x_ticks) {
    const int px = static_cast<int>(std::lround(x_units(t)));
    canvas.fill({px, axis_y, 1, 6}, kAxis);
    const std::string label = tick_label(t, spacing);
    canvas.text(px - Canvas::text_width(label, kScale) / 2, axis_y + 10, label, kScale, kInk);
  }
  const std::string axis_name = std::string("simulated time (") + unit.unit + ")";
  canvas.text(kLeft + (plot_width - Canvas::text_width(axis_name, kScale)) / 2, axis_y + 36, axis_name, kScale, kInk);
  return canvas.to_image();
}

}  // namespace mossvale::tool
