// Drawing dialogs: the background in the dialog colour, each item by its kind, the frames of edit
// texts, the alert's icon.
#include <algorithm>
#include <cstring>

#include "platform/toolbox/control_internal.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/dialog_internal.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/win32/system_info.h"

namespace tb {
namespace dlg {

// Gives the dialog the window background colour for as long as the object lives. The colour
// belongs to the port, so the dialog is made current for the change and the caller's port is put
// back at once. The dialog must outlive the object, whose destructor switches to it again.
WhiteBack::WhiteBack(DialogPtr d) : dialog_(d) {
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  GetBackColor(&saved_);
  look::BackSys(w32::COLOR_WINDOW);
  SetPort(save);
}

WhiteBack::~WhiteBack() {
  GrafPtr save;
  GetPort(&save);
  SetPort(dialog_);
  RGBBackColor(&saved_);
  SetPort(save);
}

namespace {

void DrawText255(const unsigned char* text, const Rect& box) {
  TETextBox(text + 1, text[0], &box, teJustLeft);
}

// A 1-bit 'ICON' (32 by 32, 128 bytes) at the rectangle's top-left.
void DrawIcon(Handle icon, const Rect& r) {
  // 32 rows of 4 bytes make 128, so a shorter handle draws nothing.
  if (icon == nullptr || *icon == nullptr || GetHandleSize(icon) < 128) return;
  GrafPtr port;
  GetPort(&port);
  BitMap bits{*icon, 4, Rect{0, 0, 32, 32}};
  const Rect src{0, 0, 32, 32};
  const Rect dst{r.top, r.left, static_cast<int16_t>(r.top + 32), static_cast<int16_t>(r.left + 32)};
  // Drawn at 32 by 32 whatever the size of the item's rectangle, in the foreground and background
  // colours the port has at this moment.
  CopyBits(&bits, GetPortBitMapForCopyBits(reinterpret_cast<CGrafPtr>(port)), &src, &dst, srcCopy, nullptr);
}

void DrawEditText(DialogPtr d, int16_t itemNo, const Item& it) {
  DialogPeek p = Peek(d);
  Rect frame = it.rect;
  // Grows the box by 3 on each side: 10, 20, 26, 120 becomes 7, 17, 29, 123. DrawAll widens its
  // update test by the same 3, so change both together.
  InsetRect(&frame, -3, -3);
  look::FillSys(frame, w32::COLOR_WINDOW);
  look::Edge3D(frame, false);
  WhiteBack white(d);
  TextFont(it.font);
  TextSize(it.size);
  // Only the field being edited is drawn from the dialog's edit record, and only if that record
  // holds this item's text. editField counts from 0, item numbers from 1. Other fields are drawn
  // from their handles.
  if (p->textH != nullptr && p->editField == itemNo - 1 && (*p->textH)->hText == it.handle) {
    TEUpdate(&it.rect, p->textH);
  } else if (it.handle != nullptr && *it.handle != nullptr) {
    const Size n = std::min<Size>(GetHandleSize(it.handle), kTEMaxLength);
    TETextBox(*it.handle, n, &it.rect, teJustLeft);
  }
}

// Expects the dialog to be the current port, which the callers arrange. A number without an item
// and a hidden item draw nothing.
void DrawOne(DialogPtr d, int16_t itemNo) {
  const Item* it = ItemOf(d, itemNo);
  if (it == nullptr || IsHidden(*it)) return;
  const int16_t base = BaseType(*it);
  switch (base) {
    case ctrlItem + btnCtrl:
    case ctrlItem + chkCtrl:
    case ctrlItem + radCtrl:
    case ctrlItem + resCtrl:
      if (ControlHandle c = ControlOf(*it); c != nullptr && IsValidControl(c)) Draw1Control(c);
      break;
    case statText: {
      if (it->handle == nullptr || *it->handle == nullptr) break;
      unsigned char raw[256], shown[256];
      // raw holds a length byte and at most 255 characters, so longer text is cut. ApplyParamText
      // writes to a second buffer and the item's own text stays as it is.
      const Size n = std::min<Size>(GetHandleSize(it->handle), 255);
      raw[0] = static_cast<unsigned char>(n);
      std::memcpy(raw + 1, *it->handle, static_cast<size_t>(n));
      ApplyParamText(raw, shown);
      TextFont(it->font);
      TextSize(it->size);
      DrawText255(shown, it->rect);
      break;
    }
    case editText: DrawEditText(d, itemNo, *it); break;
    case iconItem: DrawIcon(it->handle, it->rect); break;
    case picItem: ctl::DrawPicture(it->handle, it->rect); break;
    case userItem:
      // The item's own procedure comes first; the shared callback is used only without one and
      // gets the resource id as well.
      if (it->proc != nullptr) it->proc(d, itemNo);
      else if (UserItemCallback() != nullptr) UserItemCallback()(d, itemNo, it->resID);
      break;
    default: break;
  }
  // Undoes the font and size an item set, so they do not carry over to the next.
  look::UseSystemFont();
}

}  // namespace

// Draws in black and puts back the port's foreground colour, unlike DrawDialogItem, which draws in
// whatever colour the port has. The colour is restored before the port, as it belongs to the
// dialog.
void DrawItem(DialogPtr d, int16_t itemNo) {
  if (ItemsOf(d) == nullptr) return;
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  RGBColor fore;
  GetForeColor(&fore);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  DrawOne(d, itemNo);
  RGBForeColor(&fore);
  SetPort(save);
}

// Draws into the current port, and only for stop, note and caution alerts; a plain alert ('A') has
// no icon. The pen is restored at the end, but the foreground is left black.
void DrawAlertIcon(DialogPtr d) {
  const DialogPeek p = Peek(d);
  if (p->alertKind != 'S' && p->alertKind != 'N' && p->alertKind != 'C') return;
  const Rect r{10, 20, 42, 52};
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  if (p->alertKind == 'S') {
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintOval(&r);
    RGBForeColor(&white);
    // The pen hangs right and down from its position, so the far ends stop at 12 to leave the same
    // margin of 9: across, the strokes cover 29 to 43 of a box from 20 to 52.
    PenSize(3, 3);
    MoveTo(static_cast<int16_t>(r.left + 9), static_cast<int16_t>(r.top + 9));
    LineTo(static_cast<int16_t>(r.right - 12), static_cast<int16_t>(r.bottom - 12));
    MoveTo(static_cast<int16_t>(r.right - 12), static_cast<int16_t>(r.top + 9));
    LineTo(static_cast<int16_t>(r.left + 9), static_cast<int16_t>(r.bottom - 12));
  } else if (p->alertKind == 'N') {
    const RGBColor blue{0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintOval(&r);
    RGBForeColor(&white);
    const Rect dot{static_cast<int16_t>(r.top + 6), static_cast<int16_t>(r.left + 14), static_cast<int16_t>(r.top + 10),
                   static_cast<int16_t>(r.left + 18)};
    PaintRect(&dot);
    const Rect stem{static_cast<int16_t>(r.top + 13), static_cast<int16_t>(r.left + 14),
                    static_cast<int16_t>(r.bottom - 6), static_cast<int16_t>(r.left + 18)};
    PaintRect(&stem);
  } else {
    const RGBColor yellow{0xFFFF, 0xFFFF, 0};
    // Between OpenPoly and ClosePoly the lines are recorded, not drawn, so one shape serves both
    // the fill and the outline.
    PolyHandle tri = OpenPoly();
    MoveTo(static_cast<int16_t>(r.left + 16), r.top);
    LineTo(r.right, r.bottom);
    LineTo(r.left, r.bottom);
    LineTo(static_cast<int16_t>(r.left + 16), r.top);
    ClosePoly();
    RGBForeColor(&yellow);
    PaintPoly(tri);
    RGBForeColor(&black);
    // Framed after the fill, which would otherwise cover the outline.
    FramePoly(tri);
    KillPoly(tri);
    const Rect bar{static_cast<int16_t>(r.top + 10), static_cast<int16_t>(r.left + 15), static_cast<int16_t>(r.bottom - 10),
                   static_cast<int16_t>(r.left + 18)};
    PaintRect(&bar);
    const Rect dot{static_cast<int16_t>(r.bottom - 7), static_cast<int16_t>(r.left + 15), static_cast<int16_t>(r.bottom - 4),
                   static_cast<int16_t>(r.left + 18)};
    PaintRect(&dot);
  }
  RGBForeColor(&black);
  SetPenState(&pen);
}

// Erases and redraws the whole port when area is nil, otherwise erases the area and draws the
// items that touch it. Erasing has to come first, then the icon, then the items in list order, so
// later ones lie on top.
void DrawAll(DialogPtr d, RgnHandle area) {
  const ItemList* items = ItemsOf(d);
  if (items == nullptr) return;
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  if (area != nullptr) EraseRgn(area);
  else EraseRect(&d->portRect);
  DrawAlertIcon(d);
  for (size_t i = 0; i < items->size(); ++i) {
    Rect r = (*items)[i].rect;
    // The frame of an edit text lies 3 pixels outside its rectangle, so an update that touches
    // just the frame must still redraw the item.
    InsetRect(&r, -3, -3);
    if (area != nullptr && !RectInRgn(&r, area)) continue;
    // Set again for each item, because a user item's procedure may have left another colour.
    RGBForeColor(&black);
    DrawOne(d, static_cast<int16_t>(i + 1));
  }
  SetPort(save);
}

}  // namespace dlg

void DrawDialog(DialogPtr theDialog) { dlg::DrawAll(theDialog, nullptr); }

void UpdateDialog(DialogPtr theDialog, RgnHandle updateRgn) { dlg::DrawAll(theDialog, updateRgn); }

void DrawDialogItem(DialogPtr theDialog, int16_t itemNo) {
  if (dlg::ItemsOf(theDialog) == nullptr) return;
  GrafPtr save;
  GetPort(&save);
  SetPort(theDialog);
  dlg::DrawOne(theDialog, itemNo);
  SetPort(save);
}

}  // namespace tb
