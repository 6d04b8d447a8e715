/*
 * Appends outline commands in arrival order to one module-wide buffer, which grows until
 * ClearOutlineBuffer empties it. Readers get the buffer itself by reference, so a later command or
 * a clear changes what they see.
 */
#include "output/outline_sink.h"

namespace {

std::vector<OutlineCmd> gBuffer;

}  // namespace

void OutlineMoveTo(int16_t x, int16_t y) { gBuffer.push_back(OutlineCmd{kOutlineMoveTo, x, y, 0, 0}); }
void OutlineLineTo(int16_t x, int16_t y) { gBuffer.push_back(OutlineCmd{kOutlineLineTo, x, y, 0, 0}); }
void OutlineQSpline(int16_t cx, int16_t cy, int16_t x, int16_t y) {
  gBuffer.push_back(OutlineCmd{kOutlineQSpline, cx, cy, x, y});
}
void OutlineClose() { gBuffer.push_back(OutlineCmd{kOutlineClose, 0, 0, 0, 0}); }
void OutlineDone() { gBuffer.push_back(OutlineCmd{kOutlineDone, 0, 0, 0, 0}); }

const std::vector<OutlineCmd>& GetOutlineBuffer() { return gBuffer; }
void ClearOutlineBuffer() { gBuffer.clear(); }
