// The scene's still pictures (the preview's and the dialog's): the crop that
// gives each its proportions, and the pictures the build drew: their sizes,
// and the same bytes when drawn again from the same media.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scene_pictures/scene_pictures.h"

namespace fs = std::filesystem;

namespace mossvale::scene_pictures {
namespace {

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int le32(const std::string& b, std::size_t at) {
  return int(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8) | (std::uint8_t(b[at + 2]) << 16) |
             (std::uint8_t(b[at + 3]) << 24));
}

// A frame whose pixels name their own position: red = x / width, green =
// y / height, so a crop's corners tell which window of the frame it took.
gen::Image position_frame(int width, int height) {
  gen::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      img.at(x, y) = gen::rgb((x + 0.5f) / float(width), (y + 0.5f) / float(height), 0);
  return img;
}

TEST(ScenePictureCrop, TakesTheMiddleAtTheAskedProportions) {
  struct Case {
    int frame_w, frame_h, w, h;
    float left, right, top, bottom;  // the window of the frame, in fractions
  };
  const Case cases[] = {
      // Narrower than 4:3: the sides go.
      {760, 570, 190, 144, 0.5f - 0.5f * 752 / 760, 0.5f + 0.5f * 752 / 760, 0, 1},
      // Wider than 4:3: top and bottom go.
      {760, 570, 155, 115, 0, 1, 0.5f - 0.5f * 564 / 570, 0.5f + 0.5f * 564 / 570},
      // The same proportions: the whole frame.
      {800, 600, 200, 150, 0, 1, 0, 1},
      // A tall picture from a wide frame.
      {800, 600, 30, 60, 0.5f - 0.5f * 300 / 800, 0.5f + 0.5f * 300 / 800, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const gen::Image out = centre_crop(position_frame(c.frame_w, c.frame_h), c.w, c.h);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    // A corner pixel averages the frame's pixels under it: about half a
    // picture pixel in from the window's edge.
    const float half_x = (c.right - c.left) / float(c.w) / 2, half_y = (c.bottom - c.top) / float(c.h) / 2;
    EXPECT_NEAR(out.at(0, 0).r, c.left + half_x, 0.01f);
    EXPECT_NEAR(out.at(c.w - 1, 0).r, c.right - half_x, 0.01f);
    EXPECT_NEAR(out.at(0, 0).g, c.top + half_y, 0.01f);
    EXPECT_NEAR(out.at(0, c.h - 1).g, c.bottom - half_y, 0.01f);
  }
}

TEST(ScenePictureCrop, NoSizeGivesAnEmptyPicture) {
  EXPECT_EQ(centre_crop(gen::Image(), 10, 10).width, 10);
  EXPECT_EQ(centre_crop(position_frame(8, 6), 0, 5).pixels.size(), 0u);
}

#ifdef MOSSVALE_BUILD_MEDIA_DIR
// The build's pictures have the sizes the program expects, and drawing them
// again from the same media (off-screen, no display) gives the same bytes.
TEST(ScenePictures, TheBuildsPicturesRepeatExactly) {
  const fs::path media = MOSSVALE_BUILD_MEDIA_DIR;
  if (!fs::exists(media.string() + ".pictures.stamp")) GTEST_SKIP() << "no pictures drawn by this build";
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {{"BITMAP_432.bmp", 155, 115}, {"BITMAP_434.bmp", 190, 144}};
  for (const auto& p : pictures) {
    const std::string bytes = read_file(media / "resources" / p.name);
    ASSERT_GT(bytes.size(), 54u) << p.name;
    EXPECT_EQ(bytes.substr(0, 2), "BM") << p.name;
    EXPECT_EQ(le32(bytes, 18), p.width) << p.name;
    EXPECT_EQ(le32(bytes, 22), p.height) << p.name;
  }
  const fs::path again = fs::temp_directory_path() / ("mossvale_scene_pictures_" + std::to_string(::getpid()));
  fs::remove_all(again);
  fs::create_directories(again);
  fs::copy(media / "assets481", again / "assets481", fs::copy_options::recursive);
  const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen \"") + MOSSVALE_SCENE_PICTURES_EXE + "\" \"" +
                          again.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const auto& p : pictures)
    EXPECT_TRUE(read_file(media / "resources" / p.name) == read_file(again / "resources" / p.name))
        << p.name << " differs from the build's";
  fs::remove_all(again);
}
#endif

}  // namespace
}  // namespace mossvale::scene_pictures
