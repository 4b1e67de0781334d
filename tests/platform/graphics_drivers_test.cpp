// Mesa's software OpenGL: told from a graphics card by its renderer's name,
// and given a spare drawing thread once, never over the user's own setting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/graphics_drivers.h"

namespace mossvale {
namespace {

// Keeps the variable as the test found it.
class DrawingThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("LP_NUM_THREADS")) saved_ = v;
  }
  void TearDown() override {
    if (saved_)
      setenv("LP_NUM_THREADS", saved_->c_str(), 1);
    else
      unsetenv("LP_NUM_THREADS");
  }
  std::optional<std::string> saved_;
};

TEST_F(DrawingThreadsTest, AUserSettingStands) {
  for (const char* value : {"1", "7"}) {
    setenv("LP_NUM_THREADS", value, 1);
    EXPECT_EQ(spare_software_drawing_thread(), std::atoi(value));
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), value);
  }
}

TEST_F(DrawingThreadsTest, UnsetItBecomesOneMoreThanTheProcessors) {
  unsetenv("LP_NUM_THREADS");
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const int threads = spare_software_drawing_thread();
  if (processors >= 16) {
    EXPECT_EQ(threads, 0);
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"), nullptr);
  } else {
    EXPECT_EQ(threads, processors + 1);
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    EXPECT_EQ(std::atoi(std::getenv("LP_NUM_THREADS")), threads);
    // A second call keeps what the first set.
    EXPECT_EQ(spare_software_drawing_thread(), threads);
  }
}

TEST(SoftwareRendererTest, ToldByTheRenderersName) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 Software Rasterizer", true},
      {"LLVMPIPE", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace mossvale
