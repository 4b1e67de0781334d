// mossvale-scene-pictures MEDIA_DIR: writes the preview window's picture
// (resources/BITMAP_432.bmp, 155 x 115) and the settings dialog's picture
// (resources/BITMAP_434.bmp, 190 x 144) under MEDIA_DIR, drawn by the scene
// from the models, pictures and web states already there. Draws off-screen:
// no display is needed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gen/image_io.h"
#include "tools/grow_states/grow_states.h"
#include "tools/scene_pictures/scene_pictures.h"

int main(int argc, char** argv) {
  using namespace mossvale;
  // Exit code 2 is for bad usage and 1 for any failure while making or writing a picture.
  if (argc != 2) {
    std::fprintf(stderr, "usage: mossvale-scene-pictures MEDIA_DIR\n");
    return 2;
  }
  const std::filesystem::path media = argv[1];
  const auto start = std::chrono::steady_clock::now();
  const std::vector<scene_pictures::PictureRequest> requests = {{"BITMAP_432.bmp", 155, 115},
                                                                {"BITMAP_434.bmp", 190, 144}};
  // The scene is read from the assets481 folder under MEDIA_DIR with background 1, and pictures
  // come back in request order, so pictures[i] is written under requests[i].name.
  const scene_pictures::PictureResult result = scene_pictures::make_scene_pictures(
      grow::folder_asset_source((media / "assets481").string()), 1, requests);
  if (!result.ok) {
    std::fprintf(stderr, "mossvale-scene-pictures: %s\n", result.error.c_str());
    return 1;
  }
  std::filesystem::create_directories(media / "resources");
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const gen::Bytes bmp = gen::encode_bmp(result.pictures[i]);
    const std::filesystem::path path = media / "resources" / requests[i].name;
    // A stream that failed to open also fails the write, so the check after it covers both.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    if (!out) {
      std::fprintf(stderr, "mossvale-scene-pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  // The time covers loading, weaving, drawing and writing the files.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("scene pictures: web woven at %.2f s, drawn at %.2f s of scene time; made in %.0f ms\n",
              static_cast<double>(result.woven_at), static_cast<double>(result.drawn_at), ms);
  return 0;
}
