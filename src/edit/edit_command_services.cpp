/*
 * Brings what depends on a wall back in step with its stored record. Both rebuilds start from the
 * extent or outline and end with what hangs on the wall, the window dimensions and, for a Wall2,
 * its links.
 */
#include "edit/edit_command_services.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/record_heap.h"
#include "database/table_reads.h"
#include "edit/wall_ends.h"
#include "geom/elem_extents.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

void RebuildWallOutline(int32_t wall) {
  // The range test comes first, so GetElemRec gets only an index inside the table.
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
  // Stored before the next two calls, since they get the index and not w.
  PutWall2Rec(wall2, &w);
  UpdWall2WinDims(wall2);
  UpdWall2Links(wall2, 1, 0);
}

void ResetEditServices() {
  LastChangedItem() = LastChangedItemRec{};
}
