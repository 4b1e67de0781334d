#pragma once
// The entries of the two embedded archives, in archive order, as the program
// requests them.
#include <array>
#include <string_view>

#include "assets/media_archives.h"

namespace mossvale {

// Archive 452: solid, not encrypted. The two folder entries come first.
inline constexpr std::array<std::string_view, 2> kMediaArchiveFolders{"Digits", "Notification"};
inline constexpr std::array<std::string_view, 16> kMediaArchiveFiles{
    "Digits\\digit_0.jpg",    "Digits\\digit_1.jpg",   "Digits\\digit_2.jpg", "Digits\\digit_3.jpg",
    "Digits\\digit_4.jpg",    "Digits\\digit_5.jpg",   "Digits\\digit_6.jpg", "Digits\\digit_7.jpg",
    "Digits\\digit_8.jpg",    "Digits\\digit_9.jpg",   "Digits\\digit_A.jpg", "Digits\\digit_ddot.jpg",
    "Digits\\digit_dot.jpg",  "Digits\\digit_M.jpg",   "Digits\\digit_P.jpg", "Notification\\Loader.jpg"};

// Archive 481: not solid, every entry encrypted with the asset password.
inline constexpr std::array<std::string_view, 24> kAssetArchiveFiles{
    "ant.X",          "ant01.jpg",          "background_01.jpg",   "background_02.jpg", "background_03.jpg",
    "background_04.jpg", "background_05.jpg", "bug.jpg",           "bug.X",             "cobweb_half.dat",
    "cobweb_quarter.dat", "env.jpg",         "forest.X",            "ladybird.X",        "ladybirdWings01.jpg",
    "Leaves.dds",     "Leaves_brunch.dds",  "radii.jpg",           "Rays.jpg",          "spider.X",
    "spider01.jpg",   "spirals.jpg",        "Tree_big.jpg",        "Tree_small.jpg"};

}  // namespace mossvale
