/*
 * Refreshes the dimensions of one story, or of all stories with kNoStory, after a change of
 * elements, dimension standard or drawing scale. UpdStoryDims is the entry: it does nothing for
 * window kinds 21, 23 and 24, otherwise updates the linear dimensions, and goes on to the other
 * kinds and the rooms when allKinds is set. UpdStoryTextDims handles the kinds that take no
 * followRefs flag and skips work when neither texts nor scale changed.
 */
#include "dimensions/dim_services.h"

#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "dimensions/ang_dims.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/level_dims.h"
#include "dimensions/poly_area.h"
#include "dimensions/rad_dims.h"
#include "dimensions/room_refs.h"
#include "dimensions/win_dims.h"
#include "database/window_services.h"

namespace {

bool OnStory(const ElemHead& head, int16_t story) { return story == kNoStory || head.story == story; }

// The dimensions of a story whose texts follow from the dimension standard and the drawing scale
// alone: the area texts of fills (new texts), the elevation dimensions and the window and door
// dimensions (new texts, or placed again for a new drawing scale).
void UpdStoryTextDims(bool newTexts, int32_t oldScale, int16_t story) {
  if (newTexts) {
    for (int32_t i = 1, n = GetElemCount(kHatchType, nullptr, false); i <= n; ++i) {
      const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
      if (h->head.state == 1 && h->areaNote > 0 && OnStory(h->head, story)) UpdHatchAreaText(i);
    }
  }
  // With unchanged texts, elevation and opening dimensions need placing again only if the scale
  // differs; oldScale is compared with the current denominator.
  if (!newTexts && CurDrawScale().denom == oldScale) return;
  for (int32_t i = 1, n = GetElemCount(kElDimType, nullptr, false); i <= n; ++i) {
    const ElemHead* d = GetElDimRec(i);
    if (d->state <= 0 || !OnStory(*d, story)) continue;
    // The text is renewed before the geometry, so that placement can use the new text.
    if (newTexts) UpdElDimText(i);
    UpdElDimGeom(i);
  }
  for (int32_t i = 1, n = GetElemCount(kWinDimType, nullptr, false); i <= n; ++i) {
    const auto* d = reinterpret_cast<const WinDim*>(GetWinDimRec(i));
    if (d->head.state <= 0 || !OnStory(d->head, story)) continue;
    const bool window = d->openingKind != 0;
    const ElemTypeCode type = window ? kWindType : kDoorType;
    Wind opening;
    // The stored index is checked against the table before the record is copied; outside 1 to the
    // count, a null opening is passed on.
    const bool hasOpening = d->opening >= 1 && d->opening <= GetElemCount(type, nullptr, false);
    if (hasOpening) std::memcpy(&opening, GetElemRec(type, d->opening), sizeof opening);
    UpdWinDimTexts(i, hasOpening ? &opening : nullptr, newTexts, newTexts, newTexts);
  }
}

}  // namespace


void UpdStoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story) {
  const int16_t kind = DbWinKind();
  if (kind != 21 && kind != 23 && kind != 24) {
    UpdStoryLinearDims(followRefs != 0, newTexts != 0, story);
    if (allKinds != 0) {
      UpdStoryLevDims(followRefs != 0, newTexts != 0, oldScale, story, false);
      UpdStoryTextDims(newTexts != 0, oldScale, story);
      UpdStoryAngDims(followRefs != 0, newTexts != 0, story);
      UpdStoryRadDims(followRefs != 0, newTexts != 0, oldScale, story);
      UpdStoryRooms(story);
    }
  }
}

