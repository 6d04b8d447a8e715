#include "primitives/model_part_save.h"

#include <cmath>
#include <vector>

#include "M/model_facades.h"
#include "M/model_lib_part.h"
#include "M/store/model_arrays.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "base/user_break.h"
#include "library/lib_part_file.h"
#include "library/out2d_collector.h"
#include "library/prop_par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "primitives/model_build_driver.h"
#include "scripthost/model_build.h"
#include "views3d/output/vect_out.h"
#include "windows/progress_win.h"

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
  if (err == 0) err = CloseSym2D(sym);
  return err;
}

// The part file: the symbol (closed) as its 2D drawing, the parameters of an object made of it (A and
// B its width and depth), and with kModelPartSections the current model's 3D sections.
int16_t WritePart(int16_t fileRef, int16_t libKind, uint32_t flags, tb::Handle sym) {
  tb::Handle pars = nullptr;
  int16_t err = NewObjectParList(3, nullptr, nullptr, sym, &pars);
  if (err == 0) err = OpenFileRef(fileRef, tb::fsRdWrPerm);
  if (err == 0) {
    err = BeginLibPartFile(fileRef, libKind);
    if (err == 0) {
      tb::HLock(sym);
      err = AddLibPartSection(fileRef, kSect2DDR, 0, *sym, tb::GetHandleSize(sym));
      tb::HUnlock(sym);
    }
    if (err == 0) {
      tb::HLock(pars);
      err = AddLibPartSection(fileRef, kSectPARD, 0, *pars, tb::GetHandleSize(pars));
      tb::HUnlock(pars);
    }
    if (err == 0 && (flags & kModelPartSections) != 0) err = Write3DSections(fileRef, libKind);
    const int16_t end = EndLibPartFile(fileRef);
    if (err == 0) err = end;
    const int16_t closed = CloseFileRef(fileRef);
    if (err == 0) err = closed;
  }
  if (pars != nullptr) DisposeHdl(pars);
  return err;
}

int16_t WriteTopViewPart(int16_t fileRef, int16_t libKind, uint32_t flags) {
  tb::Handle sym = NewHdl(0);
  int16_t err = sym != nullptr ? ModelTopSymbol(sym) : kPartFailed;
  if (err == 0) err = WritePart(fileRef, libKind, flags, sym);
  if (sym != nullptr) DisposeHdl(sym);
  return err;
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
  if (types.empty()) return kPartFailed;
  if (SelectModelEntry(kPartModelEntry, true) != 0) return kPartFailed;
  const bool built = BuildListModelPrims(static_cast<int32_t>(types.size()), types.data(), indexes.data());
  // The build's progress ends with it: while it shows, the plan takes no clicks.
  if (IsProgressRunning()) StopProgress();
  if (built) EndModelBuild(true, true);
  const int16_t err = built && GetBodyNum() > 0 ? WriteTopViewPart(fileRef, libKind, flags) : kPartFailed;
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
  if (err == 0) err = WritePart(fileRef, FileKindToLibKind(fileKind), kModelPartSections, sym);
  tb::DisposeHandle(sym);
  return err;
}
