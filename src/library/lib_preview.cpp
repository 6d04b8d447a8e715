#include "library/lib_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/user_break.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/script_globals.h"
#include "M/store/model_arrays.h"
#include "plandraw/symbol_data.h"
#include "plandraw/symbol_draw.h"
#include "scripthost/projection_2d.h"
#include "shell/main_loop.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"

namespace {

constexpr double kSame = 0.0001;
constexpr double kDegToRad = 0.017453292519943295;
constexpr int16_t kTextInset = 7;
constexpr int16_t kNoteHeight = 12;
// The anchor square: 12 pixels a side, framed with a 2-pixel pen; a click picks a hotspot whose
// squared pixel distance is below 26.
constexpr int16_t kAnchorHalf = 6;
constexpr int32_t kPickDist2 = 26;

// The screen mapping of the last 2D preview, by which its anchors are found on the screen.
ScreenMappingRec gLastMapping{};
bool gHaveMapping = false;

int32_t Size(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

// The port's text settings, put back when the drawing ends.
struct TextState {
  int16_t font, size;
  tb::Style face;
};
TextState SaveText() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr ? TextState{port->txFont, port->txSize, port->txFace} : TextState{0, 0, 0};
}
void RestoreText(const TextState& t) {
  tb::TextFont(t.font);
  tb::TextSize(t.size);
  tb::TextFace(t.face);
}

// A string of a STR# list drawn in the box in the 9-point application font.
void DrawListText(int16_t list, int16_t index, const tb::Rect& box, int16_t just) {
  tb::Str255 text{};
  tb::GetIndString(text, list, index);
  if (text[0] == 0) return;
  tb::TextFont(tb::applFont);
  tb::TextSize(9);
  tb::TextFace(0);
  tb::ForeColor(tb::blackColor);
  tb::TETextBox(text + 1, text[0], &box, just);
}

// Erases the area and names what the preview lacks; with a part a dot in the pen's colour marks the
// centre.
void DrawPreviewEmpty(int32_t part, int16_t kind, int16_t pen, const tb::Rect& area) {
  tb::EraseRect(&area);
  tb::Rect box = area;
  tb::InsetRect(&box, kTextInset, kTextInset);
  DrawListText(kPreviewEmptyTexts, kind == 6 ? 2 : 3, box, tb::teJustCenter);
  if (part > 0) {
    const int16_t h = static_cast<int16_t>((area.left + area.right) / 2);
    const int16_t v = static_cast<int16_t>((area.top + area.bottom) / 2);
    tb::Rect dot{static_cast<int16_t>(v - 5), static_cast<int16_t>(h - 5), static_cast<int16_t>(v + 5),
                 static_cast<int16_t>(h + 5)};
    if (pen != 0) SetPenFore(static_cast<int16_t>(std::abs(pen)));
    tb::PaintOval(&dot);
    tb::ForeColor(tb::blackColor);
  }
}

// A note of STR# 539 at the top of the area.
void DrawPreviewNote(int16_t note, const tb::Rect& area) {
  const tb::Rect box{area.top, area.left, static_cast<int16_t>(area.top + kNoteHeight), area.right};
  DrawListText(kPreviewNotes, note, box, tb::teJustLeft);
}

// The symbol the preview draws, made once per state of the preview list: the part's 2D script run
// with that list, or the stored symbol. A failed run beeps once, is remembered until a run
// succeeds, and leaves the stored symbol; a run the user broke off leaves it too, without the beep.
bool MakePreviewSymbol(LibSetDlgState* state, int32_t part, int16_t kind, bool scripted, bool* ranScript) {
  *ranScript = false;
  if (state->symbolCache != nullptr) return true;
  if (scripted) {
    // The busy cursor turns and Command-period or Escape stops the script.
    BeginInterruptible(true);
    char idText[sizeof state->idText + 1] = {};
    std::memcpy(idText, state->idText, sizeof state->idText);
    state->symbolCache = RunLibPartPreview2D(part, kind, state->previewPars, state->elemId != 0 ? state->elemId : 1,
                                             idText, &state->usedGlobals[0], &state->usedGlobals[1]);
    EndInterruptible(false);
    if (state->symbolCache != nullptr) {
      *ranScript = true;
      state->scriptFailed = false;
    } else if (IsInterrupted() || IsUserBreak()) {
      // Stopped by the user: no fault of the part, so no beep and no failure remembered.
      state->scriptFailed = false;
    } else {
      Beep(1);
      state->scriptFailed = true;
    }
  }
  if (state->symbolCache == nullptr) state->symbolCache = CopyLibPartSymbol(part);
  return state->symbolCache != nullptr;
}

// The globals of a preview run: the tool's defaults of the kind on the current story with the wall
// tool's defaults as host, then the dialog's values (runKind 2.0 for a 2D run, 3.0 for 3D).
void SetPreviewGlobals(const LibPreviewArgs& a, bool objectLike, double runKind) {
  FillScriptGlobals(a.kind, a.part, nullptr, false, false, 2, false);
  SetOpeningHostGlobals(0, GetCurStory());
  double* g = ScriptGlobals();
  g[9] = a.firstValue;
  g[10] = objectLike ? 0.0 : a.secondValue;
  g[11] = std::abs(a.pen);
  g[12] = a.value7;
  g[45] = runKind;
  g[47] = a.mirrored ? 1.0 : 0.0;
  g[48] = objectLike ? a.angleDeg : 0.0;
  if (!objectLike) SetInsetGlobals(a.inset[0], a.inset[1], a.inset[2]);
}

// The preview list for the dialog's sizes: objects and lamps scale the working A and B by their
// factors, doors and windows take the sizes themselves.
void PrepareForPreview(LibSetDlgState* state, const LibPreviewArgs& a) {
  double partA = 1.0, partB = 1.0;
  if (a.scaleMode) {
    const int32_t aAt = FindParRecord(state->pars, 0), bAt = FindParRecord(state->pars, 1);
    if (aAt >= 0) partA = ParRecordValue(*state->pars + aAt);
    if (bAt >= 0) partB = ParRecordValue(*state->pars + bAt);
  }
  PreparePreviewPars(state, a.scaleMode ? partA * a.scaleA : a.sizeA, a.scaleMode ? partB * a.scaleB : a.sizeB);
}

void DrawPreview2D(LibSetDlgState* state, const LibPreviewArgs& a, const tb::Rect& area) {
  LoadedLibPartInfo info{};
  GetLoadedLibPart(a.part, &info);
  const bool scripted = (info.flags & kLibPartHasScript2D) != 0;
  const bool objectLike = a.kind == 3 || a.kind == 4 || a.kind == 6;
  // The globals are shared with the plan's drawing: the preview leaves them as it found them.
  double savedGlobals[kScriptGlobalCount];
  std::memcpy(savedGlobals, ScriptGlobals(), sizeof savedGlobals);
  if (scripted) {
    SetPreviewGlobals(a, objectLike, 2.0);
    PrepareForPreview(state, a);
  }
  bool ran = false;
  const bool made = MakePreviewSymbol(state, a.part, a.kind, scripted, &ran);
  std::memcpy(ScriptGlobals(), savedGlobals, sizeof savedGlobals);
  if (!made) {
    DrawPreviewEmpty(a.part, a.kind, a.pen, area);
    return;
  }
  SymbolHeader header{};
  if (!GetSymbolHeader(state->symbolCache, &header)) {
    DrawPreviewEmpty(a.part, a.kind, a.pen, area);
    return;
  }
  // A symbol drawn by the script already has the preview's sizes; a stored one is scaled like the
  // placed element's.
  double sx = 1.0, sy = 1.0;
  if (objectLike && (!scripted || state->scriptFailed)) {
    sx = a.scaleA;
    sy = a.scaleB;
  }
  if (a.mirrored) sx = -sx;
  Transf tr;
  const Coord origin{0.0, 0.0};
  BuildSymbolTransf(&origin, &tr, a.angleDeg * kDegToRad, sx, sy);
  const Box box = PreviewBox(header.box, tr, objectLike);
  tb::Rect view = area;
  if (!objectLike) {
    tb::InsetRect(&view, 4, 4);
    view.top = static_cast<int16_t>(view.top + 10);
  }
  if (view.right <= view.left || view.bottom <= view.top) return;

  const ScreenMappingRec savedMapping = ScreenMapping();
  const uint8_t savedTarget = gDrawTarget(), savedRecording = gRecording();
  double scaleH = 1.0, scaleV = 1.0, originX = 0.0, originY = 0.0;
  PreviewMapping(box, view, &scaleH, &scaleV, &originX, &originY);
  SetScreenMapping(scaleH, scaleV, originX, originY);
  gDrawTarget() = kTargetScreen;
  gRecording() = 0;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  DrwSymbolRecs(port, state->symbolCache, &tr, SnapRef{0, 0, 0, 0}, a.pen, 1, true, false, a.kind, 0);
  gLastMapping = ScreenMapping();
  gHaveMapping = true;
  if (a.anchors != nullptr && (a.kind == 3 || a.kind == 4)) {
    // The hotspots as the placed symbol has them (the box points when it has none), transformed.
    int32_t count = 0, second = 0;
    tb::SetHandleSize(a.anchors, 0);
    GetLibElemHotspots(state->symbolCache, &tr, a.kind, &count, &second, a.anchors, false);
  }
  gRecording() = savedRecording;
  gDrawTarget() = savedTarget;
  ScreenMapping() = savedMapping;
  tb::ForeColor(tb::blackColor);
  if (IsInterrupted() || IsUserBreak()) {
    DrawPreviewNote(3, area);
  } else if (state->scriptFailed) {
    DrawPreviewNote(1, area);
  }
  (void)ran;
}

// ---- The 3D views ----

// An edge of the preview model projected onto the view plane (u to the right, v upwards).
struct ViewLine {
  double u1, v1, u2, v2;
};

// The preview model's point placed as the dialog places the part, then seen from the view: code 0
// from the south-west and above (an isometric view), any other code from the south, 20 degrees
// above the horizon.
void ProjectPreviewPoint(const LibPreviewArgs& a, bool objectLike, int16_t code, ModelVert p, double* u, double* v) {
  double x = p.x, y = p.y, z = p.z;
  const double turn = a.angleDeg * kDegToRad;
  if (objectLike) {
    if (a.mirrored) x = -x;
    const double cx = x * std::cos(turn) - y * std::sin(turn), cy = x * std::sin(turn) + y * std::cos(turn);
    x = cx;
    y = cy;
  } else {
    // Doors and windows are modelled lying in their wall's plane: stood up, then turned about the
    // vertical.
    const double sy = -z, sz = y;
    y = sy;
    z = sz;
    if (a.mirrored) x = -x;
    const double cx = x * std::cos(turn) + y * std::sin(turn), cy = -x * std::sin(turn) + y * std::cos(turn);
    x = cx;
    y = cy;
  }
  const double azimuth = code == 0 ? -0.5235987755982988 : 0.0;
  const double elevation = code == 0 ? 0.6154797086703874 : 0.3490658503988659;
  const double rx = x * std::cos(azimuth) - y * std::sin(azimuth);
  const double ry = x * std::sin(azimuth) + y * std::cos(azimuth);
  *u = rx;
  *v = z * std::cos(elevation) + ry * std::sin(elevation);
}

// Every edge of the live bodies of the current model, projected.
void CollectViewLines(const LibPreviewArgs& a, bool objectLike, int16_t code, std::vector<ViewLine>* lines) {
  const int32_t bodies = GetBodyNum();
  for (int32_t b = 1; b <= bodies; ++b) {
    ModelBody* body = nullptr;
    if (GetBody(&body, b) == nullptr) continue;
    const ModelBody copy = *body;
    if ((copy.status & kBodyDeleted) != 0 || copy.edgeFirst <= 0) continue;
    for (int32_t e = copy.edgeFirst; e <= copy.edgeLast; ++e) {
      ModelEdge* edge = nullptr;
      if (GetEdge(&edge, e) == nullptr) continue;
      const int32_t v1 = copy.vertFirst + edge->v1, v2 = copy.vertFirst + edge->v2;
      if (edge->v1 < 0 || edge->v2 < 0 || v1 > copy.vertLast || v2 > copy.vertLast) continue;
      ModelVert* p = nullptr;
      GetVert(&p, v1);
      const ModelVert pa = *p;
      GetVert(&p, v2);
      const ModelVert pb = *p;
      ViewLine l{};
      ProjectPreviewPoint(a, objectLike, code, pa, &l.u1, &l.v1);
      ProjectPreviewPoint(a, objectLike, code, pb, &l.u2, &l.v2);
      if (std::isfinite(l.u1) && std::isfinite(l.v1) && std::isfinite(l.u2) && std::isfinite(l.v2)) lines->push_back(l);
    }
  }
}

// The lines fitted into the area with their proportions kept, in the pen's colour.
void DrawViewLines(const std::vector<ViewLine>& lines, int16_t pen, const tb::Rect& area) {
  Box box{1e300, 1e300, -1e300, -1e300};
  for (const ViewLine& l : lines) {
    box.xMin = std::min({box.xMin, l.u1, l.u2});
    box.xMax = std::max({box.xMax, l.u1, l.u2});
    box.yMin = std::min({box.yMin, l.v1, l.v2});
    box.yMax = std::max({box.yMax, l.v1, l.v2});
  }
  const Transf unit = [] {
    Transf t;
    const Coord o{0.0, 0.0};
    BuildSymbolTransf(&o, &t, 0.0, 1.0, 1.0);
    return t;
  }();
  box = PreviewBox(box, unit, true);
  tb::Rect view = area;
  tb::InsetRect(&view, 4, 4);
  double sh = 1.0, sv = 1.0, ox = 0.0, oy = 0.0;
  PreviewMapping(box, view, &sh, &sv, &ox, &oy);
  if (!(sh > 0.0) || !(sv > 0.0)) return;
  if (pen != 0) SetPenFore(static_cast<int16_t>(std::abs(pen)));
  auto pix = [&](double u, double v) {
    const double h = std::clamp((u - ox) / sh, -30000.0, 30000.0), w = std::clamp((oy - v) / sv, -30000.0, 30000.0);
    return tb::Point{static_cast<int16_t>(std::lround(w)), static_cast<int16_t>(std::lround(h))};
  };
  for (const ViewLine& l : lines) {
    const tb::Point p1 = pix(l.u1, l.v1), p2 = pix(l.u2, l.v2);
    tb::MoveTo(p1.h, p1.v);
    tb::LineTo(p2.h, p2.v);
  }
  tb::ForeColor(tb::blackColor);
}

void DrawPreview3D(LibSetDlgState* state, const LibPreviewArgs& a, const tb::Rect& area, int16_t code, int16_t method) {
  tb::EraseRect(&area);
  const bool objectLike = a.kind == 3 || a.kind == 4 || a.kind == 6;
  double savedGlobals[kScriptGlobalCount];
  std::memcpy(savedGlobals, ScriptGlobals(), sizeof savedGlobals);
  SetPreviewGlobals(a, objectLike, 3.0);
  PrepareForPreview(state, a);
  const bool keysSame = state->picture3D != nullptr && std::fabs(state->cacheAngle - a.angleDeg) <= kSame &&
                        state->cachePens[0] == a.pen && state->cachePens[1] == a.value7 &&
                        state->cacheMirror == (a.mirrored ? 1 : 0) && state->cacheProjection == code &&
                        state->cacheMethod == method;
  if (!keysSame) {
    if (state->picture3D != nullptr) {
      tb::KillPicture(state->picture3D);
      state->picture3D = nullptr;
    }
    std::vector<ViewLine> lines;
    bool failed = true;
    // The run may be long: the busy cursor turns and Command-period or Escape stops the script.
    BeginInterruptible(true);
    if (SetProjection2D(code, method, 270.0) == 0) {
      char idText[sizeof state->idText + 1] = {};
      std::memcpy(idText, state->idText, sizeof state->idText);
      failed = RunLibPartPreview3D(a.part, state->previewPars, static_cast<int16_t>(std::abs(a.pen)), a.value7,
                                   state->elemId != 0 ? state->elemId : 1, idText, state->usedGlobals) != 0;
      CollectViewLines(a, objectLike, code, &lines);
      CloseScratchModel();
      ReselectEnvModel3D();
    }
    const bool broken = IsInterrupted() || IsUserBreak();
    EndInterruptible(broken);
    // The picture of the view, drawn again while its keys stay the same.
    state->picture3D = tb::OpenPicture(&area);
    DrawViewLines(lines, a.pen, area);
    if (broken) {
      DrawPreviewNote(3, area);
    } else if (failed) {
      DrawPreviewNote(2, area);
    }
    if (state->picture3D != nullptr) tb::ClosePicture();
    state->cacheAngle = a.angleDeg;
    state->cachePens[0] = a.pen;
    state->cachePens[1] = a.value7;
    state->cacheMirror = a.mirrored ? 1 : 0;
    state->cacheProjection = code;
    state->cacheMethod = method;
  }
  std::memcpy(ScriptGlobals(), savedGlobals, sizeof savedGlobals);
  if (state->picture3D != nullptr) tb::DrawPicture(state->picture3D, &area);
}

}  // namespace

