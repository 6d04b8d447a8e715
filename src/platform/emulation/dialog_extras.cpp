/*
 * Adds small dialog and window helpers on top of the toolbox and the host window layer. Most act
 * directly on the dialog or window given; the one state kept here is a map from placement kind to
 * the last position stored for it, which lasts until ResetDialogExtras.
 */
#include "platform/emulation/dialog_extras.h"

#include <map>

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"

namespace emu {
namespace {

std::map<int16_t, w32::POINT> gPositions;

}  // namespace

void SetDialogItemFont(tb::DialogPtr dialog, int16_t item) {
  if (!tb::IsDialog(dialog)) return;
  tb::GrafPtr port;
  tb::GetPort(&port);
  tb::SetDialogItemFontNum(dialog, item, port->txFont, port->txSize);
}

void UpdateDialogItem(tb::DialogPtr dialog, int16_t item) { tb::DrawDialogItem(dialog, item); }

void ExcludeSTEXTFromClip(tb::DialogPtr dialog) {
  if (!tb::IsDialog(dialog)) return;
  tb::RgnHandle clip = tb::NewRgn();
  tb::RgnHandle text = tb::NewRgn();
  tb::GetClip(clip);
  for (int16_t i = 1; i <= tb::CountDITL(dialog); ++i) {
    int16_t type;
    tb::Handle h;
    tb::Rect r;
    tb::GetDialogItem(dialog, i, &type, &h, &r);
    // The disable bit is masked off so that enabled and disabled static texts both match.
    if ((type & ~tb::itemDisable) != tb::statText) continue;
    tb::RectRgn(text, &r);
    tb::DiffRgn(clip, text, clip);
  }
  // The reduced clip stays in the port; a caller that needs the old one must save it beforehand.
  tb::SetClip(clip);
  tb::DisposeRgn(text);
  tb::DisposeRgn(clip);
}

void MShowWindow(tb::WindowPtr window) {
  if (window == nullptr) return;
  tb::ShowWindow(window);
  tb::SelectWindow(window);
}

tb::Boolean IsEMUDIALOGClass(w32::HWND window) {
  // A child window inside a dialog fails the parent test, so just the top-level window counts.
  return w32::IsWindow(window) && w32::GetParent(window) == nullptr && tb::IsDialog(w32::GetHWNDWindow(window))
             ? tb::kTrue
             : tb::kFalse;
}

w32::HWND GetDialogParentWindow() {
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) {
    // Hidden dialogs are passed over, since they would make an invisible owner.
    if (tb::IsDialog(w) && reinterpret_cast<tb::WindowPeek>(w)->visible) return w32::GetWindowHWND(w);
  }
  return w32::GetFrameWindow();
}

w32::HINSTANCE GetResInstance() { return nullptr; }

tb::Boolean GetDialogPosition(int16_t placementKind, w32::POINT* position) {
  auto it = gPositions.find(placementKind);
  if (it == gPositions.end()) return tb::kFalse;
  // A null position merely asks whether one is kept.
  if (position != nullptr) *position = it->second;
  return tb::kTrue;
}

void SetDialogPositionFor(int16_t placementKind, const w32::POINT& position) { gPositions[placementKind] = position; }

LRESULT SaveAndRestoreUnderDialog(w32::HWND, w32::UINT, WPARAM, LPARAM) { return 0; }

void ResetDialogExtras() { gPositions.clear(); }

}  // namespace emu
