#include "primitives/model_part_save.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_facades.h"
#include "M/model_lib_part.h"
#include "M/part_frame.h"
#include "M/store/model_arrays.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/sym2d_layout.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "base/user_break.h"
#include "library/lib_part_file.h"
#include "library/out2d_collector.h"
#include "library/prop_par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "primitives/model_build_driver.h"
#include "primitives/qzl2d_writer.h"
#include "primitives/qzl3d_writer.h"
#include "scripthost/model_build.h"
#include "views3d/output/vect_out.h"
#include "windows/progress_win.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kPartFailed = -1111;
constexpr int16_t kPartCancelled = -2222;
constexpr int16_t kObjectFileKind = 22;
// The scratch model entry the part's model is built into (the one the add-on models use; no add-on
// runs while a menu command does), so that the 3D window's model stays as it is.
constexpr int16_t kPartModelEntry = 4;
// Edges shorter than this seen from above (vertical edges) give no symbol line.
constexpr double kFlatEdge = 0.00001;

// The element types a model is built of.
bool IsModelType(ElemTypeCode type) {
  switch (type) {
    case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kGableType: case kRoomType: case kColuType: case kWall2Type:
      return true;
    default: return false;
  }
}

// The selected construction elements (each once), or every live one of the plan.
void CollectElems(bool selectedOnly, std::vector<int16_t>* types, std::vector<int32_t>* indexes) {
  const auto add = [&](ElemTypeCode type, int32_t index) {
    for (size_t k = 0; k < types->size(); ++k) {
      if ((*types)[k] == static_cast<int16_t>(type) && (*indexes)[k] == index) return;
    }
    types->push_back(static_cast<int16_t>(type));
    indexes->push_back(index);
  };
  if (selectedOnly) {
    for (int32_t p = 1, n = SelListCount(); p <= n; ++p) {
      SelItem item{};
      if (!GetSelItem(p, &item) || item.kind == 0) continue;
      const ElemTypeCode type = KindToTypeCode(item.kind);
      if (!IsModelType(type)) continue;
      const ElemHead* head = GetPlanElemRec(type, item.index, false);
      if (head != nullptr && head->state > 0) add(type, item.index);
    }
    return;
  }
  for (ElemTypeCode type : {kWallType, kColuType, kCeilType, kOldRoofType, kNewRoofType, kWall2Type, kSymbType,
                            kLightType, kWindType, kDoorType, kGableType, kRoomType}) {
    for (int32_t i = 1, n = GetElemCount(type, nullptr, false); i <= n; ++i) {
      const ElemHead* head = GetPlanElemRec(type, i, false);
      if (head != nullptr && head->state > 0) add(type, i);
    }
  }
}

// The drafting elements, which the part carries as its 2D script (the plan drawing writes them).
bool IsDraftType(ElemTypeCode type) {
  switch (type) {
    case kHatchType: case kLabelType: case kDimType: case kLevDimType: case kHotType: case kElDimType:
    case kWordType: case kLineType: case kArcType: case kCircType: case kSplineType: case kPictObjType:
    case kAngDimType: case kRadDimType:
      return true;
    default: return false;
  }
}

// Whether the selection (or the plan) holds a live drafting element.
bool HasDraftElems(bool selectedOnly) {
  if (selectedOnly) {
    for (int32_t p = 1, n = SelListCount(); p <= n; ++p) {
      SelItem item{};
      if (!GetSelItem(p, &item) || item.kind == 0) continue;
      const ElemTypeCode type = KindToTypeCode(item.kind);
      if (!IsDraftType(type)) continue;
      const ElemHead* head = GetElemRec(type, item.index);
      if (head != nullptr && head->state > 0) return true;
    }
    return false;
  }
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (!IsDraftType(type)) continue;
    for (int32_t i = 1, n = GetElemCount(type, nullptr, false); i <= n; ++i) {
      const ElemHead* head = GetElemRec(type, i);
      if (head != nullptr && head->state > 0) return true;
    }
  }
  return false;
}

