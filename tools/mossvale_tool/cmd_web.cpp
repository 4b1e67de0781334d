// mossvale-tool web: grows a web without the scene (a frame from a polygon,
// radii, spiral, drops; from a small script or the built-in demo), runs the
// physics for a while and plots the network (SVG or PNG), optionally with a
// CSV of node positions over time.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"
#include "device/math/elementary.h"
#include "device/png_writer.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"

namespace mossvale::tool {
namespace {

// The usage text also defines the script grammar that run_script reads.
const char* const kUsage =
    "usage: mossvale-tool web [options]\n"
    "  --script FILE      lay the web from a script (default: built-in demo)\n"
    "  --radii N          demo: number of radii (12)\n"
    "  --turns N          demo: spiral turns (4)\n"
    "  --drops N          demo: dew drops (4)\n"
    "  --seconds S        simulated time (10)\n"
    "  --rate N           steps per second (60)\n"
    "  --no-wind, --no-gravity\n"
    "  --view front|side  plot the web plane (x-z) or the side (y-z) (front)\n"
    "  --stretch K        side view: depth drawn K times larger (20)\n"
    "  --svg FILE         write an SVG plot\n"
    "  --png FILE         write a PNG plot\n"
    "  --size PIXELS      plot size (800)\n"
    "  --csv FILE         node positions over time: time,node,x,y,z\n"
    "  --csv-every S      CSV sampling interval (0.1)\n"
    "  --state FILE       write the web section of a web-state file at the end\n"
    "\n"
    "script lines ('#' starts a comment):\n"
    "  frame X Z X Z ...           frame polygon in the web plane (y = 0)\n"
    "  radii N                     the first thread across the hub, then N radii in all\n"
    "  radius DEGREES              one more radius (0 = +x, 90 = up)\n"
    "  spiral TURNS                the spiral from the hub out to the shortest radius\n"
    "  thread LIST I F LIST J F    an anchor thread (LIST: frame|radius|spiral)\n"
    "  drop LIST I F               a dew drop at fraction F of thread I\n"
    "  leafnet X Y Z ROWS COLS STEP a fixed leaf net\n"
    "  wind on|off, gravity on|off\n";

// Parsed command-line settings, with the same defaults the usage text shows. A script's wind and
// gravity lines can overwrite wind and gravity.
struct Options {
  std::string script;
  webdemo::DemoOptions demo;
  float seconds = 10.0f;
  int rate = 60;
  bool wind = true;
  bool gravity = true;
  bool side = false;
  std::string svg, png, csv, state;
  int size = 800;
  float csv_every = 0.1f;
};

// Maps the list names of the script to the web's lists and accepts "radii" as well as "radius". An
// unknown name gives nullptr.
WebThreadList* list_by_name(Cobweb& web, const std::string& name) {
  if (name == "frame") return &web.frame_threads;
  if (name == "radius" || name == "radii") return &web.radii;
  if (name == "spiral") return &web.spiral_threads;
  return nullptr;
}

// Looks a thread up by list name and index. An unknown list or an out-of-range index (including a
// negative one) gives nullptr.
WebThread* thread_by_name(Cobweb& web, const std::string& list, long index) {
  WebThreadList* l = list_by_name(web, list);
  if (l == nullptr || index < 0 || static_cast<std::size_t>(index) >= l->size()) return nullptr;
  return &(*l)[static_cast<std::size_t>(index)];
}

// Reads the script line by line and stops at the first bad line. The frame must come before every
// command except wind, gravity and leafnet, and only one frame may be laid.
bool run_script(const std::string& path, Cobweb& web, PlainProtoFrame& frame, Options& opt) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "web: cannot read script '%s'\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  // fail prints "path:line: message" using the current line number and returns false, so each case
  // can end the parse with return fail(...).
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "web: %s:%d: %s\n", path.c_str(), number, what);
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Everything from the first '#' is dropped, and a line with no word left is skipped.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string cmd;
    if (!(words >> cmd)) continue;
    if (cmd == "frame") {
      std::vector<Vec3> polygon;
      float x, z;
      while (words >> x >> z) polygon.emplace_back(x, 0.0f, z);
      // Points are read as X Z pairs in the y = 0 plane until a number is missing, so a trailing
      // odd value is ignored. For example, "frame 0 0 4 0 4 3" is a triangle.
      if (polygon.size() < 3) return fail("a frame needs at least three points");
      if (!web.frame_threads.empty()) return fail("the frame exists already");
      frame.vertices = webdemo::proto_vertices_from_polygon(polygon);
      web.set_placing_frame(frame);
    } else if (web.frame_threads.empty() && cmd != "wind" && cmd != "gravity" && cmd != "leafnet") {
      return fail("lay the frame first");
    } else if (cmd == "radii") {
      int n = 0;
      // "radii N" may appear once and needs N >= 2. add_radii can still leave the list empty when
      // no hub thread fits the frame.
      if (!(words >> n) || n < 2) return fail("radii N needs N >= 2");
      if (!web.radii.empty()) return fail("radii: the web has radii already");
      webdemo::add_radii(web, n);
      if (web.radii.empty()) return fail("no hub thread fits the frame");
    } else if (cmd == "radius") {
      float degrees = 0.0f;
      if (!(words >> degrees)) return fail("radius DEGREES");
      // A single radius lays the first radii itself when there are none yet. The degrees are
      // converted to radians, so 90 becomes pi/2 (up).
      if (web.radii.empty() && !webdemo::lay_first_radii(web)) return fail("no hub thread fits the frame");
      if (!webdemo::add_radius(web, degrees * kPi / 180.0f)) return fail("no frame point that way");
    } else if (cmd == "spiral") {
      int turns = 0;
      if (!(words >> turns) || turns < 1) return fail("spiral TURNS");
      webdemo::lay_spiral(web, turns);
    } else if (cmd == "thread") {
      std::string la, lb;
      long ia = 0, ib = 0;
      float fa = 0.0f, fb = 0.0f;
      // An anchor thread joins two different threads at fractions fa and fb. It is appended to
      // frame_threads, so later "frame" indices count it as well.
      if (!(words >> la >> ia >> fa >> lb >> ib >> fb)) return fail("thread LIST I F LIST J F");
      WebThread* a = thread_by_name(web, la, ia);
      WebThread* b = thread_by_name(web, lb, ib);
      if (a == nullptr || b == nullptr || a == b) return fail("no such threads");
      WebThread anchor;
      if (!webdemo::lay_thread(web, *a, fa, *b, fb, 0.2f, 0.97f, anchor)) return fail("points not found");
      web.frame_threads.push_back(std::move(anchor));
    } else if (cmd == "drop") {
      std::string l;
      long i = 0;
      float f = 0.0f;
      if (!(words >> l >> i >> f)) return fail("drop LIST I F");
      WebThread* t = thread_by_name(web, l, i);
      // add_drop returns a negative value when the point cannot be placed.
      if (t == nullptr || webdemo::add_drop(web, *t, f, 2.1f, 1.0f) < 0) return fail("no such point");
    } else if (cmd == "leafnet") {
      float x, y, z, step;
      int rows, cols;
      if (!(words >> x >> y >> z >> rows >> cols >> step)) return fail("leafnet X Y Z ROWS COLS STEP");
      webdemo::add_leaf_net(web, Vec3(x, y, z), rows, cols, step);
    } else if (cmd == "wind" || cmd == "gravity") {
      // Any value other than "off", including a missing one, turns the switch on. This runs after
      // parsing, so a script line overrides --no-wind or --no-gravity.
      std::string v;
      words >> v;
      (cmd == "wind" ? opt.wind : opt.gravity) = v != "off";
    } else {
      return fail("unknown command");
    }
  }
  // Catches scripts made only of wind, gravity or leafnet lines, which never lay a frame.
  if (web.frame_threads.empty()) {
    std::fprintf(stderr, "web: %s: no frame\n", path.c_str());
    return false;
  }
  return true;
}

