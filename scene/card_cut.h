#pragma once
// Picture cards cut to the outline their picture shows (card_outline.h). A
// card is a pair of triangles over the whole picture: four corners with
// texture coordinates (0, 0) .. (1, 1), the positions a parallelogram, and
// every other part of the four vertices (normal, colour) alike, so that a
// point anywhere on the card is drawn the same whichever triangle holds it.
// The cut keeps each point's position, texture coordinates and lighting, and
// the faces' winding; it only leaves out the area where nothing shows.
#include <cstdint>
#include <optional>

#include "models/mesh.h"
#include "scene/card_outline.h"

namespace mossvale {

// The faces of one attribute subset of `mesh` with every card among them
// cut to `outline`, as a mesh of their own (same vertex format, the subset's
// attribute id); nothing when the subset holds no card. Faces that are not
// part of a card are kept as they are.
std::optional<Mesh> cut_cards(const Mesh& mesh, std::uint32_t subset, const CardOutline& outline);

}  // namespace mossvale