// The model's edges seen from above as symbol lines in pen 1 on layer 1, then the end record.
int16_t ModelTopSymbol(tb::Handle sym) {
  int16_t err = NewSym2DData(sym, false);
  for (int32_t b = 1, nb = GetBodyNum(); err == 0 && b <= nb; ++b) {
    ModelBody* body = nullptr;
    if (GetBody(&body, b) == nullptr) continue;
    const int32_t vertCount = body->vertLast - body->vertFirst + 1;
    for (int32_t e = body->edgeFirst; err == 0 && e <= body->edgeLast; ++e) {
      ModelEdge* edge = nullptr;
      if (e < 1 || e > GetEdgeNum() || GetEdge(&edge, e) == nullptr) continue;
      // Vertex offsets from the store are checked against the body's own range before use.
      if (edge->v1 < 0 || edge->v2 < 0 || edge->v1 >= vertCount || edge->v2 >= vertCount) continue;
      ModelVert* a = nullptr;
      ModelVert* c = nullptr;
      if (GetVert(&a, body->vertFirst + edge->v1) == nullptr) continue;
      const ModelVert p = *a;
      if (GetVert(&c, body->vertFirst + edge->v2) == nullptr) continue;
      const ModelVert q = *c;
      if (std::hypot(q.x - p.x, q.y - p.y) < kFlatEdge) continue;
      err = AddSym2DLine(sym, p.x, p.y, q.x, q.y, 1, 1);
    }
  }
  return err;
}

// The symbol's box (x min, y min, x max, y max) from its header; zeros for a symbol too short to have
// one.
void GetSymbolExtent(tb::Handle sym, double box[4]) {
  std::memset(box, 0, 4 * sizeof(double));
  if (sym != nullptr && tb::GetHandleSize(sym) >= static_cast<int32_t>(sizeof(Sym2DHeader))) {
    std::memcpy(box, reinterpret_cast<const Sym2DHeader*>(*sym)->box, 4 * sizeof(double));
  }
}

// A handle's bytes as a section of the open part file.
int16_t WriteHandleSection(int16_t fileRef, uint32_t tag, tb::Handle data) {
  tb::HLock(data);
  const int16_t err = AddLibPartSection(fileRef, tag, 0, *data, tb::GetHandleSize(data));
  tb::HUnlock(data);
  return err;
}

// The 2D drawing section: the closed symbol.
int16_t Write2DDrawSection(int16_t fileRef, tb::Handle sym) { return WriteHandleSection(fileRef, kSect2DDR, sym); }

// The parameter section: the object's list (A and B its width and depth, then its own).
int16_t WriteParamSection(int16_t fileRef, tb::Handle pars) { return WriteHandleSection(fileRef, kSectPARD, pars); }

// The preview picture the library and the Open dialog show (GIF data); none is no section.
int16_t WriteGifPreviewSection(int16_t fileRef, tb::Handle preview) {
  if (preview == nullptr || tb::GetHandleSize(preview) <= 0) return 0;
  return WriteHandleSection(fileRef, kSectGIFF, preview);
}

// The 2D script section made of the drafting elements (script2D: the flags of WriteQZL2DFromSel):
// the script scales the drawing by A and B against the sizes the part is made at, the symbol's box,
// and the pictures it places follow as their own sections.
int16_t Write2DScriptSection(int16_t fileRef, int32_t script2D, tb::Handle sym) {
  double box[4];
  GetSymbolExtent(sym, box);
  SetQZL2DPartSizes(true, box[2] - box[0], box[3] - box[1]);
  char name[32] = "";
  GetFileRefName(fileRef, name);
  int16_t err = BeginLibPartStream(fileRef, kSect2DSC, 0);
  const int16_t written = err == 0 ? WriteQZL2DFromSel(fileRef, name, script2D) : 0;
  const int16_t ended = err == 0 ? EndLibPartStream(fileRef) : 0;
  const int16_t pictures = EndQZL2D(err == 0 && written == 0 ? fileRef : 0);
  SetQZL2DPartSizes(false, 0.0, 0.0);
  if (err == 0) err = written != 0 ? kPartFailed : ended != 0 ? ended : pictures;
  return err;
}

