// The list definitions of attribute record cells; see attr_list_draw.h.
#include "attributes/attr_list_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/text_measure.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

constexpr int32_t kNameOffset = static_cast<int32_t>(offsetof(AttrRecHeader, name));
constexpr int32_t kFlagsOffset = static_cast<int32_t>(offsetof(AttrRecHeader, flags));
constexpr int32_t kPatternOffset = static_cast<int32_t>(offsetof(FillRec, bitPattern));

// Saturates instead of wrapping: a coordinate of 40000 becomes 32767, so a cell far outside the
// drawing range cannot turn up on the opposite side.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// The cell's bytes inside the list's data, or nullptr with len 0 when the place is not inside them.
const char* CellBytes(tb::ListHandle lh, int16_t offset, int16_t* len) {
  const tb::ListRec& l = **lh;
  if (l.cells == nullptr || *l.cells == nullptr || offset < 0 || *len <= 0) {
    *len = 0;
    return nullptr;
  }
  const int32_t size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(l.cells));
  // Checking the offset first keeps the remaining count positive. With 120 bytes of cell data, an
  // offset of 100 and a length of 48, the length is cut to 20.
  if (offset >= size) {
    *len = 0;
    return nullptr;
  }
  *len = static_cast<int16_t>(std::min<int32_t>(*len, size - offset));
  return *l.cells + offset;
}

// The baseline that centres a line of the port's font in the cell.
int16_t Baseline(const tb::Rect& r) {
  tb::FontInfo fi;
  tb::GetFontInfo(&fi);
  // With top 0, bottom 16, ascent 12 and descent 3 this gives 25 / 2 = 12. The sum is formed in 32
  // bits, so it cannot overflow before the clamp.
  return Clamp16((int32_t{r.top} + r.bottom + fi.ascent - fi.descent) / 2);
}

// The record's name from the cell (never past the cell or 31 characters), cut to fit between left
// and the cell's right edge less 4 pixels.
void DrawName(const tb::Rect& r, const char* data, int16_t len, int32_t left) {
  if (len <= kNameOffset) return;
  // The second bound stops one byte short of the head's size, so a name without a zero byte is
  // still cut, even in a fill cell that holds more than the head.
  const int32_t room = std::min<int32_t>(len - kNameOffset, kAttrHeadSize - kNameOffset - 1);
  char name[256] = {};
  const char* from = data + kNameOffset;
  const void* end = std::memchr(from, '\0', static_cast<size_t>(room));
  const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - from) : static_cast<size_t>(room);
  std::memcpy(name, from, n);
  const int32_t width = int32_t{r.right} - 4 - left;
  if (n == 0 || width <= 0) return;
  TruncStrWidth(name, Clamp16(width));
  const tb::Rect clip{r.top, Clamp16(left), r.bottom, r.right};
  tb::ClipSave save(clip);
  tb::MoveTo(Clamp16(left), Baseline(r));
  tb::DrawText(name, 0, static_cast<int16_t>(std::strlen(name)));
}

uint16_t HeadFlags(const char* data, int16_t len) {
  // A cell too short for the flags reads as 0, which DrawLayerCell shows as an unlocked, visible
  // layer.
  if (len < kFlagsOffset + 2) return 0;
  uint16_t flags = 0;
  std::memcpy(&flags, data + kFlagsOffset, sizeof flags);
  return flags;
}

void DrawLayerCell(const tb::Rect& r, const char* data, int16_t len) {
  const uint16_t flags = HeadFlags(data, len);
  const int32_t mid = (int32_t{r.top} + r.bottom) / 2;
  if ((flags & kLayerLocked) != 0) {
    // A padlock: a solid body under a framed shackle.
    const tb::Rect body{Clamp16(mid - 1), Clamp16(r.left + 4), Clamp16(mid + 6), Clamp16(r.left + 13)};
    const tb::Rect shackle{Clamp16(mid - 6), Clamp16(r.left + 6), Clamp16(mid + 1), Clamp16(r.left + 11)};
    tb::FrameRect(&shackle);
    tb::PaintRect(&body);
  }
  // The mark keeps to the second column whether or not a padlock was drawn, so marks and names
  // line up from row to row.
  const int32_t markLeft = r.left + kLayerMarkColumn + 4;
  const tb::Rect mark{Clamp16(mid - 4), Clamp16(markLeft), Clamp16(mid + 5), Clamp16(markLeft + 9)};
  if ((flags & kLayerHidden) != 0) {
    tb::FrameOval(&mark);
  } else {
    tb::PaintOval(&mark);
  }
  DrawName(r, data, len, r.left + 2 * kLayerMarkColumn + 4);
}

void DrawFillCell(const tb::Rect& r, const char* data, int16_t len) {
  const tb::Rect swatch{Clamp16(r.top + 2), Clamp16(r.left + 4), Clamp16(r.bottom - 2),
                        Clamp16(r.left + 4 + kFillSwatchWidth)};
  // All 8 pattern bytes must be in the cell, and the row must be more than 4 pixels high, because
  // the swatch gives up 2 at the top and 2 at the bottom.
  if (len >= kPatternOffset + 8 && swatch.bottom > swatch.top) {
    tb::Pattern pat;
    std::memcpy(pat.pat, data + kPatternOffset, sizeof pat.pat);
    tb::FillRect(&swatch, &pat);
    tb::FrameRect(&swatch);
  }
  DrawName(r, data, len, r.left + 4 + kFillSwatchWidth + 6);
}

// One procedure serves all three definition numbers and tells them apart only when drawing. The
// indent set by the init message is used by the plain name row alone; the other two rows have
// fixed columns. Highlighting only inverts the cell, so a second highlight message restores it.
void AttrListDef(int16_t msg, tb::Boolean select, tb::Rect* r, tb::Cell, int16_t offset, int16_t len,
                 tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr) return;
  if (msg == tb::lInitMsg) {
    (*lh)->indent.h = 4;
    return;
  }
  if (r == nullptr) return;
  if (msg == tb::lHiliteMsg) {
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  const char* data = CellBytes(lh, offset, &len);
  if (data != nullptr) {
    // The sign of the definition number is ignored: -2 draws the fill row just as 2 does.
    const int16_t def = (*lh)->listDefID < 0 ? static_cast<int16_t>(-(*lh)->listDefID) : (*lh)->listDefID;
    tb::ClipSave clip(*r);
    switch (def) {
      case kLayerListDef: DrawLayerCell(*r, data, len); break;
      case kFillListDef: DrawFillCell(*r, data, len); break;
      default: DrawName(*r, data, len, r->left + (*lh)->indent.h); break;
    }
  }
  // Inverting last covers the finished row, and also marks a selected cell that has no data.
  if (select != 0) tb::InvertRect(r);
}

}  // namespace

void RegisterAttrListDefs() {
  tb::RegisterListDef(kLayerListDef, AttrListDef);
  tb::RegisterListDef(kFillListDef, AttrListDef);
  tb::RegisterListDef(kAttrHeadListDef, AttrListDef);
}
