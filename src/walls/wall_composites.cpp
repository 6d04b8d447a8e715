#include "walls/wall_composites.h"

#include <cmath>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/standin_calls.h"
#include "settings/default_settings.h"

namespace {

constexpr uint16_t kCutFillFlag = 0x0002;

// The total thickness of a composite; false when it is not there (or its record is too short).
bool CompositeTotal(int16_t comp, double* total) {
  const char* rec = GetAttrRec(kAttrComposite, comp);
  if (rec == nullptr) return false;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  if (head.length < static_cast<int32_t>(sizeof(CompositeRec))) return false;
  CompositeRec c;
  std::memcpy(&c, rec, sizeof c);
  if (!std::isfinite(c.totalThick) || c.totalThick <= 0.0f) return false;
  *total = c.totalThick;
  return true;
}

// The first fill with the cut-fill flag; 1 when there is none.
int16_t FirstCutFill() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrFill, &max) != 0) return 1;
  for (int16_t i = 1; i <= max && i > 0; ++i) {
    const char* rec = GetAttrRec(kAttrFill, i);
    if (rec == nullptr) continue;
    AttrRecHeader head;
    std::memcpy(&head, rec, sizeof head);
    if ((head.flags & kCutFillFlag) != 0) return i;
  }
  return 1;
}

}  // namespace

int32_t UpdWallsForComposites(const uint8_t* changed, int16_t count) {
  if (changed == nullptr || count <= 0) return 0;
  int32_t marked = 0;
  for (int16_t i = 1; i < count; ++i) marked += changed[i] != 0 ? 1 : 0;
  if (marked == 0) return 0;
  UpdDefaultsForComposites(changed, count, CompositeTotal, FirstCutFill());
  // The placed walls are the element store's: not built yet.
  RecordStandInCall("ApplyCompositeChanges", marked);
  return marked;
}