// A part drawn by its 2D script alone: the 2D drawing section holds the symbol without drawing
// records (its header, and the corners of what the drafting elements cover as hotspots, so that A and
// B span them), then the 2D script section draws the elements (script2D as for Write2DScriptSection).
int16_t Write2DScriptSections(int16_t fileRef, int32_t script2D, tb::Handle sym) {
  const int16_t err = Write2DDrawSection(fileRef, sym);
  return err != 0 ? err : Write2DScriptSection(fileRef, script2D, sym);
}

// The 3D script section in text mode (Write3DScriptSection): the elements' QZL 3D script, written
// into the section as the script writer's stream (no END), which builds their bodies again wherever
// the part is placed. script3D: 1 the selected elements, 0 all.
int16_t Write3DScriptSection(int16_t fileRef, int32_t script3D) {
  char name[32] = "";
  GetFileRefName(fileRef, name);
  int16_t err = BeginLibPartStream(fileRef, kSect3DSC, 0);
  if (err != 0) return err;
  const int16_t written = Write3DScript(false, script3D != 0, name, fileRef);
  const int16_t fileErr = GetFileRefErr(fileRef, false);
  const int16_t ended = EndLibPartStream(fileRef);
  if (written != 0) return kPartFailed;
  return fileErr != 0 ? fileErr : ended;
}

// The part file: the symbol (closed) as its 2D drawing, the parameters of an object made of it (A and
// B its width and depth), with a 2D script (script2D: the flags of WriteQZL2DFromSel, -1 none) the
// drafting elements as the part's 2D script and its pictures, and with kModelPartSections the current
// model's 3D sections: its binary model placed by a script, or with script3D (the selection flags of
// the QZL 3D writer, -1 none) the elements' QZL 3D script alone.
int16_t WritePart(int16_t fileRef, int16_t libKind, uint32_t flags, tb::Handle sym, int32_t script2D = -1,
                  bool model = true, const double* offset = nullptr, tb::Handle preview = nullptr,
                  const std::string* script2DText = nullptr, int32_t script3D = -1) {
  tb::Handle pars = nullptr;
  int16_t err = NewObjectParList(3, nullptr, nullptr, sym, &pars);
  if (err == 0) err = OpenFileRef(fileRef, tb::fsRdWrPerm);
  if (err == 0) {
    err = BeginLibPartFile(fileRef, libKind);
    // Without a model the symbol has no drawing of its own: the 2D script draws the part.
    const bool scriptOnly = !model && script2D >= 0;
    if (err == 0) err = scriptOnly ? Write2DScriptSections(fileRef, script2D, sym) : Write2DDrawSection(fileRef, sym);
    if (err == 0) err = WriteParamSection(fileRef, pars);
    if (err == 0) err = WriteGifPreviewSection(fileRef, preview);
    if (err == 0 && script2DText != nullptr && !script2DText->empty()) {
      err = AddLibPartSection(fileRef, kSect2DSC, 0, script2DText->data(), static_cast<int32_t>(script2DText->size()));
    }
    if (err == 0 && script2D >= 0 && !scriptOnly) err = Write2DScriptSection(fileRef, script2D, sym);
    if (err == 0 && model && (flags & kModelPartSections) != 0) {
      err = script3D >= 0 ? Write3DScriptSection(fileRef, script3D) : Write3DSections(fileRef, libKind, offset);
    }
    const int16_t end = EndLibPartFile(fileRef);
    if (err == 0) err = end;
    const int16_t closed = CloseFileRef(fileRef);
    if (err == 0) err = closed;
  }
  if (pars != nullptr) DisposeHdl(pars);
  return err;
}

