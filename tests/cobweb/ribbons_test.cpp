// Threads as ribbons: quads per link, v by length along the thread, the
// zero-width frame chain, the wider spiral, the thread being laid.
#include <gtest/gtest.h>

#include <cmath>

#include "cobweb/ribbons.h"
#include "device/math/geometry.h"
#include "tests/cobweb/web_fixtures.h"

namespace mossvale {
namespace {

Cobweb flat_web() {
  Cobweb web;
  web.normal = Vec3(0.0f, 1.0f, 0.0f);  // the web lies in the x-z plane
  web.ribbon_width = 0.5f;
  return web;
}

float ribbon_width_of(const RibbonBuffer& b, std::size_t quad) {
  return vec_distance(b.vertices[quad * 4].position, b.vertices[quad * 4 + 1].position);
}

TEST(Ribbons, ARadiusOfThreeLinksGivesThreeQuadsWithLengthFractions) {
  Cobweb web = flat_web();
  // Links of length 1, 2 and 5: L = 8.
  web.radii.push_back(testing::make_thread(web, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {8, 0, 0}}));
  WebRibbons r;
  rebuild_geometry(web, r);
  ASSERT_EQ(r.radii.vertex_count(), 12u);
  ASSERT_EQ(r.radii.index_count(), 18u);
  const float ends[] = {0.0f, 1.0f / 8.0f, 3.0f / 8.0f, 1.0f};
  for (std::size_t q = 0; q < 3; ++q) {
    const RibbonVertex* v = &r.radii.vertices[q * 4];
    EXPECT_FLOAT_EQ(v[0].v, ends[q]);
    EXPECT_FLOAT_EQ(v[1].v, ends[q]);
    EXPECT_FLOAT_EQ(v[2].v, ends[q + 1]);
    EXPECT_FLOAT_EQ(v[3].v, ends[q + 1]);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[1].u, 0.0f);
    // Offset across the link, in the web plane, by the half width each side.
    EXPECT_NEAR(ribbon_width_of(r.radii, q), 2.0f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(v[0].position.y, 0.0f);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k].normal.y, 1.0f);
  }
  const std::uint16_t first[] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.radii.indices[static_cast<std::size_t>(i)], first[i]);
    EXPECT_EQ(r.radii.indices[12 + static_cast<std::size_t>(i)], first[i] + 8);
  }
}

TEST(Ribbons, FrameLinksHaveNoWidthButAnchorThreadsInTheFrameListDo) {
  Cobweb web = flat_web();
  web.frame_threads.push_back(testing::make_thread(web, {{0, 0, 0}, {4, 0, 0}}));
  web.links[static_cast<std::size_t>(web.frame_threads[0].links[0])].kind = FrameLink;
  web.frame_threads.push_back(testing::make_thread(web, {{0, 0, 1}, {4, 0, 1}}));  // an anchor thread
  WebRibbons r;
  rebuild_geometry(web, r);
  ASSERT_EQ(r.frame.quad_count, 2u);
  EXPECT_FLOAT_EQ(ribbon_width_of(r.frame, 0), 0.0f);
  EXPECT_NEAR(ribbon_width_of(r.frame, 1), 1.0f, 1e-6f);
}

TEST(Ribbons, SpiralRibbonsAreHalfAsWideAgain) {
  Cobweb web = flat_web();
  web.radii.push_back(testing::make_thread(web, {{0, 0, 0}, {4, 0, 0}}));
  web.spiral_threads.push_back(testing::make_thread(web, {{0, 0, 2}, {4, 0, 2}}));
  WebRibbons r;
  rebuild_geometry(web, r);
  EXPECT_NEAR(ribbon_width_of(r.spiral, 0), 1.5f * ribbon_width_of(r.radii, 0), 1e-6f);
}

// A small picture widens thin ribbons to the minimum and dims them so that
// the light they add (colour squared times width) stays the same; ribbons
// already wider than the minimum keep their width and colour.
struct WideningCase {
  float min_half_width;
  float radius_half, spiral_half, radius_light, spiral_light;
};
class RibbonWidening : public ::testing::TestWithParam<WideningCase> {};

