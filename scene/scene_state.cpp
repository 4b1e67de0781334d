// The scene's web-state file: the web section, the drops' section and the
// leaves' section, written and read as one. Reading is all-or-nothing: a file
// that does not fit leaves the web, the drops and the leaves as they were.
#include <span>

#include "cobweb/state_cursor.h"
#include "scene/leaves_state.h"
#include "scene/scene.h"

namespace mossvale {

void Scene::save_state(std::vector<std::uint8_t>& out) const {
  cobweb_.save_state(out);
  drops_.save_state(out);
  save_leaves_state(leaves_, out);
}

int Scene::load_state(std::span<const std::uint8_t> bytes) {
  // The web's loader and the leaves' loader each change nothing when they
  // reject their section; what an earlier section changed is put back here.
  const Cobweb web_before = cobweb_;
  const LeafList leaves_before = leaves_;
  std::vector<std::uint8_t> drops_before;
  drops_.save_state(drops_before);
  StateCursor cursor{bytes.data(), bytes.size(), 0};
  const bool fits = cobweb_.load_state(cursor) == 1 && drops_.load_state(cursor) == 1 &&
                    load_leaves_state(cursor, leaves_, cobweb_) == 1 && cursor.remaining() == 0;
  if (fits) {
    // Whatever the spider held of the old web (a thread being laid, a path)
    // would point past the loaded one's ends.
    spider_->restart_on_loaded_web();
    rebuild_geometry(cobweb_, ribbons_);  // the loaded web shows from the first frame on
    return 1;
  }
  cobweb_ = web_before;
  leaves_ = leaves_before;
  // The drops read their own section back from the web they were on.
  StateCursor drops_cursor{drops_before.data(), drops_before.size(), 0};
  drops_.load_state(drops_cursor);
  return 0;
}

}  // namespace mossvale
