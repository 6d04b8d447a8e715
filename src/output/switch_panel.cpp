/*
 * Decodes a switch panel record, applies the port settings to its switches and draws the result.
 * CheckSwitchPanel walks the texts in the order DrawSwitchPanel later reads them, so a record must
 * pass it before it is drawn. DrawSwitchPanel first has SetSwitches work out the block states in a
 * local copy, leaving the record unchanged, then draws the blocks from left to right with one
 * running text offset and one running x position.
 */
#include "output/switch_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

// Each setting's masks and the base its value bytes are counted from (choice i at base + i).
constexpr int32_t kMaskAt[7] = {24, 42, 54, 64, 76, 88, 98};
// Each base is the last byte of its setting's four masks (24 + 7 = 31), so choice 1 reads the
// first byte after them, 32 for baud.
constexpr int32_t kValueBase[7] = {31, 49, 61, 71, 83, 95, 105};
constexpr int16_t kSwitchPitch = 9;

// Built from single bytes, so neither the host's byte order nor the field's alignment matters.
uint16_t BE16At(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The next length-prefixed text; false when it does not lie inside the record.
bool NextText(const uint8_t* rec, int32_t size, int32_t* at, unsigned char out[256]) {
  if (*at >= size) return false;
  const int32_t n = rec[*at];
  // The offset moves only on success. A text of length 5 at 108 needs a size of at least 114, and
  // the next one starts there.
  if (*at + 1 + n > size) return false;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, rec + *at + 1, static_cast<size_t>(n));
  *at += 1 + n;
  return true;
}

// Six bytes a block: the fourth ends at byte 23, just before the first masks.
void ReadBlocks(const uint8_t* rec, SwitchBlock blocks[4]) {
  for (int b = 0; b < 4; ++b) {
    blocks[b].kind = static_cast<int16_t>(BE16At(rec + 6 * b));
    blocks[b].count = static_cast<int16_t>(BE16At(rec + 6 * b + 2));
    blocks[b].state = BE16At(rec + 6 * b + 4);
  }
}

// Text wider than the span sticks out on both sides: 40 pixels between 100 and 124 start at 100 +
// (24 - 40) / 2 = 92.
void DrawCentred(const unsigned char* text, int16_t left, int16_t right, int16_t baseline) {
  const int16_t w = tb::StringWidth(text);
  tb::MoveTo(static_cast<int16_t>(left + (right - left - w) / 2), baseline);
  tb::DrawString(text);
}

}  // namespace

bool CheckSwitchPanel(const uint8_t* rec, int32_t size) {
  if (rec == nullptr || size < kSwitchPanelFixed || size > kSwitchPanelMax) return false;
  SwitchBlock blocks[4];
  ReadBlocks(rec, blocks);
  int32_t at = kSwitchPanelFixed;
  unsigned char text[256];
  for (const SwitchBlock& b : blocks) {
    if (b.kind < 0 || b.kind > 2 || b.count < 0 || b.count > 16) return false;
    // A bank of 8 switches owns 9 texts, a wheel 1 and an empty block none; the drawing must
    // consume the same number or later blocks get the wrong labels.
    const int texts = b.kind == 1 ? 1 + b.count : b.kind == 2 ? 1 : 0;
    for (int t = 0; t < texts; ++t) {
      if (!NextText(rec, size, &at, text)) return false;
    }
  }
  return true;
}

// Switches that no mask names keep the state stored in the record; where two settings name the
// same switch, the later setting wins.
void SetSwitches(const uint8_t* rec, int32_t size, const SwitchChoices& c, SwitchBlock blocks[4]) {
  ReadBlocks(rec, blocks);
  for (int s = 0; s < 7; ++s) {
    const int32_t at = kValueBase[s] + c.choice[s];
    unsigned value = c.choice[s] >= 0 && at < size ? rec[at] : 0u;
    // The value's bits are used up across the blocks. With masks 0x0006 in the fourth block and
    // 0x0001 in the first, value 5 sets bit 1 and clears bit 2 of the fourth, then sets bit 0 of
    // the first.
    for (int b = 3; b >= 0; --b) {
      const uint16_t mask = BE16At(rec + kMaskAt[s] + 2 * b);
      for (int j = 0; j < 16; ++j) {
        if (((mask >> j) & 1u) == 0) continue;
        const uint16_t bit = static_cast<uint16_t>(1u << j);
        blocks[b].state = static_cast<uint16_t>((value & 1u) != 0 ? blocks[b].state | bit : blocks[b].state & ~bit);
        // Shifted only for a named switch; once the byte's eight bits are spent, further named
        // switches are cleared.
        value >>= 1;
      }
    }
  }
}

