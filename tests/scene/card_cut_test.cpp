// Picture cards cut to what their picture can show: the outline holds every
// pixel the alpha test can pass, and the cut card draws each of those points
// where, and as, the whole card did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "device/image.h"
#include "scene/card_cut.h"
#include "scene/card_outline.h"

namespace mossvale {
namespace {

constexpr std::uint8_t kReference = 170;

// A clear picture with the given texels opaque.
Image picture_with(std::uint32_t size, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& opaque) {
  Image picture(size, size);
  for (auto [x, y] : opaque) picture.rgba[(std::size_t{y} * size + x) * 4 + 3] = 255;
  return picture;
}

// Whether (u, v) lies inside the outline (a band's trapezoid holds it).
bool inside(const CardOutline& outline, float u, float v) {
  for (const std::vector<OutlineLine>& run : outline)
    for (std::size_t k = 1; k < run.size(); ++k) {
      const OutlineLine &a = run[k - 1], &b = run[k];
      if (v < a.v || v > b.v) continue;
      const float t = (v - a.v) / (b.v - a.v);
      if (u >= a.u_left + t * (b.u_left - a.u_left) && u <= a.u_right + t * (b.u_right - a.u_right)) return true;
    }
  return false;
}

TEST(CardOutline, HoldsEveryTexelTheTestCanPassAndLittleElse) {
  struct Case {
    const char* what;
    Image picture;
    std::vector<std::pair<float, float>> inside;   // (u, v) the outline must hold
    std::vector<std::pair<float, float>> outside;  // and must leave out
    float most_area;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stalk;
  for (std::uint32_t y = 0; y < 64; ++y) stalk.push_back({32, y});
  Image opaque(16, 16);
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  Image just_under = opaque;
  for (std::size_t i = 3; i < just_under.rgba.size(); i += 4) just_under.rgba[i] = 100;
  const Case cases[] = {
      {"a clear picture shows nothing", picture_with(64, {}), {}, {{0.5f, 0.5f}}, 0.0f},
      {"an alpha well under the reference shows nothing", just_under, {}, {{0.5f, 0.5f}}, 0.0f},
      {"an opaque picture shows all of it", opaque, {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}}, {}, 1.0f},
      {"one texel, with a filtered read's reach about it",
       picture_with(64, {{40, 20}}),
       {{40.5f / 64, 20.5f / 64}, {39.2f / 64, 19.2f / 64}, {41.8f / 64, 21.8f / 64}},
       {{10.0f / 64, 20.5f / 64}, {40.5f / 64, 60.0f / 64}},
       0.15f},
      {"a texel at the edge reaches round to the far edge (a band spans both)",
       picture_with(64, {{0, 20}}),
       {{0.2f / 64, 20.5f / 64}, {63.8f / 64, 20.5f / 64}},
       {{32.0f / 64, 50.0f / 64}},
       0.5f},
      {"a stalk down the middle: a narrow outline", picture_with(64, stalk), {{32.5f / 64, 0.0f}, {32.5f / 64, 1.0f}},
       {{5.0f / 64, 0.5f}, {59.0f / 64, 0.5f}}, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CardOutline outline = card_outline(c.picture, kReference, 8);
    for (auto [u, v] : c.inside) EXPECT_TRUE(inside(outline, u, v)) << u << ", " << v;
    for (auto [u, v] : c.outside) EXPECT_FALSE(inside(outline, u, v)) << u << ", " << v;
    EXPECT_LE(outline_area(outline), c.most_area + 1e-6f);
    // Bands share their lines: each run's lines go strictly down.
    for (const std::vector<OutlineLine>& run : outline) {
      ASSERT_GE(run.size(), 2u);
      for (std::size_t k = 1; k < run.size(); ++k) EXPECT_LT(run[k - 1].v, run[k].v);
    }
  }
}

TEST(CardOutline, AMipLevelsAverageThatPassesIsHeld) {
  // Texels of alpha 200 in a 2 x 2 block: at the next level their average
  // passes too, and a read of that level reaches a texel further out.
  Image picture(32, 32);
  for (std::uint32_t y = 12; y < 16; ++y)
    for (std::uint32_t x = 12; x < 16; ++x) picture.rgba[(y * 32 + x) * 4 + 3] = 200;
  const std::vector<bool> can_show = texels_that_can_show(picture, kReference);
  // Level 2's texel (3, 3) covers 12..15; its reads reach two of its texels'
  // half widths further: 10 .. 17 and beyond by the rounding margin.
  EXPECT_TRUE(can_show[10 * 32 + 10]);
  EXPECT_TRUE(can_show[17 * 32 + 17]);
  EXPECT_FALSE(can_show[0]);
  EXPECT_FALSE(can_show[31 * 32 + 31]);
}

// A mesh of the given quads, each two triangles over the picture's corners.
struct CardSpec {
  Vec3 origin, across, down;
  bool flip_winding = false;
  bool odd_normal = false;  // one corner's normal differs: not a card
};

Mesh card_mesh(const std::vector<CardSpec>& cards, bool with_stray_triangle = false) {
  Mesh m;
  m.fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
  m.stride = mesh_vertex_stride(m.fvf);
  std::vector<std::uint32_t> indices;
  const auto add = [&](Vec3 p, Vec3 n, float u, float v) {
    const float data[8] = {p.x, p.y, p.z, n.x, n.y, n.z, u, v};
    m.vertices.insert(m.vertices.end(), reinterpret_cast<const std::uint8_t*>(data),
                      reinterpret_cast<const std::uint8_t*>(data) + sizeof data);
    return m.vertex_count++;
  };
  for (const CardSpec& c : cards) {
    const Vec3 n(0, 0, 1);
    const std::uint32_t a = add(c.origin, n, 0, 0), b = add(c.origin + c.across, n, 1, 0);
    const std::uint32_t d = add(c.origin + c.down, c.odd_normal ? Vec3(0, 1, 0) : n, 0, 1);
    const std::uint32_t e = add(c.origin + c.across + c.down, n, 1, 1);
    if (c.flip_winding)
      indices.insert(indices.end(), {a, d, b, b, d, e});
    else
      indices.insert(indices.end(), {a, b, d, b, e, d});
  }
  if (with_stray_triangle) {
    const std::uint32_t a = add(Vec3(9, 9, 9), Vec3(0, 0, 1), 0.3f, 0.3f);
    const std::uint32_t b = add(Vec3(10, 9, 9), Vec3(0, 0, 1), 0.4f, 0.3f);
    const std::uint32_t c = add(Vec3(9, 10, 9), Vec3(0, 0, 1), 0.3f, 0.4f);
    indices.insert(indices.end(), {a, b, c});
  }
  m.face_count = static_cast<std::uint32_t>(indices.size() / 3);
  m.options = kMesh32Bit;
  set_mesh_indices(m, indices);
  m.attributes.assign(m.face_count, 5);
  m.attribute_table = {AttributeRange{5, 0, m.face_count, 0, m.vertex_count}};
  return m;
}

struct CutVertex {
  Vec3 position, normal;
  float u, v;
};
CutVertex vertex_of(const Mesh& m, std::uint32_t i) {
  CutVertex out;
  std::memcpy(&out, &m.vertices[std::size_t{i} * m.stride], sizeof out);
  return out;
}

float uv_area(const CutVertex& a, const CutVertex& b, const CutVertex& c) {
  return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

TEST(CutCards, EachPointOfTheOutlineIsWhereTheWholeCardPutItAndFacesTurnAsTheyDid) {
  const Image picture = picture_with(32, {{10, 5}, {11, 5}, {20, 25}});
  const CardOutline outline = card_outline(picture, kReference, 4);
  const CardSpec cards[] = {{Vec3(0, 0, 0), Vec3(8, 0, 0), Vec3(0, -8, 0)},
                            {Vec3(1, 2, 3), Vec3(2, 0, 1), Vec3(0, -6, 0), true}};
  for (const CardSpec& card : cards) {
    SCOPED_TRACE(card.flip_winding ? "wound the other way" : "wound one way");
    const Mesh whole = card_mesh({card});
    const std::optional<Mesh> cut = cut_cards(whole, 5, outline);
    ASSERT_TRUE(cut.has_value());
    ASSERT_EQ(cut->attribute_table.size(), 1u);
    EXPECT_EQ(cut->attribute_table[0].attrib_id, 5u);
    const float whole_sign = uv_area(vertex_of(whole, whole.index(0)), vertex_of(whole, whole.index(1)),
                                     vertex_of(whole, whole.index(2)));
    for (std::uint32_t f = 0; f < cut->face_count; ++f) {
      const CutVertex a = vertex_of(*cut, cut->index(3 * f)), b = vertex_of(*cut, cut->index(3 * f + 1));
      const CutVertex c = vertex_of(*cut, cut->index(3 * f + 2));
      EXPECT_GT(uv_area(a, b, c) * whole_sign, 0.0f) << "face " << f;
      for (const CutVertex& x : {a, b, c}) {
        const Vec3 expected = card.origin + card.across * x.u + card.down * x.v;
        EXPECT_LT(vec_length(x.position - expected), 1e-4f);
        EXPECT_EQ(x.normal, Vec3(0, 0, 1));
      }
    }
    // The opaque texels' centres lie in some face of the cut card.
    for (auto [u, v] : {std::pair{10.5f / 32, 5.5f / 32}, std::pair{20.5f / 32, 25.5f / 32}}) {
      bool held = false;
      for (std::uint32_t f = 0; f < cut->face_count && !held; ++f) {
        const CutVertex a = vertex_of(*cut, cut->index(3 * f)), b = vertex_of(*cut, cut->index(3 * f + 1));
        const CutVertex c = vertex_of(*cut, cut->index(3 * f + 2));
        const CutVertex p{{}, {}, u, v};
        const float s1 = uv_area(a, b, p), s2 = uv_area(b, c, p), s3 = uv_area(c, a, p);
        held = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
      }
      EXPECT_TRUE(held) << u << ", " << v;
    }
  }
}

TEST(CutCards, OnlyCardsAreCutAndOtherFacesAreKept) {
  const CardOutline outline = card_outline(picture_with(32, {{16, 16}}), kReference, 4);
  const CardSpec plain{Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(0, -4, 0)};
  CardSpec odd = plain;
  odd.odd_normal = true;
  // Lit differently at one corner, the card's points would not keep their colour.
  EXPECT_FALSE(cut_cards(card_mesh({odd}), 5, outline).has_value());
  EXPECT_FALSE(cut_cards(card_mesh({plain}), 6, outline).has_value()) << "no such subset";
  // A card and a stray triangle: the triangle comes through as it was.
  const std::optional<Mesh> cut = cut_cards(card_mesh({plain}, true), 5, outline);
  ASSERT_TRUE(cut.has_value());
  bool stray_kept = false;
  for (std::uint32_t f = 0; f < cut->face_count; ++f)
    stray_kept = stray_kept || vertex_of(*cut, cut->index(3 * f)).position == Vec3(9, 9, 9);
  EXPECT_TRUE(stray_kept);
  // An outline of nothing leaves only the stray triangle.
  const std::optional<Mesh> emptied = cut_cards(card_mesh({plain}, true), 5, CardOutline{});
  ASSERT_TRUE(emptied.has_value());
  EXPECT_EQ(emptied->face_count, 1u);
}

}  // namespace
}  // namespace mossvale
