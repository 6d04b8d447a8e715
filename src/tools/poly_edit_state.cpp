/*
 * Holds the process-wide records of the latest element edit and hands out references.
 */
#include "tools/poly_edit_state.h"

namespace {

LastChangedItemRec gLastChanged{};
PolyEditRec gPolyEdit;

}  // namespace

LastChangedItemRec& LastChangedItem() { return gLastChanged; }

PolyEditRec& CurPolyEdit() { return gPolyEdit; }
void ClearPolyEdit() { gPolyEdit = PolyEditRec{}; }