Box PreviewBox(const Box& symbolBox, const Transf& tr, bool objectLike) {
  Coord corners[4];
  BoxToCorners(corners, &symbolBox);
  Box box{1e300, 1e300, -1e300, -1e300};
  for (Coord c : corners) {
    TransfCoord2D(&tr, &c.x, &c.y);
    box.xMin = std::min(box.xMin, c.x);
    box.yMin = std::min(box.yMin, c.y);
    box.xMax = std::max(box.xMax, c.x);
    box.yMax = std::max(box.yMax, c.y);
  }
  double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
  if (objectLike) {
    box.xMin -= 0.2 * w;
    box.xMax += 0.2 * w;
    box.yMin -= 0.2 * h;
    box.yMax += 0.2 * h;
    w = box.xMax - box.xMin;
    h = box.yMax - box.yMin;
  }
  if (w < kSame) {
    const double nw = h < kSame ? 1.0 : 0.1 * h;
    box.xMin -= nw / 2.0;
    box.xMax += nw / 2.0;
    w = nw;
  }
  if (h < kSame) {
    const double nh = 0.1 * w;
    box.yMin -= nh / 2.0;
    box.yMax += nh / 2.0;
  }
  return box;
}

void PreviewMapping(const Box& box, const tb::Rect& area, double* scaleH, double* scaleV, double* originX,
                    double* originY) {
  Box fitted = box;
  FitBoxToRect(&fitted, &area);
  const double pw = std::max(1, area.right - area.left), ph = std::max(1, area.bottom - area.top);
  *scaleH = (fitted.xMax - fitted.xMin) / pw;
  *scaleV = (fitted.yMax - fitted.yMin) / ph;
  *originX = fitted.xMin - area.left * *scaleH;
  *originY = fitted.yMax + area.top * *scaleV;
}

