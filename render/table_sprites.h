#pragma once
// The sprite pictures a table gives when no picture file replaces them: its
// flippers (in their first frame) and its ball, through the table's colours,
// opaque where they are and clear elsewhere. RGBA rows, top first.
#include "base/files.h"
#include "render/flipper_shapes.h"
#include "render/palette_frame.h"

namespace lumen {

struct TableGraphics;

Bytes flipperSprite(const FlipperShape& shape, const Palette& palette);
Bytes ballSprite(const TableGraphics& graphics, const Palette& palette);

}  // namespace lumen
