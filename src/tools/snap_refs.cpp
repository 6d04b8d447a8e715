/*
 * Appends dropped snap references to one list, duplicates included, until it is cleared.
 */
#include "tools/snap_refs.h"

namespace {
std::vector<SnapRef> gForgotten;
}

void ForgetSnapElem(SnapRef ref) { gForgotten.push_back(ref); }

const std::vector<SnapRef>& GetForgottenSnapRefs() { return gForgotten; }
void ClearForgottenSnapRefs() { gForgotten.clear(); }