bool PreparePreviewPars(LibSetDlgState* state, double a, double b) {
  const int32_t size = Size(state->pars);
  // A part without a list runs with its own each time the preview is made, which is once.
  bool changed = Size(state->previewPars) != size;
  tb::Handle fresh = size > 0 ? NewHdl(size) : nullptr;
  if (fresh != nullptr) {
    std::memcpy(*fresh, *state->pars, static_cast<size_t>(size));
    ChangeParValue(fresh, 0, a, nullptr);
    ChangeParValue(fresh, 1, b, nullptr);
    if (!changed && (Size(fresh) != Size(state->previewPars) ||
                     std::memcmp(*fresh, *state->previewPars, static_cast<size_t>(Size(fresh))) != 0)) {
      changed = true;
    }
  } else if (size > 0) {
    changed = true;  // memory is short: made anew
  }
  // A global that the last run read and that changed since; the others cannot change its symbol.
  const double* g = ScriptGlobals();
  if (!changed && Size(state->globalsSnap) >= kScriptGlobalBytes) {
    double snap[kScriptGlobalCount];
    std::memcpy(snap, *state->globalsSnap, sizeof snap);
    for (int32_t i = 0; i < kScriptGlobalCount && !changed; ++i) {
      const uint32_t word = state->usedGlobals[i < 26 ? 0 : 1];
      if ((word & (1u << (i % 26))) != 0 && !(std::fabs(g[i] - snap[i]) <= kSame)) changed = true;
    }
  } else if (Size(state->globalsSnap) < kScriptGlobalBytes) {
    changed = true;
  }
  if (Size(state->globalsSnap) != kScriptGlobalBytes) {
    KillHdl(&state->globalsSnap);
    state->globalsSnap = NewHdl(kScriptGlobalBytes);
  }
  if (state->globalsSnap != nullptr) std::memcpy(*state->globalsSnap, g, kScriptGlobalBytes);
  if (std::memcmp(state->idText, state->prevIdText, sizeof state->idText) != 0) {
    changed = true;
    std::memcpy(state->prevIdText, state->idText, sizeof state->prevIdText);
  }
  if (state->genCounter != state->prevGenCounter) {
    changed = true;
    state->prevGenCounter = state->genCounter;
  }
  KillHdl(&state->previewPars);
  state->previewPars = fresh;
  if (changed) FreeLibPreviewCache(state);
  return changed;
}