// ---- plotting -------------------------------------------------------------

struct Colour {
  std::uint8_t r, g, b;
};

// A line in plot pixels, with the colour and stroke width used by both writers.
struct Segment2 {
  float x0, y0, x1, y1;
  Colour colour;
  float width;
};

// A square plot. px maps min_u to 0 and max_u to size, while py flips v so larger z is drawn
// higher. For example, min_u -5, max_u 5 and size 800 put u = 0 at pixel 400.
struct Plot {
  float min_u = 0, max_u = 0, min_v = 0, max_v = 0;
  int size = 800;
  std::vector<Segment2> segments;
  std::vector<std::array<float, 3>> dots;  // u, v, radius (drop nodes)

  float px(float u) const { return (u - min_u) / (max_u - min_u) * static_cast<float>(size); }
  float py(float v) const { return (max_v - v) / (max_v - min_v) * static_cast<float>(size); }
};

// The side view stretches depth (y) so that the small sway shows.
float g_side_stretch = 20.0f;
// The horizontal plot axis is x in the front view and y times g_side_stretch in the side view. The
// vertical axis is always z.
float plot_u(const Vec3& p, bool side) { return side ? p.y * g_side_stretch : p.x; }

// A link's kind decides its colour first. Other links take their colour from role: 1 for radius or
// frame threads, 2 for spiral threads, 0 for the rest.
Colour link_colour(const Cobweb& web, std::size_t index, const std::vector<std::uint8_t>& role) {
  switch (web.links[index].kind) {
    case FrameLink: return {120, 80, 40};
    case DropLink: return {30, 90, 230};
    case LeafLink: return {40, 150, 50};
    case DropPathLink: return {180, 120, 200};
    default: break;
  }
  if (role[index] == 1) return {20, 20, 20};    // radii and anchors
  if (role[index] == 2) return {60, 60, 160};   // spiral
  return {120, 120, 120};
}

