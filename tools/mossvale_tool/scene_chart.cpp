#include "tools/mossvale_tool/scene_chart.h"

namespace mossvale::tool {
namespace {

constexpr Rgb kBlue{31, 119, 180};
constexpr Rgb kOrange{255, 127, 14};
constexpr Rgb kGreen{44, 160, 44};
constexpr Rgb kRed{214, 39, 40};
constexpr Rgb kPurple{148, 103, 189};
constexpr Rgb kBrown{140, 86, 75};
constexpr Rgb kCyan{23, 190, 207};
constexpr Rgb kDark{50, 50, 50};

struct SeriesSpec {
  const char* column;
  const char* name;
  Rgb colour;
};

ChartPanel panel(const StatusTable& table, const char* title, std::initializer_list<SeriesSpec> specs) {
  ChartPanel p;
  p.title = title;
  for (const SeriesSpec& s : specs) p.series.push_back({s.name, s.colour, table.numbers(s.column)});
  return p;
}

}  // namespace

Chart scene_chart(const StatusTable& table, const std::string& title) {
  Chart chart;
  chart.title = title;
  chart.seconds = table.numbers("time");
  // Frame and radii count a few dozen threads, the spiral hundreds of
  // segments: apart, both stay readable.
  chart.panels.push_back(panel(table, "web: frame threads and radii",
                               {{"frame", "frame", kBlue}, {"radii", "radii", kOrange}}));
  chart.panels.push_back(panel(table, "web: spiral segments", {{"spiral", "spiral", kGreen}}));
  chart.panels.push_back(panel(table, "dew drops now",
                               {{"drops_web", "on the web", kBlue},
                                {"drops_path", "on drop paths", kCyan},
                                {"drops_fall", "falling", kPurple}}));
  chart.panels.push_back(panel(table, "dew drops so far",
                               {{"thread_catch", "thread catches", kBlue},
                                {"leaf_catch", "leaf catches", kGreen},
                                {"returns", "returns", kOrange}}));
  chart.panels.push_back(panel(table, "insects alive",
                               {{"ants", "ants", kBrown}, {"bugs", "bugs", kGreen}, {"ladybirds", "ladybirds", kRed}}));
  chart.panels.push_back(panel(table, "insects so far",
                               {{"arrived", "arrived", kBlue}, {"left", "left", kOrange}}));
  ChartPanel memory = panel(table, "resident size (MB)", {{"rss_mb", "resident MB", kDark}});
  // Memory is judged by its changes: the axis spans the values (at least
  // 16 MB, so that a page here or there stays a flat line).
  memory.from_zero = false;
  memory.counts = false;
  memory.min_span = 16.0;
  chart.panels.push_back(memory);
  return chart;
}

}  // namespace mossvale::tool