void DrawPreviewComment(int32_t part, const tb::Rect& area) {
  tb::EraseRect(&area);
  tb::Handle text = nullptr;
  if (ReadLibPartSect(part, kSectCTXT, &text) != 0 || text == nullptr) {
    KillHdl(&text);
    return;
  }
  // The section is the part file's: its length is the handle's, and what it holds is shown as text.
  const int32_t n = std::min(GetHdlSize(text), kPreviewCommentMax);
  std::string shown(*text, static_cast<size_t>(std::max(n, 0)));
  KillHdl(&text);
  const size_t end = shown.find('\0');
  if (end != std::string::npos) shown.resize(end);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\r') c = c == '\n' ? '\r' : ' ';
  }
  tb::Rect box = area;
  tb::InsetRect(&box, kTextInset, kTextInset);
  tb::OffsetRect(&box, 0, kTextInset);
  tb::TextFont(tb::applFont);
  tb::TextSize(9);
  tb::TextFace(0);
  tb::ForeColor(tb::blackColor);
  if (!shown.empty()) tb::TETextBox(shown.data(), static_cast<int32_t>(shown.size()), &box, tb::teJustLeft);
}

bool DrawLibPreview(LibSetDlgState* state, const LibPreviewArgs& args) {
  tb::Rect frame = args.rect;
  if (frame.right <= frame.left || frame.bottom <= frame.top) return false;
  const TextState text = SaveText();
  tb::RgnHandle clip = tb::NewRgn();
  if (clip != nullptr) tb::GetClip(clip);
  // The box is white whatever the dialog's background.
  tb::RGBColor savedBack{};
  tb::GetBackColor(&savedBack);
  tb::BackColor(tb::whiteColor);
  tb::ForeColor(tb::blackColor);
  tb::EraseRect(&frame);
  tb::PenSize(1, 1);
  tb::FrameRect(&frame);
  tb::Rect area = frame;
  tb::InsetRect(&area, 2, 2);
  tb::ClipRect(&area);

  gHaveMapping = false;
  if (args.anchors != nullptr) tb::SetHandleSize(args.anchors, 0);
  LoadedLibPartInfo info{};
  const bool usable = args.part > 0 && GetLoadedLibPart(args.part, &info) && LoadLibPartData(args.part) == 0 &&
                      GetLoadedLibPart(args.part, &info) &&
                      (info.flags & (kLibPartMissing | kLibPartForeignOrder)) == 0;
  if (!usable) {
    DrawPreviewEmpty(args.part, args.kind, args.pen, area);
  } else if (args.mode == kPreviewSymbol2D) {
    DrawPreview2D(state, args, area);
  } else if (args.mode == kPreviewComment) {
    DrawPreviewComment(args.part, area);
  } else if (args.mode >= 2 && args.mode <= 4) {
    // Mode 2: view set-up code 0, method 2; 3: code 9, method 2; 4: code 9, method 3.
    DrawPreview3D(state, args, area, args.mode == 2 ? 0 : 9, args.mode == 4 ? 3 : 2);
  } else if (args.mode == kPreviewPicture) {
    if (state->pictGIF == nullptr) LoadPartGifPreview(&args.part, state);
    DrawPreviewPicture(state, args.part, args.kind, args.pen, area);
  } else {
    // The 3D and picture views are not made by this program.
    tb::EraseRect(&area);
    tb::Rect box = area;
    tb::InsetRect(&box, kTextInset, kTextInset);
    DrawListText(kPreviewNotes, 4, box, tb::teJustCenter);
  }
  if (clip != nullptr) {
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
  }
  tb::ForeColor(tb::blackColor);
  tb::RGBBackColor(&savedBack);
  RestoreText(text);
  // A break asked for during the drawing ends with it: the keys and clicks that asked are dropped so
  // that the dialog does not act on them too.
  const bool broken = IsInterrupted() || IsUserBreak();
  if (broken) {
    tb::FlushEvents(tb::mDownMask | tb::mUpMask | tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask, 0);
    ClearInterrupted();
    ClearUserBreak();
  }
  return broken;
}

