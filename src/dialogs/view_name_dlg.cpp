/*
 * Asks the user for a name in dialog 817, which opens beside a palette window when a place for it
 * fits the screen. The place is found first and written into the dialog's resource in memory, so
 * this must happen before the dialog is opened from that resource. The modal loop then runs until
 * item 1 or 2 is hit, and the text is copied back into the caller's buffer before the dialog
 * closes.
 */
#include "dialogs/view_name_dlg.h"

#include <algorithm>
#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kNameViewDlg = 817;
constexpr int16_t kNameItem = 4;
constexpr int32_t kNameMax = 31;

// With the screen's top at 0, the smallest r.top that passes is 12: 5 for the lowered top and 7
// for the margin.
bool Fits(const tb::Rect& r, const tb::Rect& screen) {
  const int32_t top = screen.top + 5;
  return r.top - 7 >= top && r.left - 7 >= screen.left && r.bottom + 7 <= screen.bottom && r.right + 7 <= screen.right;
}

// The 'DLOG' rectangle, stored big-endian.
int16_t ReadBE(tb::Handle res, int offset) {
  // The bytes are read unsigned so that the low one cannot sign-extend into the high one: 0xFF
  // 0xF6 gives -10.
  const auto* p = reinterpret_cast<const unsigned char*>(*res) + offset;
  return static_cast<int16_t>(p[0] << 8 | p[1]);
}
void WriteBE(tb::Handle res, int offset, int v) {
  auto* p = reinterpret_cast<unsigned char*>(*res) + offset;
  p[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
  p[1] = static_cast<unsigned char>(v & 0xFF);
}

// Moves the dialog's 'DLOG' rectangle beside the palette.
void PlaceNextToPalette(tb::WindowPtr palette) {
  if (palette == nullptr) return;
  tb::Handle res = tb::GetResource(tb::FourCC("DLOG"), kNameViewDlg);
  if (res == nullptr || tb::GetHandleSize(res) < static_cast<int32_t>(sizeof(tb::Rect))) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // LocalToGlobal works in the current port, so the palette is made current for the two calls and
  // the former port is put back.
  tb::SetPort(palette);
  tb::Rect p = palette->portRect;
  tb::Point tl{p.top, p.left}, br{p.bottom, p.right};
  tb::LocalToGlobal(&tl);
  tb::LocalToGlobal(&br);
  tb::SetPort(saved);
  p = tb::Rect{tl.v, tl.h, br.v, br.h};
  tb::GDHandle device = tb::GetMainDevice();
  const tb::Rect screen = device != nullptr ? (*device)->gdRect : tb::Rect{0, 0, 480, 640};
  tb::Rect out{};
  // Width is right minus left (offsets 6 and 2), height bottom minus top (4 and 0), so only the
  // position changes.
  if (!PlaceBesidePalette(p, static_cast<int16_t>(ReadBE(res, 6) - ReadBE(res, 2)),
                          static_cast<int16_t>(ReadBE(res, 4) - ReadBE(res, 0)), screen, &out)) {
    return;
  }
  WriteBE(res, 0, out.top);
  WriteBE(res, 2, out.left);
  WriteBE(res, 4, out.bottom);
  WriteBE(res, 6, out.right);
  // A purged resource would be read again from its file with the old rectangle.
  tb::HNoPurge(res);
}

}  // namespace

bool PlaceBesidePalette(const tb::Rect& p, int16_t width, int16_t height, const tb::Rect& screen, tb::Rect* out) {
  if (out == nullptr || p.bottom <= p.top || p.right <= p.left || width <= 0 || height <= 0) return false;
  const int32_t w = width, h = height, half = height / 2;
  const int32_t centred = (p.left + p.right) / 2 - w / 2;
  struct Place {
    int32_t left, top;
  };
  const Place places[] = {
      {centred, p.top - 15},
      {centred, p.top - 25},
      {centred, p.top + 10},
      {centred, p.top + 25 + half},
      {centred, p.top + 25 + 2 * half},
      {p.right - 20 - w, p.top - 5},
      {p.right, p.top - 5},
      {p.right - 20 - w, p.top + 15 - h},
      {p.right, p.top + 15 - h},
  };
  for (const Place& at : places) {
    // Keeps the corners within 16 bits, so the casts below cannot wrap.
    if (at.left < -32000 || at.top < -32000 || at.left + w > 32000 || at.top + h > 32000) continue;
    const tb::Rect r{static_cast<int16_t>(at.top), static_cast<int16_t>(at.left), static_cast<int16_t>(at.top + h),
                     static_cast<int16_t>(at.left + w)};
    if (Fits(r, screen)) {
      *out = r;
      return true;
    }
  }
  return false;
}

bool NameViewDlg(tb::WindowPtr palette, char* name, int32_t room) {
  if (name == nullptr || room < 1) return false;
  PlaceNextToPalette(palette);
  if (OpenDlg(kNameViewDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[256] = {};
  // The scan stops at room bytes in case name has no terminator; text is zero-filled, so the copy
  // ends in one.
  const size_t given = std::min<size_t>(strnlen(name, static_cast<size_t>(room)), kNameMax);
  std::memcpy(text, name, given);
  SetDItemText(kNameItem, text);
  tb::SelectDialogItemText(GetCurrDlgWin(), kNameItem, 0, 255);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  GetDItemText(kNameItem, text);
  // One byte of room is kept for the terminator: with room 20 and 25 characters typed, 19 are
  // kept.
  const size_t n = std::min<size_t>({std::strlen(text), static_cast<size_t>(kNameMax), static_cast<size_t>(room - 1)});
  std::memcpy(name, text, n);
  name[n] = '\0';
  CloseDlg();
  return hit == 1;
}
