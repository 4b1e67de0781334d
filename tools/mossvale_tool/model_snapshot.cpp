// mossvale-tool snapshot --model FILE [--animation NAME --time T]
//                        [--background FILE.jpg] --out FILE.png [--size WxH]
// Draws one .X model from disk under a fixed camera and light to a PNG.
// Textures named by the model's materials are looked up next to the .X file
// (by their base name only); missing ones leave their material untextured.
#include "tools/mossvale_tool/model_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/offscreen.h"
#include "device/png_writer.h"
#include "device/texture_loader.h"
#include "models/model.h"
#include "models/model_view.h"

namespace mossvale::tool {
namespace {

int usage() {
  std::fprintf(stderr,
               "usage: mossvale-tool snapshot --model FILE.x [--animation NAME --time SECONDS]\n"
               "                              [--background FILE.jpg] --out FILE.png [--size WxH]\n");
  return 2;
}

// Returns false only when the file cannot be opened; otherwise `bytes` is replaced by the file's
// contents.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Gives "." for a bare file name: "tree.x" gives ".", and "a/b/tree.x" gives "a/b".
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Splits at either slash kind, so a material's "tex\bark.jpg" and "tex/bark.jpg" both give
// "bark.jpg".
std::string base_name(const std::string& name) {
  const auto slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The background picture over the whole viewport, behind everything.
void draw_background(Device& device, const TexturePtr& texture, float width, float height) {
  // The vertices are pretransformed (XYZRHW): x and y are in pixels, z 1 lies at the far plane,
  // and rhw is 1.
  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  // The corners, in strip order top-left, top-right, bottom-left and bottom-right, make two
  // triangles; the -0.5 offset lines texel centres up with pixel centres under Direct3D's
  // rasterization rules.
  const Vertex quad[4] = {{-0.5f, -0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
                          {width - 0.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.0f},
                          {-0.5f, height - 0.5f, 1.0f, 1.0f, 0.0f, 1.0f},
                          {width - 0.5f, height - 0.5f, 1.0f, 1.0f, 1.0f, 1.0f}};
  // Depth test and writes are off, so the picture leaves the cleared depth untouched and the model
  // drawn later covers it.
  device.set_render_state(D3DRS_ZWRITEENABLE, 0);
  device.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device.set_texture(0, texture);
  device.set_vertex_shader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  device.set_texture(0, nullptr);
  // Culling and depth are switched back on for whatever is drawn next.
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_CCW);
  device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device.set_render_state(D3DRS_ZWRITEENABLE, 1);
}

}  // namespace

int run_model_snapshot(std::span<char*> args) {
  std::string model_path, animation, background, out;
  double time = 0.0;
  bool has_time = false;
  int width = 512, height = 512;
  // Each option takes the following argument as its value; an option given last, without a value,
  // falls through to usage.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--model" && has_value) {
      model_path = args[++i];
    } else if (a == "--animation" && has_value) {
      animation = args[++i];
    } else if (a == "--time" && has_value) {
      char* end = nullptr;
      time = std::strtod(args[++i], &end);
      // The end check rejects trailing text such as "1.5s", and !(time >= 0.0) rejects negatives
      // and NaN alike.
      if (end == nullptr || *end != '\0' || !(time >= 0.0) || time > 1e6) {
        std::fprintf(stderr, "snapshot: --time wants a number of seconds\n");
        return 2;
      }
      has_time = true;
    } else if (a == "--background" && has_value) {
      background = args[++i];
    } else if (a == "--out" && has_value) {
      out = args[++i];
    } else if (a == "--size" && has_value) {
      // "640x480" gives width 640 and height 480; each side must be between 1 and 8192.
      if (std::sscanf(args[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
          height > 8192) {
        std::fprintf(stderr, "snapshot: --size wants WxH (1 ... 8192 each)\n");
        return 2;
      }
    } else {
      return usage();
    }
  }
  // --time without --animation is rejected, since there would be nothing to advance.
  if (model_path.empty() || out.empty() || (has_time && animation.empty())) return usage();

  std::vector<std::uint8_t> bytes;
  if (!read_file(model_path, bytes)) {
    std::fprintf(stderr, "snapshot: cannot read %s\n", model_path.c_str());
    return 1;
  }
  std::string error;
  // The offscreen target comes before the model is loaded, because the load is given its device.
  auto target = OffscreenTarget::create(width, height, &error);
  if (!target) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  const std::string folder = folder_of(model_path);
  // Only the base name of a texture is looked up in the model's folder, and empty, "." and ".."
  // are refused, so "../tex/bark.jpg" is read as FOLDER/bark.jpg.
  const TextureSource textures = [&](const std::string& name, std::vector<std::uint8_t>& data) {
    const std::string file = base_name(name);
    if (file.empty() || file == "." || file == "..") return false;
    return read_file(folder + "/" + file, data);
  };
  Model model(base_name(model_path));
  if (Status s = model.load_from_memory(bytes, &device, textures, &error); failed(s)) {
    std::fprintf(stderr, "snapshot: %s: load failed (0x%08X): %s\n", model_path.c_str(), static_cast<unsigned>(s),
                 error.c_str());
    return 1;
  }
  if (!animation.empty()) {
    const int index = model.find_animation(animation);
    // An unknown set name fails with the list of the model's set names; a null name prints as "".
    if (index < 0) {
      std::fprintf(stderr, "snapshot: %s has no animation set \"%s\"; it has:", model_path.c_str(), animation.c_str());
      for (int i = 0; i < model.animation_count(); ++i) {
        const std::string* name = model.animation_name(i);
        std::fprintf(stderr, " \"%s\"", name ? name->c_str() : "");
      }
      std::fprintf(stderr, "\n");
      return 1;
    }
    // The chosen set is started with its own length and a large loop count, then the model is
    // advanced by the requested seconds.
    AnimationState state;
    state.index = index;
    state.loops_left = 1000000;
    state.length = model.animation_length(index);
    model.play(state);
    model.advance(static_cast<float>(time));
  }
  TexturePtr background_texture;
  if (!background.empty()) {
    std::vector<std::uint8_t> picture;
    if (!read_file(background, picture) ||
        failed(create_texture_from_file_in_memory(device, picture.data(), picture.size(), background_texture))) {
      std::fprintf(stderr, "snapshot: cannot load the background %s\n", background.c_str());
      return 1;
    }
  }

  // Colour and depth are cleared before the scene; the depth clears to 1.0, the far plane.
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF303840u, 1.0f, 0);
  device.begin_scene();
  // The background goes first, with depth off, so it stays behind the model.
  if (background_texture)
    draw_background(device, background_texture, static_cast<float>(width), static_cast<float>(height));
  set_model_view(device, model.bounding_radius(), static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height));
  // The saver draws its models with culling off (thin leaves and wings are seen
  // from both sides), so the snapshot does too.
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  const Status drawn = model.draw();
  device.end_scene();
  // A drawing failure is reported, but the picture is still written; the exit code is 1 in that
  // case.
  if (failed(drawn)) std::fprintf(stderr, "snapshot: drawing failed (0x%08X)\n", static_cast<unsigned>(drawn));

  Image picture;
  if (!target->read_pixels(picture) || !write_png(out, picture)) {
    std::fprintf(stderr, "snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  return failed(drawn) ? 1 : 0;
}

}  // namespace mossvale::tool