// The symbol: the model's top view (with a model), and the corners of what the drafting elements
// cover as hotspots (with a 2D script), so that A and B span both. script3D as for WritePart.
int16_t WritePlanPart(int16_t fileRef, int16_t libKind, uint32_t flags, bool model, int32_t script2D,
                      int32_t script3D) {
  tb::Handle sym = NewHdl(0);
  if (sym == nullptr) return kPartFailed;
  int16_t err = model ? ModelTopSymbol(sym) : NewSym2DData(sym, false);
  if (err == 0 && script2D >= 0) {
    // A measuring pass: nothing is written, the extent is taken.
    Box cover{};
    const int16_t measured = WriteQZL2DFromSel(0, "", script2D);
    const bool any = measured == 0 && QZL2DExtent(&cover);
    EndQZL2D(0);
    if (measured != 0) err = kPartFailed;
    if (err == 0 && any) err = AddSym2DHotspot(sym, cover.xMin, cover.yMin, 1, 1);
    if (err == 0 && any) err = AddSym2DHotspot(sym, cover.xMax, cover.yMax, 1, 1);
  }
  if (err == 0) err = CloseSym2D(sym);
  if (err == 0) err = WritePart(fileRef, libKind, flags, sym, script2D, model, nullptr, nullptr, nullptr, script3D);
  DisposeHdl(sym);
  return err;
}

// The side of the parts' square preview pictures.
constexpr int16_t kPreviewSide = 128;

// The front 3D window's picture (drawn anew) fitted into the preview's square (its proportions kept, centred on white),
// as GIF data in a new handle; nil without a 3D window picture or when it cannot be made. Drawn in an
// offscreen world: the screen shows none of it.
tb::Handle WindowPreviewGIF() {
  tb::WindowPtr window = Get3DWinFor(GetFrontDocWin(true), 0);
  if (window == nullptr) return nullptr;
  tb::PicHandle shot = RenderWinImage(window, 0, 0, 0, false, nullptr);
  if (shot == nullptr) return nullptr;
  const tb::Rect shotFrame = (*shot)->picFrame;
  const int width = shotFrame.right - shotFrame.left, height = shotFrame.bottom - shotFrame.top;
  if (width <= 0 || height <= 0) {
    tb::KillPicture(shot);
    return nullptr;
  }
  const tb::Rect frame{0, 0, kPreviewSide, kPreviewSide};
  const double scale = std::min(static_cast<double>(kPreviewSide) / width, static_cast<double>(kPreviewSide) / height);
  const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
  const tb::Rect fitted{static_cast<int16_t>((kPreviewSide - h) / 2), static_cast<int16_t>((kPreviewSide - w) / 2),
                        static_cast<int16_t>((kPreviewSide - h) / 2 + h), static_cast<int16_t>((kPreviewSide - w) / 2 + w)};
  tb::GWorldPtr world = nullptr;
  tb::PicHandle preview = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) == 0 && world != nullptr) {
    tb::CGrafPtr savePort = nullptr;
    tb::GDHandle saveDev = nullptr;
    tb::GetGWorld(&savePort, &saveDev);
    tb::SetGWorld(world, nullptr);
    preview = tb::OpenPicture(&frame);
    if (preview != nullptr) {
      tb::EraseRect(&frame);
      tb::DrawPicture(shot, &fitted);
      tb::ClosePicture();
    }
    tb::SetGWorld(savePort, saveDev);
    tb::DisposeGWorld(world);
  }
  tb::KillPicture(shot);
  if (preview == nullptr) return nullptr;
  int32_t size = 0;
  tb::Handle gif = nullptr;
  const int16_t err = EncodeGIFPict(reinterpret_cast<tb::Handle>(preview), &size, &gif, 8, 0);
  tb::KillPicture(preview);
  if (err != 0 || gif == nullptr || size <= 0) {
    if (gif != nullptr) tb::DisposeHandle(gif);
    return nullptr;
  }
  return gif;
}

}  // namespace

int16_t ModelPartFileKind(int16_t fileKind, uint32_t flags) {
  return (flags & kModelPartObject) != 0 ? kObjectFileKind : fileKind;
}