void LoadPartGifPreview(const int32_t* partIndex, LibSetDlgState* state) {
  if (state == nullptr) return;
  if (state->pictGIF != nullptr) {
    tb::KillPicture(state->pictGIF);
    state->pictGIF = nullptr;
  }
  LoadedLibPartInfo info{};
  if (partIndex == nullptr || *partIndex <= 0 || !GetLoadedLibPart(*partIndex, &info) ||
      (info.flags & (kLibPartMissing | kLibPartForeignOrder)) != 0 || info.vRefNum == 0) {
    return;
  }
  // A file name that does not fit a file-system name is refused, never cut (a cut name would open
  // another file).
  const size_t n = strnlen(info.fileName, sizeof info.fileName);
  if (n == 0 || n > 63) return;
  unsigned char pname[64];
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, info.fileName, n);
  int16_t ref = 0;
  if (tb::HOpenDF(info.vRefNum, info.dirID, pname, tb::fsRdPerm, &ref) != tb::noErr) return;
  // The reader checks the section against the file and the 16 MB limit before it takes memory, and
  // the GIF decoder checks every size of the picture.
  tb::Handle picture = ReadLibPartPreview(ref, nullptr);
  tb::FSClose(ref);
  if (picture != nullptr && tb::GetHandleSize(picture) < static_cast<int32_t>(sizeof(tb::Picture))) {
    tb::DisposeHandle(picture);
    picture = nullptr;
  }
  state->pictGIF = reinterpret_cast<tb::PicHandle>(picture);
}