// The plot is framed on the frame threads' nodes at their current positions, so every plotted
// line, including the start shape, uses the same bounds.
Plot make_plot(const Cobweb& web, const std::vector<Vec3>& rest, bool side, int size) {
  Plot plot;
  plot.size = size;
  // Fit the frame (or every node when there is none), with a margin.
  float lo_u = 1e30f, hi_u = -1e30f, lo_v = 1e30f, hi_v = -1e30f;
  auto take = [&](const Vec3& p) {
    lo_u = std::min(lo_u, plot_u(p, side));
    hi_u = std::max(hi_u, plot_u(p, side));
    lo_v = std::min(lo_v, p.z);
    hi_v = std::max(hi_v, p.z);
  };
  for (const WebThread& t : web.frame_threads)
    for (const std::int32_t n : t.nodes) take(web.nodes[static_cast<std::size_t>(n)].position);
  // The side view always spans at least -1 ... 1 in u, so a web that is almost flat in depth still
  // gets a readable width.
  if (side) lo_u = std::min(lo_u, -1.0f), hi_u = std::max(hi_u, 1.0f);
  // lo_u > hi_u means nothing was taken, because there are no frame threads. Then every node is
  // used, and with no nodes either, a unit box.
  if (lo_u > hi_u)
    for (const WebNode& n : web.nodes) take(n.position);
  if (lo_u > hi_u) lo_u = lo_v = -1, hi_u = hi_v = 1;
  // One span serves both axes, so the plot stays square and undistorted. It is the larger extent,
  // at least 1, plus 15 %. For example, extents 10 and 6 give a span of 11.5 around the centre.
  const float span = std::max({hi_u - lo_u, hi_v - lo_v, 1.0f}) * 1.15f;
  const float cu = (lo_u + hi_u) / 2, cv = (lo_v + hi_v) / 2;
  plot.min_u = cu - span / 2;
  plot.max_u = cu + span / 2;
  plot.min_v = cv - span / 2;
  plot.max_v = cv + span / 2;

  // Later lists overwrite earlier ones, so a link shared with a spiral thread ends up with role 2.
  std::vector<std::uint8_t> role(web.links.size(), 0);
  for (const WebThread& t : web.radii)
    for (const std::int32_t l : t.links) role[static_cast<std::size_t>(l)] = 1;
  for (const WebThread& t : web.frame_threads)
    for (const std::int32_t l : t.links) role[static_cast<std::size_t>(l)] = 1;
  for (const WebThread& t : web.spiral_threads)
    for (const std::int32_t l : t.links) role[static_cast<std::size_t>(l)] = 2;

  auto add = [&](const Vec3& a, const Vec3& b, Colour c, float w) {
    plot.segments.push_back({plot.px(plot_u(a, side)), plot.py(a.z), plot.px(plot_u(b, side)), plot.py(b.z), c, w});
  };
  // The shape at the start in light grey under the shape at the end.
  for (const WebLink& l : web.links)
    if (static_cast<std::size_t>(l.a) < rest.size() && static_cast<std::size_t>(l.b) < rest.size())
      add(rest[static_cast<std::size_t>(l.a)], rest[static_cast<std::size_t>(l.b)], {205, 205, 205}, 1.0f);
  // The end shape is drawn after the grey start shape, so it lies on top. Drop links are drawn 2.5
  // wide and frame links 2.0, the rest 1.0.
  for (std::size_t i = 0; i < web.links.size(); ++i) {
    const WebLink& l = web.links[i];
    const float w = l.kind == DropLink ? 2.5f : l.kind == FrameLink ? 2.0f : 1.0f;
    add(web.nodes[static_cast<std::size_t>(l.a)].position, web.nodes[static_cast<std::size_t>(l.b)].position,
        link_colour(web, i, role), w);
  }
  // Both ends of each drop link get a dot drawn over the lines: radius 4 at end a, radius 3 at end
  // b.
  for (const WebLink& l : web.links) {
    if (l.kind != DropLink) continue;
    for (const std::int32_t n : {l.a, l.b}) {
      const Vec3& p = web.nodes[static_cast<std::size_t>(n)].position;
      plot.dots.push_back({plot.px(plot_u(p, side)), plot.py(p.z), n == l.a ? 4.0f : 3.0f});
    }
  }
  return plot;
}

