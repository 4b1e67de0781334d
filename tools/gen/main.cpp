// mossvale-gen OUTDIR: makes every media file of the product under OUTDIR.
// mossvale-gen --icons OUTDIR: only the desktop icons, in the hicolor layout.
// The output depends on nothing but this code: the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gen/media.h"

namespace fs = std::filesystem;
using namespace mossvale::gen;

namespace {

bool write_media(const MediaSet& media, const fs::path& out) {
  for (const auto& [path, bytes] : media.files) {
    fs::path target = out / path;
    fs::create_directories(target.parent_path());
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "mossvale-gen: cannot write %s\n", target.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons && !(argc == 4 && std::string(argv[2]) == "--preview")) {
    std::fprintf(stderr, "usage: mossvale-gen OUTDIR [--preview PREVIEWDIR] | mossvale-gen --icons OUTDIR\n");
    return 2;
  }
  if (icons) {
    MediaSet media;
    make_desktop_icons(media);
    return write_media(media, argv[2]) ? 0 : 1;
  }
  const fs::path out = argv[1];
  try {
    MediaSet media;
    make_clock_glyphs(media);
    make_loader_picture(media);
    std::vector<Image> backgrounds = make_backgrounds(media);
    make_effect_textures(media);
    make_surface_textures(media);
    make_creature_textures(media);
    make_forest_model(media);
    make_spider_model(media);
    make_insect_models(media);
    make_music(media);
    make_dialog_pictures(media, backgrounds);

    if (argc == 4) write_previews(media, backgrounds, argv[3]);
    if (!write_media(media, out)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mossvale-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