void DrawPreviewPicture(LibSetDlgState* state, int32_t part, int16_t kind, int16_t pen, const tb::Rect& area) {
  tb::EraseRect(&area);
  if (state == nullptr || state->pictGIF == nullptr) {
    DrawPreviewEmpty(part, kind, pen, area);
    return;
  }
  const tb::Rect frame = (**state->pictGIF).picFrame;
  const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
  if (w <= 0 || h <= 0) {
    DrawPreviewEmpty(part, kind, pen, area);
    return;
  }
  // Never enlarged: at its own size, centred where it is smaller than the area, else from the
  // area's edge and cut by the clip.
  const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
  const int32_t left = w < aw ? area.left + (aw - w) / 2 : area.left;
  const int32_t top = h < ah ? area.top + (ah - h) / 2 : area.top;
  const tb::Rect dst{static_cast<int16_t>(top), static_cast<int16_t>(left),
                     static_cast<int16_t>(std::min<int32_t>(top + h, 32767)),
                     static_cast<int16_t>(std::min<int32_t>(left + w, 32767))};
  tb::DrawPicture(state->pictGIF, &dst);
}

bool PreviewPixelOf(Coord c, tb::Point* pt) {
  if (!gHaveMapping || pt == nullptr) return false;
  const ScreenMappingRec saved = ScreenMapping();
  ScreenMapping() = gLastMapping;
  *pt = CoordToPt(c);
  ScreenMapping() = saved;
  return true;
}

