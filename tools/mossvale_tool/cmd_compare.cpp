// mossvale-tool compare A.png B.png [--limit L] [--where WITH.png WITHOUT.png]
// Prints how far two pictures of the same size lie apart: the mean absolute
// difference per colour channel and the largest one. Exit status 1 when the
// worst channel's mean exceeds L levels (default 2), or the pictures cannot
// be read or differ in size. With --where only the pixels where WITH and
// WITHOUT differ count: the pixels of a part, from snapshots with the part
// and without it (snapshot --hide).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "device/image_compare.h"
#include "device/picture_decode.h"
#include "tools/mossvale_tool/command.h"

namespace mossvale::tool {
namespace {

bool read_png(const char* path, Image& out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedPicture picture;
  if (bytes.empty() || !decode_png(bytes.data(), bytes.size(), picture) || picture.levels.empty()) return false;
  out = std::move(picture.levels.front());
  return true;
}

void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool compare A.png B.png [--limit LEVELS] [--where WITH.png WITHOUT.png]\n"
             "  prints the mean difference of each colour channel of two pictures of one size;\n"
             "  ends with 1 when the worst channel differs by more than LEVELS (2) on average;\n"
             "  with --where, only over the pixels where WITH and WITHOUT differ (a part's pixels)\n",
             out);
}

int run_compare(std::span<char*> args) {
  std::vector<const char*> files, where;
  double limit = 2.0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (std::string_view(args[i]) == "--where" && i + 2 < args.size()) {
      where = {args[i + 1], args[i + 2]};
      i += 2;
    } else if (std::string_view(args[i]) == "--limit" && i + 1 < args.size()) {
      char* end = nullptr;
      limit = std::strtod(args[++i], &end);
      if (end == args[i] || *end != '\0' || !(limit >= 0.0)) {
        std::fprintf(stderr, "compare: --limit wants a number of levels\n");
        return 2;
      }
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) {
    help(stderr);
    return 2;
  }
  Image a, b;
  for (int k = 0; k < 2; ++k)
    if (!read_png(files[k], k == 0 ? a : b)) {
      std::fprintf(stderr, "compare: cannot read %s as a PNG picture\n", files[k]);
      return 1;
    }
  PictureDifference d;
  if (where.empty()) {
    d = picture_difference(a, b);
  } else {
    Image with, without;
    for (int k = 0; k < 2; ++k)
      if (!read_png(where[k], k == 0 ? with : without)) {
        std::fprintf(stderr, "compare: cannot read %s as a PNG picture\n", where[k]);
        return 1;
      }
    d = picture_difference_where(a, b, with, without);
    if (d.same_size && d.pixels == 0) {
      std::fprintf(stderr, "compare: %s and %s do not differ: no pixels to measure\n", where[0], where[1]);
      return 1;
    }
  }
  if (!d.same_size) {
    std::fprintf(stderr, "compare: the pictures differ in size\n");
    return 1;
  }
  if (!where.empty()) std::printf("over %zu pixels: ", d.pixels);
  std::printf("mean difference per channel (levels): red %.3f, green %.3f, blue %.3f; largest %d\n", d.mean[0],
              d.mean[1], d.mean[2], d.largest);
  return d.worst_mean() <= limit ? 0 : 1;
}

const CommandRegistration reg{"compare", "mean difference per colour channel of two pictures", &run_compare, &help};

}  // namespace
}  // namespace mossvale::tool
