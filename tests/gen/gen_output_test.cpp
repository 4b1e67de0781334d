// Runs the media generator into temporary folders and checks its output: the
// complete file set, identical bytes from run to run, valid file signatures and
// the frame and animation names the program looks up in the models.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which the
// size and signature checks below then report as a failure.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

fs::path fresh_dir(const std::string& name) {
  // The process id in the name keeps test processes running at the same time apart, and remove_all
  // clears what an earlier run left; the folder itself is not created here.
  fs::path dir = fs::temp_directory_path() / ("mossvale_gen_test_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  return dir;
}

int run_generator(const fs::path& out) {
  // Both paths are quoted so spaces survive the shell; the result is the status std::system
  // returns, and callers treat anything but 0 as a failed run.
  std::string cmd = std::string("\"") + MOSSVALE_GEN_EXE + "\" \"" + out.string() + "\"";
  return std::system(cmd.c_str());
}

// One generator run shared by the tests of this file.
class GeneratedMedia : public ::testing::Test {
 protected:
  // Runs once before every test of the suite, so all of them read the same output; a failed
  // generator run stops the suite here.
  static void SetUpTestSuite() {
    out_ = new fs::path(fresh_dir("a"));
    ASSERT_EQ(run_generator(*out_), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*out_);
    delete out_;
  }
  static fs::path* out_;
};
fs::path* GeneratedMedia::out_ = nullptr;

const std::vector<std::string>& contract_files() {
  // Built once on first use: 15 digit pictures, the loader, 22 assets, one sound, ten images (469
  // to 478) and two further resources, 51 paths in all.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "ddot", "dot", "M", "P"})
      f.push_back(std::string("media452/Digits/digit_") + d + ".jpg");
    f.push_back("media452/Notification/Loader.jpg");
    for (const char* a : {"ant.X", "ant01.jpg", "background_01.jpg", "background_02.jpg", "background_03.jpg",
                          "background_04.jpg", "background_05.jpg", "bug.jpg", "bug.X", "env.jpg", "forest.X",
                          "ladybird.X", "ladybirdWings01.jpg", "Leaves.dds", "Leaves_brunch.dds", "radii.jpg",
                          "Rays.jpg", "spider.X", "spider01.jpg", "spirals.jpg", "Tree_big.jpg", "Tree_small.jpg"})
      f.push_back(std::string("assets481/") + a);
    f.push_back("resources/SOUND_468.ogg");
    for (int id = 469; id <= 478; ++id) f.push_back("resources/Images_" + std::to_string(id) + ".jpg");
    // BITMAP_432 and BITMAP_434 are drawn by the scene after the generator
    // (scene_pictures_test.cpp).
    for (const char* r : {"BITMAP_437.bmp", "ICON_224.png"})
      f.push_back(std::string("resources/") + r);
    return f;
  }();
  return files;
}

TEST_F(GeneratedMedia, WritesExactlyTheContractFilesWithValidSignatures) {
  std::vector<std::string> found;
  // generic_string gives '/' separators so paths match the list; sorting both sides makes the
  // comparison ignore directory order, so any missing or extra file fails it.
  for (const auto& e : fs::recursive_directory_iterator(*out_))
    if (e.is_regular_file()) found.push_back(fs::relative(e.path(), *out_).generic_string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = contract_files();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  for (const std::string& name : expected) {
    std::string bytes = read_file(*out_ / name);
    // More than 16 bytes guarantees room for the longest signature, the 16-character .X header.
    ASSERT_GT(bytes.size(), 16u) << name;
    const std::map<std::string, std::string> signatures = {
        {".jpg", "\xFF\xD8\xFF"}, {".dds", "DDS "},  {".bmp", "BM"},
        {".png", "\x89PNG\r\n\x1A\n"}, {".ogg", "OggS"}, {".X", "xof 0303txt 0032"}};
    // The extension lookup is case-sensitive, so ".X" must stay upper-case to match the model
    // names.
    auto it = signatures.find(fs::path(name).extension().string());
    ASSERT_NE(it, signatures.end()) << name;
    EXPECT_EQ(bytes.substr(0, it->second.size()), it->second) << name;
  }
}

// Reads width and height from a baseline JPEG's SOF0 marker.
std::pair<int, int> jpeg_size(const std::string& b) {
  // Scanning starts after the two start-of-image bytes; each segment is 0xFF, a marker, then a
  // big-endian length that counts itself but not the marker, so a segment at 2 with length 16 puts
  // the next at 20. In SOF0 or SOF2 the height sits at +5..6 and the width at +7..8, returned as
  // {width, height}; a stray non-0xFF byte or no frame marker gives {0, 0}.
  for (size_t i = 2; i + 9 < b.size();) {
    if (uint8_t(b[i]) != 0xFF) return {0, 0};
    uint8_t marker = uint8_t(b[i + 1]);
    size_t len = (uint8_t(b[i + 2]) << 8) | uint8_t(b[i + 3]);
    if (marker == 0xC0 || marker == 0xC2)
      return {(uint8_t(b[i + 7]) << 8) | uint8_t(b[i + 8]), (uint8_t(b[i + 5]) << 8) | uint8_t(b[i + 6])};
    i += 2 + len;
  }
  return {0, 0};
}

// Little-endian 32-bit read; in a BMP the width lies at 18 and the height at 22, after the 14-byte
// file header and the info header's size field.
int le32(const std::string& b, size_t at) {
  return int(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8) | (uint8_t(b[at + 2]) << 16) | (uint8_t(b[at + 3]) << 24));
}