namespace {

bool AnchorsShown(int32_t part, int32_t selCount, tb::Handle anchors, int16_t mode) {
  return part > 0 && selCount == 0 && mode == kPreviewSymbol2D && anchors != nullptr && gHaveMapping;
}

bool AnchorAt(tb::Handle anchors, int32_t index, Coord* c) {
  const int32_t count = Size(anchors) / static_cast<int32_t>(sizeof(Coord));
  if (index < 1 || index > count) return false;
  std::memcpy(c, *anchors + (index - 1) * static_cast<int32_t>(sizeof(Coord)), sizeof *c);
  return true;
}

void XorAnchorSquare(const tb::Rect& rect, tb::Handle anchors, int32_t index) {
  Coord c{};
  tb::Point pt{};
  if (!AnchorAt(anchors, index, &c) || !PreviewPixelOf(c, &pt)) return;
  tb::RgnHandle clip = tb::NewRgn();
  if (clip != nullptr) tb::GetClip(clip);
  tb::Rect area = rect;
  tb::InsetRect(&area, 2, 2);
  tb::ClipRect(&area);
  tb::PenState pen{};
  tb::GetPenState(&pen);
  tb::PenNormal();
  tb::PenSize(2, 2);
  tb::PenMode(tb::patXor);
  const tb::Rect square{static_cast<int16_t>(pt.v - kAnchorHalf), static_cast<int16_t>(pt.h - kAnchorHalf),
                        static_cast<int16_t>(pt.v + kAnchorHalf), static_cast<int16_t>(pt.h + kAnchorHalf)};
  tb::FrameRect(&square);
  tb::SetPenState(&pen);
  if (clip != nullptr) {
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
  }
}

}  // namespace

