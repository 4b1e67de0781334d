#pragma once
// Starting SDL's video subsystem. When no display answers, SDL falls back to
// its "offscreen" or "dummy" driver: nobody sees a saver drawn there and
// nothing can end it, so those count only when asked for by name
// (SDL_VIDEODRIVER, a comma-separated list, or the hint of the same name;
// off-screen snapshots and pixel tests ask for "offscreen").
namespace mossvale {

// Initialises SDL video (a no-op when it runs already); false, with video
// shut again, when only an invisible driver that nobody asked for came up.
bool start_visible_video();

}  // namespace mossvale
