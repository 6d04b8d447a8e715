// The merge pass: the painter's-order polygon list (ohPgon, ohPver) turned into polygons that do not
// overlap. From the nearest polygon backwards each polygon is subtracted from every polygon behind
// it, so that what is left of each is its visible part; the pieces go to the clipped polygon list
// (chPgon, chPver, the same record layouts as the painter's-order list), farthest first.
#pragma once

#include <cstdint>

namespace hline {

// Runs the pass: 0, or -1111 on a failure or a user break (after a break the pieces written so far
// stay, with state slot 11 at 4). text: the progress title; withShadows: shadow pieces take part.
// Keeps request and state slot 11.
// After an area update of the painter's-order list that started from the list this pass merged
// last, only the pieces in the area are merged again (box: the area, see below).
int16_t RunMergePgonPass(int16_t text, bool withShadows);
// With box (min x, min y, max x, max y; nil: everything) the polygons meeting it are merged, behind a
// frame that hides what lies outside it; of the pieces there were only the parts outside the box are
// kept. The state becomes 4: the list holds the box's pieces and what was kept outside it.
int16_t RunMergePgonPass(int16_t text, bool withShadows, const double* box);
// Whether the clipped list was merged from the list the visible pass's last area update started
// from, so that the merge can update that area alone.
bool CanMergeInArea();
// Whether the clipped list is to be kept after a run of the visible pass: it was merged from the
// painter's list as that run left it (a run that found nothing changed keeps the list), or the merge
// can update the area that run updated.
bool MergedListStands();
// What the last run that ended well did: whether it merged only the polygons meeting an update box
// and how many polygon descriptions it loaded for merging (a frame included).
struct MergeRunReport {
  bool inBox = false;
  int32_t loaded = 0;
};
MergeRunReport GetLastMergeRun();
// Sets the clipped list up: emptied, or (with box) each piece the box meets replaced by its parts
// outside the box. 0 or -1111.
int16_t PrepMergeLists(const double* box);

}  // namespace hline
