#pragma once
// A small forest for scene tests: a proto frame with a square frame chain,
// walk paths 0, 1 and 3, a flight path, two drop paths meeting at one point,
// a tree mesh for the path normals, and pictures made here. Coordinates are
// the fixture's own; nothing depends on the generated forest.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/asset_texture.h"
#include "tools/gen/image_io.h"

namespace mossvale::testing {

inline std::string line_mesh(const std::vector<float>& xs, float y, float z) {
  std::string text = "Mesh { " + std::to_string(xs.size()) + "; ";
  for (std::size_t i = 0; i < xs.size(); ++i)
    text += std::to_string(xs[i]) + ";" + std::to_string(y) + ";" + std::to_string(z) + ";" +
            (i + 1 < xs.size() ? ", " : "; ");
  return text + "1; 3;0,1,2;; }";
}

inline std::string translation(float x, float y, float z) {
  return "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " + std::to_string(x) +
         "," + std::to_string(y) + "," + std::to_string(z) + ",1.0;; }";
}

inline std::string fixture_forest() {
  std::string x = "xof 0303txt 0032\n";
  // The frame chain: the first half of the vertices, a closed square in x-z.
  x += "Frame proto_frame { " + translation(0, 5, 0) +
       " Mesh { 10; -20;0;-20;, 20;0;-20;, 20;0;20;, -20;0;20;, -20;0;-20;, 0;0;0;, 0;0;0;, 0;0;0;, 0;0;0;, "
       "0;0;0;; 1; 3;0,1,2;; } }\n";
  x += "Frame path00 { " + line_mesh({0, 1, 2, 3, 4}, 0, 0) + " }\n";
  x += "Frame path01 { " + line_mesh({0, 2, 4, 6, 8, 10}, 1, 0) + " }\n";
  x += "Frame path03 { " + line_mesh({0, 1, 2, 3, 4, 5}, 2, 0) + " }\n";
  x += "Frame fly_path00 { " + line_mesh({0, 3, 6, 9, 12, 15}, 3, 0) + " }\n";
  x += "Frame fly_path01 { " + line_mesh({0, 1, 2}, 3, 0) + " }\n";  // one point: dropped
  x += "Frame fly_path02 { " + line_mesh({0, 1, 2, 3, 4, 5}, 3, 0) + " }\n";
  // Two drop paths that meet at x = 10.
  x += "Frame drops_path00 { " + line_mesh({0, 5, 10, 0, 0, 0}, 0, 10) + " }\n";
  x += "Frame drops_path01 { " + line_mesh({10, 15, 20, 0, 0, 0}, 0, 10) + " }\n";
  x += "Frame tree_branch01 { Mesh { 3; 0;0;0;, 10;0;0;, 0;10;0;; 1; 3;0,1,2;; "
       "MeshNormals { 3; 0;0;1;, 0;0;1;, 0;0;1;; 1; 3;0,1,2;; } } }\n";
  return x;
}

// A spider that is one triangle.
inline std::string fixture_spider() {
  return "xof 0303txt 0032\nFrame body { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";
}

inline std::vector<std::uint8_t> fixture_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  gen::Image image(16, 16, gen::rgb8(r, g, b));
  return gen::encode_jpeg(image);
}

// Every entry the scene asks for, as a map that tests can change.
struct FixtureAssets {
  std::map<std::string, std::vector<std::uint8_t>> entries;
  std::vector<std::string> asked;

  FixtureAssets() {
    const std::string forest = fixture_forest();
    entries["forest.x"] = std::vector<std::uint8_t>(forest.begin(), forest.end());
    const std::string spider = fixture_spider();
    entries["spider.x"] = std::vector<std::uint8_t>(spider.begin(), spider.end());
    entries["background_01.jpg"] = fixture_picture(40, 90, 40);
    entries["rays.jpg"] = fixture_picture(250, 240, 200);
    entries["radii.jpg"] = fixture_picture(255, 255, 255);
    entries["spirals.jpg"] = fixture_picture(230, 230, 230);
    entries["env.jpg"] = fixture_picture(120, 140, 160);
    // The insects are one triangle each.
    const std::string insect = "xof 0303txt 0032\nFrame body { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";
    for (const char* name : {"ant.x", "bug.x", "ladybird.x"})
      entries[name] = std::vector<std::uint8_t>(insect.begin(), insect.end());
  }

  AssetSource source() {
    return [this](const std::string& name, std::vector<std::uint8_t>& bytes) {
      asked.push_back(name);
      const auto it = entries.find(name);
      if (it == entries.end()) return false;
      bytes = it->second;
      return true;
    };
  }
};

}  // namespace mossvale::testing
