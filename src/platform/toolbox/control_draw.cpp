// Drawing the controls in the Windows look. Each kind draws inside its rectangle in its owner's
// port; the port's pen, colours, font and clip are as they were afterwards.
#include <algorithm>
#include <string>

#include "platform/toolbox/control_internal.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/win32/system_info.h"

namespace tb {
namespace {

int16_t ClampCtl16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// Keeps the drawing state of the current port and puts it back.
struct PortState {
  GrafPtr port;
  PenState pen;
  RGBColor fore, back;
  int16_t font, size, mode;
  Style face;
  RgnHandle clip;
  // Reads the text fields straight from the current port, so a port must be set before this is
  // built.
  PortState() {
    GetPort(&port);
    GetPenState(&pen);
    GetForeColor(&fore);
    GetBackColor(&back);
    font = port->txFont;
    size = port->txSize;
    face = port->txFace;
    mode = port->txMode;
    clip = NewRgn();
    GetClip(clip);
  }
  // Restores into whatever port is current at this moment, so the object must go out of scope
  // before the port is switched back.
  ~PortState() {
    SetClip(clip);
    DisposeRgn(clip);
    SetPenState(&pen);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    TextFont(font);
    TextSize(size);
    TextFace(face);
    TextMode(mode);
  }
};

// Limits drawing to r within the port's own clip.
void ClipTo(const Rect& r, RgnHandle portClip) {
  // The intersection can only narrow the clip, so a control never draws outside what its port
  // allowed. The caller keeps portClip and sets it again afterwards.
  RgnHandle rr = NewRgn();
  RectRgn(rr, &r);
  SectRgn(rr, portClip, rr);
  SetClip(rr);
  DisposeRgn(rr);
}

// The title is a Pascal string: byte 0 is the length and there is no terminator, so the length is
// passed explicitly.
std::string Title(ControlHandle c) {
  return std::string(reinterpret_cast<const char*>((*c)->contrlTitle + 1), (*c)->contrlTitle[0]);
}

bool Dimmed(ControlHandle c) { return (*c)->contrlHilite == 255; }

void DrawButton(ControlHandle c) {
  Rect r = (*c)->contrlRect;
  look::FillSys(r, w32::COLOR_BTNFACE);
  // The default button gives up one pixel on each side to a dark frame; the edge and the text then
  // use the smaller rectangle.
  if ((*c)->isDefault) {
    look::FrameSys(r, w32::COLOR_3DDKSHADOW);
    InsetRect(&r, 1, 1);
  }
  const bool pressed = (*c)->contrlHilite == inButton;
  if (pressed) {
    look::FrameSys(r, w32::COLOR_3DSHADOW);
  } else {
    look::Edge3D(r, true);
  }
  const std::string t = Title(c);
  look::ForeSys(Dimmed(c) ? w32::COLOR_GRAYTEXT : w32::COLOR_BTNTEXT);
  const int16_t shift = pressed ? 1 : 0;
  // Centres the text, moved one pixel right and down while pressed: left 10, right 90 and a text
  // 40 wide give (100 - 40) / 2 = 30, or 31 when pressed.
  const int16_t h = ClampCtl16((r.left + r.right - look::TextWidthOf(t)) / 2 + shift);
  look::DrawTextAt(t, h, static_cast<int16_t>(look::BaselineIn(r) + shift));
}

void DrawBox(ControlHandle c, bool radio) {
  const Rect r = (*c)->contrlRect;
  EraseRect(&r);
  const int16_t mid = static_cast<int16_t>((r.top + r.bottom) / 2);
  // A box of 13 by 13 pixels at the left edge, centred vertically: top 10 and bottom 26 give mid
  // 18 and a box from 12 to 25.
  const Rect box{static_cast<int16_t>(mid - 6), r.left, static_cast<int16_t>(mid + 7), static_cast<int16_t>(r.left + 13)};
  // Radio buttons are tested for inCheckBox too, because TestControl answers that part for both
  // kinds.
  const bool pressed = (*c)->contrlHilite == inCheckBox;
  const int face = (Dimmed(c) || pressed) ? w32::COLOR_BTNFACE : w32::COLOR_WINDOW;
  const int mark = Dimmed(c) ? w32::COLOR_GRAYTEXT : w32::COLOR_WINDOWTEXT;
  if (radio) {
    look::ForeSys(w32::COLOR_3DSHADOW);
    FrameOval(&box);
    Rect in = box;
    InsetRect(&in, 1, 1);
    look::ForeSys(face);
    PaintOval(&in);
    // A radio button shows its dot for every value but 0, while a check box tells 1 (checked) from
    // larger values (mixed).
    if ((*c)->contrlValue != 0) {
      Rect dot = box;
      InsetRect(&dot, 4, 4);
      look::ForeSys(mark);
      PaintOval(&dot);
    }
  } else {
    Rect in = box;
    InsetRect(&in, 2, 2);
    look::FillSys(in, face);
    look::Edge3D(box, false);
    look::ForeSys(mark);
    if ((*c)->contrlValue == 1) {
      look::DrawCheckGlyph(box);
    } else if ((*c)->contrlValue > 1) {
      look::FillSys(in, w32::COLOR_3DSHADOW);  // mixed
    }
  }
  look::ForeSys(Dimmed(c) ? w32::COLOR_GRAYTEXT : w32::COLOR_WINDOWTEXT);
  look::DrawTextAt(Title(c), static_cast<int16_t>(box.right + 4), look::BaselineIn(r));
}

void DrawScrollBar(ControlHandle c) {
  // The same geometry serves hit testing in TestControl, so the parts drawn are the parts that can
  // be clicked.
  const ctl::ScrollGeometry g = ctl::ScrollParts(c);
  const ControlRecord& rec = **c;
  // An empty range grays the arrows just as an inactive bar does.
  const bool live = rec.contrlHilite != 255 && rec.contrlMax > rec.contrlMin;
  look::FillSys(g.track, w32::COLOR_3DLIGHT);
  // The direction codes passed below are 0 up, 1 down, 2 left and 3 right.
  auto arrow = [&](const Rect& box, int16_t part, int dir) {
    look::FillSys(box, w32::COLOR_BTNFACE);
    if (rec.contrlHilite == part) look::FrameSys(box, w32::COLOR_3DSHADOW);
    else look::Edge3D(box, true);
    look::ForeSys(live ? w32::COLOR_BTNTEXT : w32::COLOR_GRAYTEXT);
    look::DrawArrowGlyph(box, dir, 7);
  };
  arrow(g.up, inUpButton, g.vertical ? 0 : 2);
  arrow(g.down, inDownButton, g.vertical ? 1 : 3);
  if (!g.hasThumb) return;
  if (rec.contrlHilite == inPageUp || rec.contrlHilite == inPageDown) {
    Rect page = g.track;
    // Each conditional picks the edge of the track to move up to the thumb. With a vertical track
    // from 20 to 180 and a thumb from 90 to 106, page up darkens 20 to 90 and page down 106 to
    // 180.
    if (rec.contrlHilite == inPageUp) (g.vertical ? page.bottom : page.right) = g.vertical ? g.thumb.top : g.thumb.left;
    else (g.vertical ? page.top : page.left) = g.vertical ? g.thumb.bottom : g.thumb.right;
    look::FillSys(page, w32::COLOR_3DDKSHADOW);
  }
  look::FillSys(g.thumb, w32::COLOR_BTNFACE);
  look::Edge3D(g.thumb, true);
}

void DrawPopupMenu(ControlHandle c) {
  const Rect r = (*c)->contrlRect;
  EraseRect(&r);
  const Rect box = ctl::PopupBox(c);
  const int text = Dimmed(c) ? w32::COLOR_GRAYTEXT : w32::COLOR_WINDOWTEXT;
  if ((*c)->contrlTitle[0] > 0) {
    const Rect titleRect{r.top, r.left, r.bottom, box.left};
    look::ForeSys(text);
    look::DrawTextAt(Title(c), r.left, look::BaselineIn(titleRect));
  }
  const Rect field = look::DrawPopupBox(box, Dimmed(c), (*c)->contrlHilite == inPopUpMenu);
  MenuHandle m = GetControlPopupMenuHandle(c);
  if (m == nullptr) return;
  unsigned char item[256];
  // The control's value is the 1-based item number; the buffer holds a length byte and up to 255
  // characters.
  GetMenuItemText(m, (*c)->contrlValue, item);
  RgnHandle portClip = NewRgn();
  GetClip(portClip);
  // An item text wider than the field is cut at the field's edge instead of running over its
  // neighbours.
  ClipTo(field, portClip);
  look::ForeSys(text);
  look::DrawTextAt(std::string(reinterpret_cast<const char*>(item + 1), item[0]), static_cast<int16_t>(field.left + 2),
                   look::BaselineIn(field));
  SetClip(portClip);
  DisposeRgn(portClip);
}

void DrawPicturePopup(ControlHandle c) {
  const ctl::PictureCells cells = ctl::PictureLayout(c);
  const Rect r = (*c)->contrlRect;
  // A strip lies at the control's own corner. Otherwise the picture is shifted so that the chosen
  // cell falls on the control, and clipping to r hides the other cells.
  const Point origin = cells.strip ? Point{r.top, r.left} : ctl::PopupPictureOrigin(c, cells);
  ctl::DrawPictureCells(c, cells, origin, r);
  if (Dimmed(c)) look::FrameSys(r, w32::COLOR_GRAYTEXT);
}

}  // namespace

namespace ctl {

void DrawPicture(Handle picture, const Rect& frame) {
  // The tb:: prefix names the QuickDraw call; this function has the same name in the inner
  // namespace.
  if (picture != nullptr) tb::DrawPicture(reinterpret_cast<PicHandle>(picture), &frame);
}

// The clip decides how much shows: the control's rectangle for normal drawing, the whole picture
// while TrackPicturePopup has it popped up.
void DrawPictureCells(ControlHandle c, const PictureCells& cells, Point origin, const Rect& clip) {
  RgnHandle portClip = NewRgn();
  GetClip(portClip);
  ClipTo(clip, portClip);
  const Rect whole{origin.v, origin.h, ClampCtl16(origin.v + cells.height), ClampCtl16(origin.h + cells.width)};
  look::FillSys(whole, w32::COLOR_BTNFACE);
  if (cells.picture != nullptr) {
    DrawPicture(cells.picture, whole);
  } else {
    for (int16_t k = 1; k <= cells.count; ++k) look::FrameSys(CellRect(cells, origin, k), w32::COLOR_3DSHADOW);
  }
  const int16_t v = (*c)->contrlValue;
  // A value outside 1 to count marks no cell.
  if (v >= 1 && v <= cells.count) look::Edge3D(CellRect(cells, origin, v), false);
  SetClip(portClip);
  DisposeRgn(portClip);
}

// Does not check the handle: c must be a live control. Redraw in the Control Manager makes that
// check first.
void DrawNow(ControlHandle c) {
  if (!(*c)->contrlVis || (*c)->contrlOwner == nullptr) return;
  GrafPtr save;
  GetPort(&save);
  SetPort((*c)->contrlOwner);
  {
    // The inner block ends before SetPort(save), so the saved state goes back into the owner's
    // port and not into the caller's.
    PortState keep;
    PenNormal();
    // Pop-up menus use the system font whether or not the useWFont bit is set.
    if (((*c)->procID & useWFont) == 0 || KindOf(c) == popupMenuProc) look::UseSystemFont();
    switch (KindOf(c)) {
      case pushButProc: DrawButton(c); break;
      case checkBoxProc: DrawBox(c, false); break;
      case radioButProc: DrawBox(c, true); break;
      case scrollBarProc: DrawScrollBar(c); break;
      case popupMenuProc: DrawPopupMenu(c); break;
      case kPicturePopupProc: DrawPicturePopup(c); break;
      default:
        // A kind without an installed definition, or whose definition has no draw procedure, draws
        // nothing.
        if (const ControlDefinition* def = DefinitionOf(c); def != nullptr && def->draw != nullptr) def->draw(c);
        break;
    }
  }
  SetPort(save);
}

}  // namespace ctl

}  // namespace tb
