#include "edit/edit_command_services.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "edit/wall_ends.h"
#include "geom/elem_extents.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

constexpr int32_t kSectEntrySize = 20;

int32_t CountOf(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }

struct SectEntry {
  int32_t typeCode;
  int32_t virtSy;
  int32_t planInd;
  int32_t group;
  int32_t spare;
};
static_assert(sizeof(SectEntry) == kSectEntrySize);

}  // namespace

bool CollectSectPlanElems(int32_t virtSyCount, int32_t* n, tb::Handle* list) {
  if (n == nullptr || list == nullptr) return false;
  *n = 0;
  *list = NewHdl(0);
  if (*list == nullptr) return false;
  tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
  int32_t count = virtSyCount < CountOf(kVirtSyType) ? virtSyCount : CountOf(kVirtSyType);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsFlagSet(flags, i)) continue;
    const VirtSy* vs = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    int32_t planInd = 0;
    ElemHead* plan = FindPlanElemByUnId(vs->vsTypeCode, vs->vsElemInd, &planInd);
    if (plan == nullptr || plan->state <= 0) {
      SetFlag(flags, i, false);
      continue;
    }
    SectEntry e{vs->vsTypeCode, i, planInd, plan->group, 0};
    int32_t size = GetHdlSize(*list);
    if (SetHandleSizeErr(*list, size + kSectEntrySize) != 0) break;
    std::memcpy(*(*list) + size, &e, sizeof e);
    ++*n;
  }
  return true;
}

void FilterSectPlanElems(int32_t*, tb::Handle) {}

void SelectSectPlanElems(int32_t n, tb::Handle list, bool withOpenings) {
  if (list == nullptr) return;
  int32_t held = GetHdlSize(list) / kSectEntrySize;
  for (int32_t k = 0; k < n && k < held; ++k) {
    SectEntry e;
    std::memcpy(&e, *list + static_cast<int64_t>(k) * kSectEntrySize, sizeof e);
    SetElemSelFlag(static_cast<ElemTypeCode>(e.typeCode), e.planInd, true);
    if (withOpenings && e.typeCode == kWallType) SelWallOpenings(e.planInd);
  }
  PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
}

void EndSectPlanElems(int32_t, tb::Handle) {}

void RebuildWallOutline(int32_t wall) {
  if (wall < 1 || wall > CountOf(kWallType) || GetElemRec(kWallType, wall)->state <= 0) return;
  UpdWallExtentInd(wall);
  // The corners at both nodes are joined again with the new faces, and the window dimensions of
  // its openings follow them.
  JoinWallNodes(wall, 1, false);
  UpdWallWinDims(wall);
}

void RebuildWall2Outline(int32_t wall2) {
  if (wall2 < 1 || wall2 > CountOf(kWall2Type) || GetElemRec(kWall2Type, wall2)->state <= 0) return;
  Wall2 w;
  std::memcpy(&w, GetWall2Rec(wall2), sizeof w);
  if (w.outlineKind == 0 || w.outlineKind == 1) {
    if (!StoreWall2BandOutline(&w)) {
      SetMemFullFlag();
      return;
    }
    UpdMemoCheckSum(w.baseOutline.poly);
  }
  UpdWall2Extent(&w);
  PutWall2Rec(wall2, &w);
  UpdWall2WinDims(wall2);
  UpdWall2Links(wall2, 1, 0);
}

void ResetEditServices() {
  LastChangedItem() = LastChangedItemRec{};
}