void DrawAnchorMark(const tb::Rect& rect, int32_t part, int32_t selCount, int32_t anchorIndex, tb::Handle anchors,
                    int16_t mode) {
  if (!AnchorsShown(part, selCount, anchors, mode)) return;
  XorAnchorSquare(rect, anchors, anchorIndex);
}

bool PickAnchorHotspot(int32_t part, int32_t selCount, tb::Point where, int32_t* anchorIndex, const tb::Rect& rect,
                       tb::Handle anchors, int16_t mode) {
  if (anchorIndex == nullptr || !AnchorsShown(part, selCount, anchors, mode) || !tb::PtInRect(where, &rect)) {
    return false;
  }
  const int32_t count = Size(anchors) / static_cast<int32_t>(sizeof(Coord));
  for (int32_t i = 1; i <= count; ++i) {
    Coord c{};
    tb::Point pt{};
    if (!AnchorAt(anchors, i, &c) || !PreviewPixelOf(c, &pt)) continue;
    const int32_t dh = pt.h - where.h, dv = pt.v - where.v;
    if (dh * dh + dv * dv >= kPickDist2) continue;
    if (i == *anchorIndex) return false;
    XorAnchorSquare(rect, anchors, *anchorIndex);
    *anchorIndex = i;
    XorAnchorSquare(rect, anchors, i);
    return true;
  }
  return false;
}
