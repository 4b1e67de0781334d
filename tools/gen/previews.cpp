// Preview pictures for looking at the media while making them:
// mossvale-gen OUTDIR --preview DIR writes PNGs of the forest from the saver's
// camera in front of each background, with the helper paths drawn over it.
#include <filesystem>
#include <fstream>

#include "tools/gen/creatures.h"
#include "tools/gen/forest.h"
#include "tools/gen/forest_view.h"
#include "tools/gen/media.h"
#include "tools/gen/preview.h"

namespace mossvale::gen {

namespace {

void save_png(const std::filesystem::path& path, const Image& image) {
  Bytes png = encode_png(image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// A sheet of one creature: a row per animation set, four moments of each,
// seen from the front left and above.
Image creature_sheet(const Model& model, const std::map<std::string, Image>& textures, Vec3 view_dir) {
  Bounds b = model_bounds(model);
  const int cw = 240, ch = 180;
  size_t rows = std::max<size_t>(1, model.animation_sets.size());
  Image sheet(cw * 4, int(ch * rows), rgb(0.25f, 0.3f, 0.28f));
  PreviewCamera cam;
  cam.forward = normalize(view_dir);
  cam.eye = b.centre - cam.forward * (b.radius * 2.6f);
  cam.up = {0, 0, 1};
  for (size_t r = 0; r < rows; ++r) {
    int len = model.animation_sets.empty() ? 0 : animation_length(model.animation_sets[r]);
    for (int c = 0; c < 4; ++c) {
      PreviewTarget t(cw, ch);
      t.image = Image(cw, ch, rgb(0.3f, 0.36f, 0.32f));
      t.draw(model, textures, cam, Mat4{}, int(r), float(len) * c / 4.0f);
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) sheet.at(c * cw + x, int(r) * ch + y) = t.image.at(x, y);
    }
  }
  return sheet;
}

// Placement of a creature model as the program does it: recentred, scaled to
// its display radius, forward axis along the heading, up axis along up.
Mat4 place(const Model& model, float display_radius, bool forward_is_y, Vec3 position, Vec3 heading, Vec3 up) {
  Bounds b = model_bounds(model);
  up = normalize(up);
  heading = normalize(heading - up * dot(heading, up));
  Mat4 align = forward_is_y ? basis(cross(heading, up), heading, up, {0, 0, 0})
                            : basis(-heading, cross(up, -heading), up, {0, 0, 0});
  return translation(-b.centre) * scaling(display_radius / b.radius) * align * translation(position);
}

// Surface normal at p: the normal of the nearest vertex of the "tree" meshes.
Vec3 tree_normal(const Model& forest, Vec3 p) {
  float best = 1e30f;
  Vec3 n{0, 0, 1};
  for (const Frame& f : forest.frames.front().children) {
    if (f.name.find("tree") == std::string::npos) continue;
    for (const Mesh& m : f.meshes)
      for (size_t i = 0; i < m.positions.size(); ++i) {
        float d = length(transform_point(m.positions[i], forest.frames.front().matrix) - p);
        if (d < best) {
          best = d;
          n = m.normals[i];
        }
      }
  }
  return n;
}

// The scene's first four drops fall straight down in web space from
// (a, -10, 190), (-b, -20, 150), (-c, -30, 170) and (-d - 40, -30, 210).
// Draws each one's fall, for every whole offset, down to where it is caught
// (white), or down to the bottom when nothing catches it (red).
void draw_fall_lines(PreviewTarget& target, const Model& forest, const PreviewCamera& cam) {
  struct Row {
    int lowest, highest, sign, shift;
    float y, z;
  };
  const Row rows[] = {{0, 30, 1, 0, -10, 190}, {5, 30, -1, 0, -20, 150}, {40, 70, -1, 0, -30, 170}, {0, 100, -1, -40, -30, 210}};
  DewCatch dew(forest);
  for (const Row& r : rows)
    for (int k = r.lowest; k <= r.highest; ++k) {
      float x = float(r.sign * k + r.shift);
      std::optional<float> z = dew.height(x, r.y, r.z);
      target.draw_polyline({dew.to_world({x, r.y, r.z}), dew.to_world({x, r.y, z.value_or(-100.0f)})}, cam,
                           z ? rgb(1, 1, 1) : rgb(1, 0, 0));
    }
}

}  // namespace

void write_previews(const MediaSet& media, const std::vector<Image>& backgrounds, const std::string& dir) {
  std::filesystem::create_directories(dir);
  ForestLayout layout;
  Model forest = build_forest(&layout);
  const PreviewCamera cam = saver_camera();
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    // The background rectangle at y = 100 seen from the camera: render it as
    // a textured quad so that its framing is the saver's.
    Model bg;
    Frame f{"background", Mat4{}, {}, {}};
    Mesh quad;
    int a = quad.add_vertex({-130, 100, -110}, {0, -1, 0}, {0, 1});
    int b = quad.add_vertex({-130, 100, 102}, {0, -1, 0}, {0, 0});
    int c = quad.add_vertex({125, 100, 102}, {0, -1, 0}, {1, 0});
    int d = quad.add_vertex({125, 100, -110}, {0, -1, 0}, {1, 1});
    quad.faces = {{a, b, c}, {c, d, a}};
    Material m;
    m.diffuse = {1, 1, 1, 1};
    m.texture = "background";
    quad.materials = {m};
    f.meshes.push_back(quad);
    bg.frames.push_back(f);
    std::map<std::string, Image> tex = media.textures;
    tex["background"] = backgrounds[i];
    PreviewTarget target(800, 600);
    // Unlit: full brightness for the background.
    target.draw(bg, tex, cam, Mat4{}, -1, 0, false);
    for (float& z : target.depth) z = 1e30f;
    for (Rgba& p : target.image.pixels) p = p * (1 / 1.25f);
    target.draw(forest, tex, cam, Mat4{});
    if (i == 1) {
      // The scene with its creatures where they walk and the spider at the hub.
      float R = layout.bounds.radius;
      struct Walker {
        Model model;
        float radius;
        size_t path;
        float at;
      };
      Walker walkers[] = {{build_ant_model(), R / 50, 0, 0.45f},
                          {build_ant_model(), R / 50, 2, 0.5f},
                          {build_bug_model(), R / 35, 3, 0.35f},
                          {build_ladybird_model(), R / 45, 1, 0.3f}};
      for (const Walker& w : walkers) {
        const auto& pts = layout.walk_paths[w.path];
        size_t k = size_t(w.at * float(pts.size() - 2));
        Vec3 p = pts[k], h = pts[k + 1] - pts[k];
        target.draw(w.model, tex, cam, place(w.model, w.radius, false, p, h, tree_normal(forest, p)), 0, 600);
      }
      Model spider = build_spider_model();
      target.draw(spider, tex, cam, place(spider, R / 30, true, layout.web_centre, {0, 0, 1}, {0, -1, 0}), 1, 1200);
    }
    save_png(std::filesystem::path(dir) / ("forest_bg" + std::to_string(i + 1) + ".png"), target.image);
    if (i == 0) {
      for (const auto& p : layout.walk_paths) target.draw_polyline(p, cam, rgb(1, 1, 0));
      for (const auto& p : layout.fly_paths) target.draw_polyline(p, cam, rgb(0, 1, 1));
      for (const auto& p : layout.drop_paths) target.draw_polyline(p, cam, rgb(0, 0.5f, 1));
      target.draw_polyline(layout.web_chain, cam, rgb(1, 0, 1));
      draw_fall_lines(target, forest, cam);
      save_png(std::filesystem::path(dir) / "forest_paths.png", target.image);
      // The dew's way from above and in front: the rows where the first drops
      // fall, the dew paths over the branch and down to the web.
      PreviewCamera above;
      above.eye = {-45, -150, 150};
      above.forward = normalize(Vec3{-35, 0, 20} - above.eye);
      above.up = {0, 0, 1};
      PreviewTarget dew_view(1000, 600);
      dew_view.image = Image(1000, 600, rgb(0.3f, 0.36f, 0.32f));
      dew_view.draw(forest, tex, above, Mat4{});
      for (const auto& p : layout.drop_paths) dew_view.draw_polyline(p, above, rgb(0, 0.5f, 1));
      dew_view.draw_polyline(layout.web_chain, above, rgb(1, 0, 1));
      draw_fall_lines(dew_view, forest, above);
      save_png(std::filesystem::path(dir) / "forest_dew.png", dew_view.image);
    }
  }
  // The forest alone on the widest and the tallest screens, over a plain
  // backdrop that shows where the scenery ends.
  for (const auto& [name, aspect] : {std::pair{"forest_widest.png", kWidestAspect}, {"forest_tallest.png", kTallestAspect}}) {
    const int height = aspect > 1 ? 450 : 1000;
    PreviewTarget target(int(std::lround(height * aspect)), height);
    target.image = Image(target.image.width, height, rgb(0.55f, 0.2f, 0.6f));
    target.draw(forest, media.textures, saver_camera(aspect), Mat4{});
    for (const auto& p : layout.walk_paths) target.draw_polyline(p, saver_camera(aspect), rgb(1, 1, 0));
    save_png(std::filesystem::path(dir) / name, target.image);
  }
  const std::pair<const char*, Model> creatures[] = {{"ant", build_ant_model()},
                                                     {"bug", build_bug_model()},
                                                     {"ladybird", build_ladybird_model()},
                                                     {"spider", build_spider_model()}};
  for (const auto& [name, model] : creatures) {
    Vec3 view = std::string(name) == "spider" ? Vec3{0.9f, -1.0f, -0.8f} : Vec3{1.0f, 0.9f, -0.7f};
    save_png(std::filesystem::path(dir) / (std::string(name) + ".png"), creature_sheet(model, media.textures, view));
    Bounds b = model_bounds(model);
    std::printf("%s: centre (%.2f %.2f %.2f) radius %.2f\n", name, b.centre.x, b.centre.y, b.centre.z, b.radius);
  }
  std::printf("forest: centre (%.2f %.2f %.2f) radius %.1f over %d vertices\n", layout.bounds.centre.x,
              layout.bounds.centre.y, layout.bounds.centre.z, layout.bounds.radius, layout.bounds.count);
}

}  // namespace mossvale::gen