TEST_P(RibbonWidening, ThinRibbonsAreWidenedAndDimmed) {
  const WideningCase& c = GetParam();
  Cobweb web = flat_web();  // half widths 0.5 (radii) and 0.75 (spiral)
  web.radii.push_back(testing::make_thread(web, {{0, 0, 0}, {4, 0, 0}}));
  web.frame_threads.push_back(testing::make_thread(web, {{0, 0, 1}, {4, 0, 1}}));
  web.spiral_threads.push_back(testing::make_thread(web, {{0, 0, 2}, {4, 0, 2}}));
  WebRibbons r;
  r.look.min_half_width = c.min_half_width;
  rebuild_geometry(web, r);
  EXPECT_NEAR(ribbon_width_of(r.radii, 0), 2.0f * c.radius_half, 1e-5f);
  EXPECT_NEAR(ribbon_width_of(r.frame, 0), 2.0f * c.radius_half, 1e-5f);
  EXPECT_NEAR(ribbon_width_of(r.spiral, 0), 2.0f * c.spiral_half, 1e-5f);
  EXPECT_NEAR(drawn_brightness(radius_half_width(web), r.look), c.radius_light, 1e-5f);
  EXPECT_NEAR(drawn_brightness(spiral_half_width(web), r.look), c.spiral_light, 1e-5f);
  // Light added over the width: colour squared times width, kept.
  const float light = c.radius_light * c.radius_light * c.radius_half;
  EXPECT_NEAR(light, 0.5f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, RibbonWidening,
    ::testing::Values(WideningCase{0.0f, 0.5f, 0.75f, 1.0f, 1.0f},          // no minimum (no view yet)
                      WideningCase{0.3f, 0.5f, 0.75f, 1.0f, 1.0f},          // a large picture: unchanged
                      WideningCase{0.6f, 0.6f, 0.75f, 0.9128709f, 1.0f},    // the radii only
                      WideningCase{2.0f, 2.0f, 2.0f, 0.5f, 0.6123724f}));  // a small picture: both

TEST(Ribbons, AWidthOrMinimumThatIsNoNumberLeavesTheColourAlone) {
  ThreadLook look;
  look.min_half_width = 1.0f;
  EXPECT_FLOAT_EQ(drawn_brightness(0.0f, look), 1.0f);
  EXPECT_FLOAT_EQ(drawn_brightness(std::nanf(""), look), 1.0f);
  look.min_half_width = std::nanf("");
  EXPECT_FLOAT_EQ(drawn_half_width(0.5f, look), 0.5f);
  EXPECT_FLOAT_EQ(drawn_brightness(0.5f, look), 1.0f);
}

TEST(Ribbons, AWebThatShrinksDrawsOnlyWhatIsLeft) {
  Cobweb web = flat_web();
  web.radii.push_back(testing::make_thread(web, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  web.radii.push_back(testing::make_thread(web, {{0, 0, 1}, {1, 0, 1}}));
  RibbonBuffer b;
  build_ribbons(web, web.radii, b, 0.5f);
  EXPECT_EQ(b.quad_count, 3u);
  web.radii.pop_back();
  build_ribbons(web, web.radii, b, 0.5f);
  EXPECT_EQ(b.quad_count, 2u);
  EXPECT_EQ(b.vertex_count(), 8u);
  EXPECT_GE(b.vertices.size(), 12u);  // the storage stays for the next growth
  web.radii.clear();
  build_ribbons(web, web.radii, b, 0.5f);
  EXPECT_EQ(b.quad_count, 0u);
}

TEST(Ribbons, LinksWithEndsOutsideTheWebAreLeftOutAndZeroLengthThreadsStayFinite) {
  Cobweb web = flat_web();
  WebThread t = testing::make_thread(web, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  web.links[static_cast<std::size_t>(t.links[1])].b = 99;  // the end still being dragged
  web.radii.push_back(t);
  RibbonBuffer b;
  build_ribbons(web, web.radii, b, 0.5f);
  ASSERT_EQ(b.quad_count, 1u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(b.vertices[i].v, 0.0f);
    EXPECT_EQ(b.vertices[i].position.x, 0.0f);
  }
}

TEST(Ribbons, NoMoreQuadsThanSixteenBitIndicesCanAddress) {
  Cobweb web = flat_web();
  WebThread t;
  t.nodes.push_back(web.add_node(Vec3(0, 0, 0), 1.0f, 0));
  for (std::size_t k = 1; k <= kMaxRibbonQuads + 10; ++k) {
    t.nodes.push_back(web.add_node(Vec3(static_cast<float>(k), 0, 0), 1.0f, 0));
    WebLink l;
    l.a = t.nodes[k - 1];
    l.b = t.nodes[k];
    web.links.push_back(l);
    t.links.push_back(static_cast<std::int32_t>(web.links.size() - 1));
  }
  web.radii.push_back(t);
  RibbonBuffer b;
  build_ribbons(web, web.radii, b, 0.5f);
  EXPECT_EQ(b.quad_count, kMaxRibbonQuads);
  EXPECT_EQ(b.indices[b.index_count() - 2], 65535);
}

TEST(Ribbons, TheThreadBeingLaidIsTwoQuadsMeetingInTheMiddle) {
  Cobweb web = flat_web();
  const WebThread t = testing::make_thread(web, {{0, 0, 0}, {4, 0, 0}});
  RibbonBuffer b;
  build_laying_ribbon(web, t, b, 0.5f);
  ASSERT_EQ(b.quad_count, 2u);
  ASSERT_EQ(b.index_count(), 12u);
  const float vs[] = {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1};
  const float xs[] = {0, 0, 2, 2, 2, 2, 4, 4};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(b.vertices[i].v, vs[i]);
    EXPECT_FLOAT_EQ(b.vertices[i].position.x, xs[i]);
    EXPECT_FLOAT_EQ(b.vertices[i].u, i % 2 == 0 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(b.indices[6], 4);
  // A thread without two valid ends gives nothing to draw.
  WebThread broken{{0, 42}, {0}, 0};
  build_laying_ribbon(web, broken, b, 0.5f);
  EXPECT_EQ(b.quad_count, 0u);
}

}  // namespace
}  // namespace mossvale