// Lines are written before circles, so the drops lie on top. A failed fclose is reported as a
// failed write.
bool write_svg(const Plot& plot, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">\n", plot.size, plot.size);
  std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  for (const Segment2& s : plot.segments)
    std::fprintf(f,
                 "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"rgb(%d,%d,%d)\" "
                 "stroke-width=\"%.1f\"/>\n",
                 s.x0, s.y0, s.x1, s.y1, s.colour.r, s.colour.g, s.colour.b, s.width);
  for (const auto& d : plot.dots)
    std::fprintf(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\" fill=\"rgb(30,90,230)\"/>\n", d[0], d[1], d[2]);
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

// An RGB raster, three bytes per pixel in row order. put ignores pixels outside the picture, so
// lines and discs may reach past the edges.
struct Raster {
  int w, h;
  std::vector<std::uint8_t> rgb;
  void put(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // Tests every pixel of the disc's bounding square against the radius.
  void disc(float cx, float cy, float r, Colour c) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
  }
  // Samples about two points per pixel of length, capped at 100000. For example, a 100-pixel line
  // takes 201 steps (202 samples). Lines no wider than 1.2 set single pixels; wider ones stamp
  // discs of half the width.
  void line(const Segment2& s) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    const int steps = std::min(100000, static_cast<int>(len * 2.0f) + 1);
    const float r = s.width / 2.0f;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      const float x = s.x0 + dx * t, y = s.y0 + dy * t;
      if (r <= 0.6f)
        put(static_cast<int>(x), static_cast<int>(y), s.colour);
      else
        disc(x, y, r, s.colour);
    }
  }
};

