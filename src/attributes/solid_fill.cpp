/*
 * Recognises a solid fill by its contents, not its name, and supplies one on request. The lookup
 * hands the stored fills to the recogniser in index order and returns the first match. Failing
 * that, it builds a FillRec followed by one HatchLine, with values the recogniser accepts, and
 * adds it to the fills.
 */
#include "attributes/solid_fill.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr double kSolidSpacing = 0.0001;
constexpr int16_t kSolidNameList = 1000;
constexpr const char* kSolidName = "Solid Fill";
constexpr uint16_t kModelLengthsFlag = 1;
constexpr int32_t kSolidFillSize = static_cast<int32_t>(sizeof(FillRec) + sizeof(HatchLine));

}  // namespace

bool IsSolidFillRec(const void* rec, int32_t size) {
  if (rec == nullptr || size < kSolidFillSize) return false;
  FillRec fill;
  std::memcpy(&fill, rec, sizeof fill);
  // The size check above makes the header readable; this one also holds the record to its own
  // length field, which may be smaller than size.
  if (std::min(fill.head.length, size) < kSolidFillSize) return false;
  if ((fill.head.flags & kModelLengthsFlag) != 0 || fill.hLineNumb != 1) return false;
  // Written as a negated <= so that a NaN spacing is rejected too.
  if (!(std::fabs(fill.hSpac - kSolidSpacing) <= 1e-6)) return false;
  if (!std::all_of(fill.bitPattern, fill.bitPattern + 8, [](uint8_t b) { return b == 0xFF; })) return false;
  HatchLine line;
  std::memcpy(&line, static_cast<const char*>(rec) + sizeof(FillRec), sizeof line);
  return std::fabs(line.lFreq - 1.0) <= 0.0001 && line.lPartNumb == 0;
}

int16_t GetSolidFillInd() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrFill, &max) == 0) {
    for (int32_t i = 1; i <= max; ++i) {
      const char* rec = GetAttrRec(kAttrFill, static_cast<int16_t>(i));
      if (rec == nullptr) continue;
      int32_t length = 0;
      std::memcpy(&length, rec, sizeof length);
      if (IsSolidFillRec(rec, length)) return static_cast<int16_t>(i);
    }
  }
  // The flags stay 0 from this clearing, which marks the spacings as paper lengths, as
  // IsSolidFillRec demands.
  FillRec fill{};
  fill.head.length = kSolidFillSize;
  char name[256] = {};
  tb::getindstring(name, kSolidNameList, 1);
  {
    // The program's own name of the fill; a national text longer than the field holds is cut there.
    const char* shown = name[0] != '\0' ? name : kSolidName;
    // Copies at most one byte less than the field holds, so the last byte stays the terminating
    // zero.
    std::memcpy(fill.head.name, shown, std::min(std::strlen(shown), sizeof fill.head.name - 1));
  }
  std::memset(fill.bitPattern, 0xFF, sizeof fill.bitPattern);
  fill.hSpac = kSolidSpacing;
  fill.hLineNumb = 1;
  HatchLine line{};
  line.lFreq = 1.0;
  tb::Ptr rec = tb::NewPtrClear(kSolidFillSize);
  if (rec == nullptr) return 0;
  std::memcpy(rec, &fill, sizeof fill);
  std::memcpy(rec + sizeof fill, &line, sizeof line);
  // A fill of another kind may carry the name already: the new one is then numbered.
  int16_t index = 0;
  // The new index is read back from the record's header, so this has to come before the record is
  // disposed of; on failure index stays 0.
  if (AddAttrUniqueName(kAttrFill, rec) == 0) std::memcpy(&index, rec + offsetof(AttrRecHeader, index), sizeof index);
  tb::DisposePtr(rec);
  return index;
}
