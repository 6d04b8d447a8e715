/*
 * Turns a click in the 3D window into the plan element behind it, and connects the window to the
 * rest of the program. A pick runs from the pixel through the top view transform to a point of the
 * view plane, from there to the polygon and body under it, and then to an element type and index.
 * It works on the current port and the current model, so both must belong to the 3D window when it
 * is called.
 */
#include "views3d/view3d_pick.h"

#include "M/store/model_arrays.h"
#include "M/store/model_pick.h"
#include "M/store/model_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "edit/3d/hotspots_3d.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_pass_links.h"
#include "views3d/view_xforms.h"
#include "windows/model_windows.h"

namespace {

// The body count is that of the selected model, so the slot is made current for the query and the
// previous index is selected again afterwards.
bool ModelSlotHasBody(int16_t slot) {
  const int16_t saved = m3d::GetCurModelIndex();
  if (m3d::SelectModel(slot, false) != 0) return false;
  const bool has = GetBodyNum() > 0;
  m3d::SelectModel(saved, false);
  return has;
}

void ResetCurModel3D() {
  if (m3d::CurModel() != nullptr) m3d::ClearModel(false);
}

void Note3DWinOpened() {}

// The element a body was built from, by its attribute record: the builder keeps the element's kind
// (1 wall, 3 door, 4 window ...) and its index there.
bool BodyElemOfAttrs(int32_t body, ElemTypeCode* type, int32_t* index) {
  if (body < 1 || body > GetVocaNum()) return false;
  ModelVoca* v = nullptr;
  GetVoca(&v, body);
  ElemTypeCode t = 0;
  switch (v->elemType) {
    case 1: t = kWallType; break;
    case 3: t = kDoorType; break;
    case 4: t = kWindType; break;
    case 5: t = kSymbType; break;
    case 6: t = kCeilType; break;
    case 8: t = kOldRoofType; break;
    case 9: t = kNewRoofType; break;
    case 10: t = kLightType; break;
    case 12: t = kColuType; break;
    case 13: t = kWall2Type; break;
    default: return false;
  }
  // Element indices start at 1: with 5 elements of the type, 5 is accepted while 0 and 6 are
  // refused, so the caller gets no index outside the table.
  if (v->valueA < 1 || v->valueA > GetElemCount(t, nullptr, false)) return false;
  *type = t;
  *index = v->valueA;
  return true;
}

}  // namespace

Coord Pix3DToPlane(tb::GrafPtr window, tb::Point pt) {
  // The picture is drawn from the port's top left (the 3D window's drawing rectangle).
  const double h = pt.h - (window != nullptr ? window->portRect.left : 0);
  const double v = pt.v - (window != nullptr ? window->portRect.top : 0);
  const ViewXform t = TopViewXform();
  if (t.hScale == 0 || t.vScale == 0) return Coord{0, 0};
  // Inverts pixel = offset + scale * coordinate. Pixel rows grow downwards, hence the negated v:
  // with vOffset -100 and vScale 2, row 40 gives (-40 + 100) / 2 = 30.
  return Coord{(h - t.hOffset) / t.hScale, (-v - t.vOffset) / t.vScale};
}

bool Pick3DElem(SelItem* item, tb::Point pt) {
  *item = SelItem{};
  tb::GrafPtr window = nullptr;
  tb::GetPort(&window);
  if (window == nullptr || m3d::CurModel() == nullptr) return false;
  const Coord at = Pix3DToPlane(window, pt);
  int32_t body = 0, pgon = 0;
  if (!m3d::PickModelPolygon(&body, &pgon, at.x, at.y)) return false;
  ElemTypeCode type = 0;
  int32_t index = 0;
  // The body's attribute record is consulted only when GetBodyElem finds no element.
  if (!GetBodyElem(body, &type, &index) && !BodyElemOfAttrs(body, &type, &index)) return false;
  const int16_t kind = TypeCodeToKind(type);
  if (kind == 0) return false;
  *item = SelItem{static_cast<uint8_t>(kind), 0, 1, index};
  return true;
}

void InstallView3DWindow() {
  const ModelWinHooks hooks{ModelSlotHasBody, ResetCurModel3D, Note3DWinOpened};
  SetModelWinHooks(&hooks);
  InstallView3DDrawing();
  InstallView3DPasses();
  ToolEdits().pick3D = [](tb::Point pt, SelItem* picked) { return Pick3DElem(picked, pt); };
  // The 3D window's element picking is on from the start: the arrow selects what it shows.
  ToolClick().picking3D = true;
}