bool write_png_plot(const Plot& plot, const std::string& path) {
  // Starts white (every byte 255), then draws lines and dots in the same order as the SVG.
  Raster img{plot.size, plot.size, std::vector<std::uint8_t>(static_cast<std::size_t>(plot.size) * static_cast<std::size_t>(plot.size) * 3, 255)};
  for (const Segment2& s : plot.segments) img.line(s);
  for (const auto& d : plot.dots) img.disc(d[0], d[1], d[2], {30, 90, 230});
  // The one PNG encoder of the program (device/png_writer).
  Image picture(static_cast<std::uint32_t>(img.w), static_cast<std::uint32_t>(img.h));
  // The RGB raster is copied into the RGBA image with alpha 255, since write_png takes an Image.
  for (std::size_t i = 0; i < static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h); ++i) {
    picture.rgba[i * 4] = img.rgb[i * 3];
    picture.rgba[i * 4 + 1] = img.rgb[i * 3 + 1];
    picture.rgba[i * 4 + 2] = img.rgb[i * 3 + 2];
    picture.rgba[i * 4 + 3] = 255;
  }
  return write_png(path, picture);
}

// ---- command --------------------------------------------------------------

bool parse(std::span<char*> args, Options& o) {
  // value() advances i only when a value follows. So a missing value, --help, -h or an unknown
  // option all make parse return false, and the caller then prints usage with exit code 2.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    auto value = [&]() -> const char* { return i + 1 < args.size() ? args[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-wind") o.wind = false;
    else if (a == "--no-gravity") o.gravity = false;
    else if (a == "--help" || a == "-h") return false;
    else if ((v = value()) == nullptr) return false;
    else if (a == "--script") o.script = v;
    else if (a == "--radii") o.demo.radii = std::atoi(v);
    else if (a == "--turns") o.demo.spiral_turns = std::atoi(v);
    else if (a == "--drops") o.demo.drops = std::atoi(v);
    else if (a == "--seconds") o.seconds = std::strtof(v, nullptr);
    else if (a == "--rate") o.rate = std::atoi(v);
    else if (a == "--view") o.side = std::strcmp(v, "side") == 0;
    else if (a == "--stretch") g_side_stretch = std::strtof(v, nullptr);
    else if (a == "--svg") o.svg = v;
    else if (a == "--png") o.png = v;
    else if (a == "--size") o.size = std::atoi(v);
    else if (a == "--csv") o.csv = v;
    else if (a == "--csv-every") o.csv_every = std::strtof(v, nullptr);
    else if (a == "--state") o.state = v;
    else return false;
  }
  // The final range check covers rate, size and seconds. csv_every is left to the stride clamp in
  // run_web.
  return o.rate > 0 && o.size >= 16 && o.size <= 8192 && o.seconds >= 0.0f && o.seconds <= 1e6f;
}

