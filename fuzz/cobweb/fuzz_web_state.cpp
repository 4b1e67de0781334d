// Web-state reader on arbitrary bytes. A loaded web must be usable: its
// threads can be located and split, it can be stepped, and it saves back to
// exactly the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cobweb/cobweb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mossvale;
  Cobweb web;
  StateCursor cursor{data, size, 0};
  if (web.load_state(cursor) != 1) {
    if (cursor.position != 0) std::abort();  // a rejected file leaves the cursor where it was
    return 0;
  }
  if (cursor.position > size) std::abort();

  std::vector<std::uint8_t> saved;
  web.save_state(saved);
  if (saved.size() != cursor.position || std::memcmp(saved.data(), data, saved.size()) != 0) std::abort();

  for (WebThreadList* list : {&web.frame_threads, &web.radii, &web.spiral_threads, &web.spare_threads}) {
    for (std::size_t i = 0; i < list->size() && i < 8; ++i) {
      Vec3 point;
      float t = 0.0f;
      web.locate_on_thread((*list)[i], 0.5f, point, &t);
      web.split_thread_at((*list)[i], 0.3f, point);
    }
  }
  for (int i = 0; i < 3; ++i) web.step(1.0f / 60.0f);
  return 0;
}