// For 8 switches, bit 7 starts 2 pixels into the frame and bit 0 at 65, ending at 73 inside a
// frame 76 wide.
tb::Rect SwitchRectOf(const tb::Rect& rect, int16_t bankLeft, int16_t count, int16_t bit) {
  const int16_t top = static_cast<int16_t>((rect.top + rect.bottom) / 2 - 10);
  const int16_t left = static_cast<int16_t>(bankLeft + 2 + kSwitchPitch * (count - 1 - bit));
  return tb::Rect{static_cast<int16_t>(top + 2), left, static_cast<int16_t>(top + 18), static_cast<int16_t>(left + 8)};
}

void DrawSwitchPanel(const tb::Rect& rect, const uint8_t* rec, int32_t size, int16_t baud, int16_t parity,
                     int16_t dataBits, int16_t stopBits, int16_t handshake, int16_t sixth, int16_t seventh) {
  SwitchBlock blocks[4];
  SetSwitches(rec, size, SwitchChoices{{baud, parity, dataBits, stopBits, handshake, sixth, seventh}}, blocks);
  const int16_t mid = static_cast<int16_t>((rect.top + rect.bottom) / 2);
  int16_t x = rect.left;
  int32_t at = kSwitchPanelFixed;
  unsigned char text[256];
  tb::PenNormal();
  // A block of kind 0 draws nothing and takes no room.
  for (const SwitchBlock& b : blocks) {
    if (b.kind == 1) {
      const tb::Rect frame{static_cast<int16_t>(mid - 10), x, static_cast<int16_t>(mid + 10),
                           static_cast<int16_t>(x + b.count * kSwitchPitch + 4)};
      tb::FrameRect(&frame);
      tb::TextFont(tb::systemFont);
      tb::TextSize(12);
      tb::TextFace(0);
      if (NextText(rec, size, &at, text)) DrawCentred(text, frame.left, frame.right, static_cast<int16_t>(frame.top - 4));
      for (int16_t j = 0; j < b.count; ++j) {
        const tb::Rect sw = SwitchRectOf(rect, x, b.count, j);
        tb::FrameRect(&sw);
        const bool on = ((b.state >> j) & 1u) != 0;
        const int16_t half = static_cast<int16_t>((sw.top + sw.bottom) / 2);
        const tb::Rect filled = on ? tb::Rect{sw.top, sw.left, half, sw.right} : tb::Rect{half, sw.left, sw.bottom, sw.right};
        tb::PaintRect(&filled);
      }
      // The labels run left to right: the leftmost switch is the highest bit.
      tb::TextFont(tb::applFont);
      tb::TextSize(9);
      tb::TextFace(tb::condense);
      for (int16_t i = 0; i < b.count; ++i) {
        if (!NextText(rec, size, &at, text)) break;
        const tb::Rect sw = SwitchRectOf(rect, x, b.count, static_cast<int16_t>(b.count - 1 - i));
        DrawCentred(text, static_cast<int16_t>(sw.left - 2), static_cast<int16_t>(sw.right + 2),
                    static_cast<int16_t>(frame.bottom + 10));
      }
      tb::TextFace(0);
      // The frame's 4 extra pixels plus a gap of 10 before the next block.
      x = static_cast<int16_t>(x + b.count * kSwitchPitch + 14);
    } else if (b.kind == 2) {
      tb::TextFont(tb::applFont);
      tb::TextSize(12);
      tb::TextFace(0);
      int16_t labelWidth = 0;
      if (NextText(rec, size, &at, text)) {
        labelWidth = tb::StringWidth(text);
        tb::MoveTo(x, static_cast<int16_t>(mid - 12));
        tb::DrawString(text);
      }
      char number[16];
      // A wheel shows its whole state word as a decimal number, at most five digits, so the
      // buffers suffice; its switch count plays no part.
      std::snprintf(number, sizeof number, "%d", static_cast<int>(b.state));
      unsigned char p[16];
      p[0] = static_cast<unsigned char>(std::strlen(number));
      std::memcpy(p + 1, number, p[0]);
      const tb::Rect box{static_cast<int16_t>(mid - 8), x, static_cast<int16_t>(mid + 8), static_cast<int16_t>(x + 24)};
      tb::FrameRect(&box);
      DrawCentred(p, box.left, box.right, static_cast<int16_t>(mid + 5));
      // The wheel's arrow: a small triangle right of the box.
      for (int16_t k = 0; k < 4; ++k) {
        // The columns shrink from seven pixels at k = 0 to the single point at mid for k = 3.
        tb::MoveTo(static_cast<int16_t>(box.right + 3 + k), static_cast<int16_t>(mid - 3 + k));
        tb::LineTo(static_cast<int16_t>(box.right + 3 + k), static_cast<int16_t>(mid + 3 - k));
      }
      // The minimum of 32 covers the 24-pixel box and its arrow when the label is short.
      x = static_cast<int16_t>(x + std::max<int16_t>(labelWidth, 32) + 20);
    }
  }
}