int16_t SaveModelAsLibPart(int16_t fileRef, int16_t fileKind, uint32_t flags, bool selectedOnly) {
  const int16_t libKind = FileKindToLibKind(ModelPartFileKind(fileKind, flags));
  if (libKind <= 0) return kPartFailed;
  std::vector<int16_t> types;
  std::vector<int32_t> indexes;
  CollectElems(selectedOnly, &types, &indexes);
  // Drafting elements (lines, arcs, texts, fills, ...) go into the part's 2D script, drawn by the
  // plan drawing as the script writer's target (the marked elements, or the whole plan).
  const int32_t script2D = HasDraftElems(selectedOnly) ? (selectedOnly ? kQZL2DMarkedOnly : 0) : -1;
  if (types.empty() && script2D < 0) return kPartFailed;
  // An object made of the plan's elements carries them as its 3D script in text (they are rebuilt
  // from their QZL statements); another kind carries the built model as binary 3D data.
  const int32_t script3D = (flags & kModelPartObject) != 0 ? (selectedOnly ? 1 : 0) : -1;
  if (types.empty()) return WritePlanPart(fileRef, libKind, flags, false, script2D, script3D);
  if (SelectModelEntry(kPartModelEntry, true) != 0) return kPartFailed;
  const bool built = BuildListModelPrims(static_cast<int32_t>(types.size()), types.data(), indexes.data());
  // The build's progress ends with it: while it shows, the plan takes no clicks.
  if (IsProgressRunning()) StopProgress();
  if (built) EndModelBuild(true, true);
  const int16_t err =
      built && GetBodyNum() > 0 ? WritePlanPart(fileRef, libKind, flags, true, script2D, script3D) : kPartFailed;
  DisposeSectionModel(kPartModelEntry);
  ReselectEnvModel();
  ClearModelForBuild();
  return err;
}

int16_t SaveWinModelAsLibPart(int16_t fileRef, int16_t fileKind) {
  if (GetBodyNum() <= 0) return kPartFailed;
  // The window's drawing collected as the symbol's records (the vector output's lines), then closed.
  if (PushOut2DContext(true, false, 0, nullptr, 0) != 0) return kPartFailed;
  const bool failed = PutView3DToSymbol(1);
  tb::Handle sym = failed || Out2DOverflowed() ? nullptr : TakeOut2DData(false);
  PopOut2DContext();
  if (sym == nullptr) return failed && IsInterrupted() ? kPartCancelled : kPartFailed;
  int16_t err = CloseSym2D(sym);
  // The part's origin: the model is moved there unless its box already holds it (in x and y, and in
  // z), and the drawing likewise unless its box holds it, so that a placed part stands and draws at
  // the point it is placed at rather than where the model lay in the project.
  ComputePartFrame();
  PartFrame frame{};
  const int16_t libKind = FileKindToLibKind(fileKind);
  // Doors and windows (kinds 1 and 2) stand in their wall's plane: their height is not moved.
  GetPartFrame(libKind == 1 || libKind == 2, &frame);
  const double offset[3] = {frame.offX, frame.offY, frame.offZ};
  double box[4] = {};
  if (err == 0 && tb::GetHandleSize(sym) >= static_cast<int32_t>(sizeof(Sym2DHeader))) {
    GetSymbolExtent(sym, box);
    const bool holdsOrigin = box[0] <= 0 && box[2] >= 0 && box[1] <= 0 && box[3] >= 0;
    if (!holdsOrigin && std::isfinite(box[0]) && std::isfinite(box[1])) OffsetSym2D(sym, Coord{-box[0], -box[1]});
  }
  // The 2D script draws the symbol scaled to the part's A and B (made at the symbol's width and
  // depth), so that the plan symbol follows the sizes the 3D script scales the model to.
  const std::string script2D = BuildSymbol2DScript(box[2] - box[0], box[3] - box[1]);
  // The window's picture as the part's preview (a part without one is still a part).
  tb::Handle preview = err == 0 ? WindowPreviewGIF() : nullptr;
  if (err == 0) err = WritePart(fileRef, libKind, kModelPartSections, sym, -1, true, offset, preview, &script2D);
  if (preview != nullptr) tb::DisposeHandle(preview);
  tb::DisposeHandle(sym);
  return err;
}
