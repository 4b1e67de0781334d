// mossvale-tool state: what a web-state file holds.
//
//   state info FILE|--resource NAME
//
// Prints the counts of each section (thread lists with their stored and
// computed check sums, nodes, links, the side-node and sector lists, drops,
// leaves) and whether the file fits the scene as this program builds it: the
// scene is built headless from the embedded archive and the file is loaded
// into it. Exit code 0 when the file fits, 1 when it does not, 2 on bad use.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/media_archives.h"
#include "cobweb/cobweb.h"
#include "device/null_device.h"
#include "resources/resources.h"
#include "scene/scene.h"
#include "tools/mossvale_tool/command.h"

namespace mossvale::tool {
namespace {

const char* const kUsage = "usage: mossvale-tool state info FILE|--resource NAME\n";

// Reads a count followed by `width`-byte elements, skipping the elements.
bool skip_counted(StateCursor& c, std::size_t width, std::int32_t& count) {
  if (!c.read_i32(count) || count < 0) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * width;
  if (bytes > c.remaining()) return false;
  c.position += bytes;
  return true;
}

bool describe_thread_list(StateCursor& c, const char* name) {
  std::int32_t threads = 0;
  if (!c.read_i32(threads) || threads < 0) return false;
  WebThreadList list;
  for (std::int32_t t = 0; t < threads; ++t) {
    WebThread& thread = list.emplace_back();
    for (std::vector<std::int32_t>* indices : {&thread.nodes, &thread.links}) {
      std::int32_t n = 0;
      if (!c.read_i32(n) || n < 0 || static_cast<std::size_t>(n) > c.remaining() / 4) return false;
      indices->resize(static_cast<std::size_t>(n));
      for (std::int32_t& v : *indices)
        if (!c.read_i32(v)) return false;
    }
    if (!c.read_u8(thread.fixed)) return false;
  }
  std::int32_t stored = 0;
  if (!c.read_i32(stored)) return false;
  const std::int32_t computed = thread_list_check_sum(list);
  std::printf("  %-22s %6d threads   check sum %5d stored, %5d computed%s\n", name, threads, stored, computed,
              stored == computed ? "" : "   MISMATCH");
  return true;
}

// Prints the sections; false where the bytes end before their counts do.
bool describe(const std::vector<std::uint8_t>& bytes) {
  StateCursor c{bytes.data(), bytes.size(), 0};
  std::printf("web section\n");
  for (const char* name : {"spare threads", "frame threads", "radii", "spiral threads"})
    if (!describe_thread_list(c, name)) return false;
  std::int32_t count = 0;
  if (!skip_counted(c, 56, count)) return false;
  std::printf("  %-22s %6d\n", "nodes", count);
  if (!skip_counted(c, 24, count)) return false;
  std::printf("  %-22s %6d\n", "links", count);
  const struct {
    const char* name;
    std::size_t width;
  } lists[] = {{"radius next side node", 4}, {"radius prev side node", 4}, {"sector anchor thread", 4},
               {"sector anchored", 1}};
  for (const auto& l : lists) {
    if (!skip_counted(c, l.width, count)) return false;
    std::printf("  %-22s %6d\n", l.name, count);
  }
  std::printf("drops section\n");
  if (!skip_counted(c, 8, count)) return false;
  std::printf("  %-22s %6d\n", "drops", count);
  std::printf("leaves section\n");
  std::int32_t leaves = 0;
  if (!c.read_i32(leaves) || leaves < 0) return false;
  std::int64_t nodes = 0, links = 0;
  for (std::int32_t i = 0; i < leaves; ++i) {
    if (!skip_counted(c, 4, count)) return false;
    nodes += count;
    if (!skip_counted(c, 4, count)) return false;
    links += count;
  }
  std::printf("  %-22s %6d (%lld net nodes, %lld net links)\n", "leaves", leaves, static_cast<long long>(nodes),
              static_cast<long long>(links));
  if (c.remaining() != 0) std::printf("  %zu bytes after the last section\n", c.remaining());
  return true;
}

int run_state(std::span<char*> args) {
  if (args.size() < 2 || std::string(args[0]) != "info") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  ensure_resources_linked();
  std::vector<std::uint8_t> bytes;
  std::string source = args[1];
  if (source == "--resource") {
    if (args.size() != 3) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    source = args[2];
    bytes = extract_asset_entry(source);
    if (bytes.empty()) {
      std::fprintf(stderr, "state: no entry \"%s\" in the asset archive\n", source.c_str());
      return 1;
    }
  } else {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "state: cannot read %s\n", source.c_str());
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::printf("%s: %zu bytes\n", source.c_str(), bytes.size());
  if (!describe(bytes)) std::printf("  the file ends before its counts do\n");

  NullDevice device(800, 600);
  Scene scene;
  if (failed(scene.create_device_resources(device))) {
    std::fprintf(stderr, "state: the scene could not be built\n");
    return 1;
  }
  std::printf("scene creates %zu nodes, %zu links, %zu leaves before a load\n", scene.cobweb().nodes.size(),
              scene.cobweb().links.size(), scene.leaves().size());
  const bool fits = scene.load_state(bytes) == 1;
  std::printf("fits the scene's creation order: %s\n", fits ? "yes" : "no");
  return fits ? 0 : 1;
}

const CommandRegistration reg{"state", "describe a web-state file and try it on the scene", &run_state,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