TEST_F(GeneratedMedia, PicturesHaveTheSizesTheProgramExpects) {
  struct Case {
    std::string file;
    int width, height;
  };
  const Case cases[] = {
      {"assets481/background_01.jpg", 1024, 1024}, {"assets481/background_05.jpg", 1024, 1024},
      {"resources/Images_469.jpg", 84, 84},        {"resources/Images_478.jpg", 84, 84},
  };
  for (const Case& c : cases) {
    auto [w, h] = jpeg_size(read_file(*out_ / c.file));
    EXPECT_EQ(w, c.width) << c.file;
    EXPECT_EQ(h, c.height) << c.file;
  }
  const Case bitmaps[] = {{"resources/BITMAP_437.bmp", 70, 70}};
  for (const Case& c : bitmaps) {
    std::string b = read_file(*out_ / c.file);
    EXPECT_EQ(le32(b, 18), c.width) << c.file;
    EXPECT_EQ(le32(b, 22), c.height) << c.file;
  }
}

TEST_F(GeneratedMedia, ModelsNameTheFramesAndAnimationsTheSceneLooksUp) {
  struct Case {
    std::string file;
    std::vector<std::string> frames;
    std::vector<std::string> animation_sets;
  };
  const Case cases[] = {
      {"forest.X",
       {"tree_branch01", "proto_frame", "path00", "path01", "path02", "fly_path00", "drops_path00", "leaf_path",
        "leaf_triangles", "Leaves00", "Branch00"},
       {}},
      {"spider.X", {}, {"move", "on_thread", "wait"}},
      {"ant.X", {}, {"move", "wait"}},
      {"bug.X", {}, {"move", "wait"}},
      {"ladybird.X", {}, {"move", "wait", "to_fly", "fly"}},
  };
  for (const Case& c : cases) {
    std::string text = read_file(*out_ / "assets481" / c.file);
    // Matches the exact header text "Frame name {", so it depends on the writer's spacing.
    for (const std::string& f : c.frames) EXPECT_NE(text.find("Frame " + f + " {"), std::string::npos) << c.file << " " << f;
    for (const std::string& a : c.animation_sets)
      EXPECT_NE(text.find("AnimationSet " + a + " {"), std::string::npos) << c.file << " " << a;
  }
}

// The second run is the build's own (the media it embeds, made by this same
// generator) when the build says where they are; otherwise a run of its own.
TEST_F(GeneratedMedia, SecondRunGivesIdenticalBytes) {
  fs::path second;
  bool own_run = true;
#ifdef MOSSVALE_BUILD_MEDIA_DIR
  // The stamp file beside the media folder marks a finished build output, which then stands in for
  // the second run.
  if (fs::exists(fs::path(MOSSVALE_BUILD_MEDIA_DIR).string() + ".stamp")) {
    second = MOSSVALE_BUILD_MEDIA_DIR;
    own_run = false;
  }
#endif
  if (own_run) {
    second = fresh_dir("b");
    ASSERT_EQ(run_generator(second), 0);
  }
  for (const std::string& name : contract_files())
    EXPECT_TRUE(read_file(*out_ / name) == read_file(second / name)) << name << " differs between runs";
  if (own_run) fs::remove_all(second);
}

TEST(GeneratorCommandLine, MissingOutputFolderArgumentFails) {
  // Called with no output folder and its output discarded; only a nonzero exit status passes.
  std::string cmd = std::string("\"") + MOSSVALE_GEN_EXE + "\" > /dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
