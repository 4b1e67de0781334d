#pragma once
// The media set: every file the product carries, made by the makers below and
// written under the output folder by main().
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/image.h"
#include "tools/gen/image_io.h"

namespace mossvale::gen {

struct MediaSet {
  // Relative path (with "/") and contents, in the order of making.
  std::vector<std::pair<std::string, Bytes>> files;
  void add(std::string path, Bytes bytes) { files.emplace_back(std::move(path), std::move(bytes)); }
  void add_text(std::string path, const std::string& text) { add(std::move(path), Bytes(text.begin(), text.end())); }
  // Model textures by file name, kept unencoded for the preview renderer.
  std::map<std::string, Image> textures;
  void add_texture(const std::string& name, const Image& image, Bytes encoded) {
    textures[name] = image;
    add("assets481/" + name, std::move(encoded));
  }
};

// media452/: the clock glyphs and the loading picture.
void make_clock_glyphs(MediaSet& media);
void make_loader_picture(MediaSet& media);

// assets481/: pictures. make_backgrounds returns the five pictures for the thumbnails.
std::vector<Image> make_backgrounds(MediaSet& media);
void make_effect_textures(MediaSet& media);    // radii, spirals, Rays, env
void make_surface_textures(MediaSet& media);   // bark and leaves
void make_creature_textures(MediaSet& media);  // insect and spider skins

// assets481/: models.
void make_forest_model(MediaSet& media);
void make_spider_model(MediaSet& media);
void make_insect_models(MediaSet& media);      // ant, bug, ladybird

// resources/: music, dialog thumbnails, bitmaps and icon.
void make_music(MediaSet& media);
void make_dialog_pictures(MediaSet& media, const std::vector<Image>& backgrounds);

// The program's icon for the desktop's icon theme, drawn at each size:
// hicolor/NxN/apps/mossvale.png (not part of the embedded media).
void make_desktop_icons(MediaSet& media);

// Preview PNGs of the models for checking them by eye (not part of the media).
void write_previews(const MediaSet& media, const std::vector<Image>& backgrounds, const std::string& dir);

}  // namespace mossvale::gen