int run_web(std::span<char*> args) {
  Options opt;
  if (!parse(args, opt)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Cobweb web;
  PlainProtoFrame frame;
  // A script replaces the built-in demo, and the --radii, --turns and --drops options apply only
  // to the demo.
  if (!opt.script.empty()) {
    if (!run_script(opt.script, web, frame, opt)) return 1;
  } else {
    webdemo::build_demo_web(web, frame, opt.demo);
  }
  // Set after the web is built, so a script's wind or gravity line has already updated opt.
  web.wind_enabled = opt.wind ? 1 : 0;
  web.gravity_enabled = opt.gravity ? 1 : 0;

  std::vector<Vec3> rest;
  // Positions before any step, used for the largest-move figures and the grey start shape in the
  // plot.
  for (const WebNode& n : web.nodes) rest.push_back(n.position);

  std::FILE* csv = nullptr;
  if (!opt.csv.empty()) {
    csv = std::fopen(opt.csv.c_str(), "w");
    if (csv == nullptr) {
      std::fprintf(stderr, "web: cannot write '%s'\n", opt.csv.c_str());
      return 1;
    }
    std::fprintf(csv, "time,node,x,y,z\n");
  }
  const float dt = 1.0f / static_cast<float>(opt.rate);
  // Rounded step count: 10 s at rate 60 gives 600 steps. A CSV interval of 0.1 s gives a stride of
  // 6, and the stride is never below 1.
  const long steps = std::lround(opt.seconds * static_cast<float>(opt.rate));
  const long csv_stride = std::max(1L, std::lround(opt.csv_every * static_cast<float>(opt.rate)));
  ProgressLine progress("web");
  // s runs to steps inclusive, so the CSV holds both the start and the final state, while web.step
  // runs exactly steps times.
  for (long s = 0; s <= steps; ++s) {
    progress.update(steps > 0 ? static_cast<double>(s) / static_cast<double>(steps) : 1.0);
    if (csv != nullptr && s % csv_stride == 0)
      for (std::size_t n = 0; n < web.nodes.size(); ++n) {
        const Vec3& p = web.nodes[n].position;
        std::fprintf(csv, "%.4f,%zu,%.5f,%.5f,%.5f\n", static_cast<double>(s) * dt, n, p.x, p.y, p.z);
      }
    if (s < steps) web.step(dt);
  }
  progress.finish();
  if (csv != nullptr) std::fclose(csv);

  // The drops' nodes (both ends of every drop link) are not the web: a
  // falling drop would dominate the web's largest move.
  std::vector<bool> drop_node(web.nodes.size(), false);
  // Drop-link ends outside the node list are skipped.
  for (const WebLink& l : web.links) {
    if (l.kind != DropLink) continue;
    for (const std::int32_t e : {l.a, l.b})
      if (e >= 0 && static_cast<std::size_t>(e) < drop_node.size()) drop_node[static_cast<std::size_t>(e)] = true;
  }
  float web_move = 0.0f, drop_move = 0.0f;
  bool finite = true;
  for (std::size_t n = 0; n < web.nodes.size(); ++n) {
    const Vec3& p = web.nodes[n].position;
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    // m refers to whichever maximum this node feeds: drop_move for drop nodes, web_move for the
    // rest.
    float& m = drop_node[n] ? drop_move : web_move;
    m = std::max(m, vec_distance(p, rest[n]));
  }
  int hanging = 0, drops = 0, fallen = 0;
  // hanging counts attachments with a link. drops counts those whose node is a drop node, and
  // fallen counts drops with no link left.
  for (const WebAttachment& a : web.attachments) {
    hanging += a.link >= 0 ? 1 : 0;
    const bool drop = a.node >= 0 && static_cast<std::size_t>(a.node) < drop_node.size() &&
                      drop_node[static_cast<std::size_t>(a.node)];
    drops += drop ? 1 : 0;
    fallen += drop && a.link < 0 ? 1 : 0;
  }
  std::printf("nodes %zu, links %zu, frame threads %zu, radii %zu, spiral segments %zu\n", web.nodes.size(),
              web.links.size(), web.frame_threads.size(), web.radii.size(), web.spiral_threads.size());
  std::printf("after %.2f s: %s, largest move of the web from the start %.3f (drops %.3f), "
              "drops fallen %d of %d, attachments on threads %d of %zu\n",
              static_cast<double>(steps) * dt, finite ? "finite" : "NOT FINITE", static_cast<double>(web_move),
              static_cast<double>(drop_move), fallen, drops, hanging, web.attachments.size());

  // The plot is built from the final positions, with rest drawn grey beneath them.
  const Plot plot = make_plot(web, rest, opt.side, opt.size);
  if (!opt.svg.empty() && !write_svg(plot, opt.svg)) {
    std::fprintf(stderr, "web: cannot write '%s'\n", opt.svg.c_str());
    return 1;
  }
  if (!opt.png.empty() && !write_png_plot(plot, opt.png)) {
    std::fprintf(stderr, "web: cannot write '%s'\n", opt.png.c_str());
    return 1;
  }
  if (!opt.state.empty()) {
    std::vector<std::uint8_t> bytes;
    // Only the web's own save_state bytes are written, and a failed open or write is reported.
    web.save_state(bytes);
    std::ofstream f(opt.state, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "web: cannot write '%s'\n", opt.state.c_str());
      return 1;
    }
  }
  // Exit code 1 when any position is no longer finite, even after every file was written.
  return finite ? 0 : 1;
}

// The help printer of the registration prints kUsage, including the script grammar.
const CommandRegistration reg{"web", "grow a web, run its physics, plot it (SVG/PNG, CSV)", &run_web,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
