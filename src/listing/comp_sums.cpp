// The component summary's sums: each property component of a collected element turned into a
// quantity (a fixed number, or a factor of one of the element's measures) and added by name, within
// the story and over the run.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "library/part_eval.h"
#include "library/lib_symbols.h"
#include "listing/elem_props.h"
#include "listing/list_cells.h"
#include "listing/list_items.h"
#include "listing/list_output.h"
#include "listing/story_values.h"

namespace {

constexpr double kCsFeetPerMetre = 3.2808398950131;

bool CsImperial() { return GetWorkingUnits().lengthUnit >= 5; }

// Gives null when there is no run, the index is out of range, or the block is too short to hold
// the whole record. The pointer leads into a movable block, so use it before anything that may
// move memory.
CompSum* CsEntry(int32_t i) {
  ListRun* run = CurListRun();
  if (run == nullptr || run->compSums.data == nullptr || i < 0 || i >= run->compSums.count) return nullptr;
  if ((static_cast<int64_t>(i) + 1) * static_cast<int64_t>(sizeof(CompSum)) > GetHdlSize(run->compSums.data))
    return nullptr;
  return reinterpret_cast<CompSum*>(*run->compSums.data) + i;
}

// strncpy writes no terminator when the text has 31 characters or more, so the last byte is set by
// hand and longer texts are cut to 31.
void CsCopy(char* dst, const char* src) {
  std::strncpy(dst, src, 31);
  dst[31] = '\0';
}

}  // namespace

// Kind 1 takes the number as it is; kinds 2 to 6 multiply it by a measure in run->curQty. A number
// of 2 with kind 3 and q1 at 10 gives 20 in metric units; in imperial units q1 is first turned
// into square feet and not rounded. An unknown kind gives 0.
double CompQuantity(int16_t unitKind, double number) {
  const ListRun* run = CurListRun();
  if (run == nullptr) return 0.0;
  const CurElemQty& q = run->curQty;
  const bool imperial = CsImperial();
  auto measure = [imperial](double v, double factor) { return imperial ? v * factor : RoundToLenDecimals(v); };
  switch (unitKind) {
    case 1: return number;
    case 2: return number * measure(q.q0, kCsFeetPerMetre);
    case 3: return number * measure(q.q1, kListSqFeetPerSqMetre);
    case 4: return number * measure(q.q2, kListCuFeetPerCuMetre);
    case 5: return number * measure(q.q4, kListSqFeetPerSqMetre);
    case 6: return number * measure(q.q5, kListSqFeetPerSqMetre);
    default: return 0.0;
  }
}

// Puts the part's surface in q5 and its volume in q2, where CompQuantity finds them for kinds 6
// and 4. q2 is cleared first, so a volume from an earlier element is not counted again when the
// part cannot be evaluated.
void LibPartSurfVol(int32_t libInd, const void* elem) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  run->curQty.q1 = 0.0;
  run->curQty.q2 = 0.0;
  if (elem == nullptr) return;
  int16_t partKind = 0;
  switch (run->curKind) {
    case kListDoorCode: partKind = 1; break;
    case kListWindCode: partKind = 2; break;
    case kListSymbCode: partKind = 3; break;
    case kListLightCode: partKind = 4; break;
    default: return;
  }
  tb::Handle params = nullptr;
  if (!GetInstParList(libInd, partKind, elem, &params, nullptr, nullptr, nullptr, true, 0)) return;
  double surface = 0.0, volume = 0.0;
  const int16_t err = CalcLibPartSurfVol(libInd, params, &surface, &volume);
  DisposeHdl(params);
  if (err != 0) return;
  run->curQty.q5 = surface;
  run->curQty.q2 = volume;
}

bool FindCompSum(int32_t* index, const char* name) {
  const ListRun* run = CurListRun();
  if (run == nullptr) return false;
  for (int32_t i = 0; i < run->compSums.count; ++i) {
    const CompSum* e = CsEntry(i);
    if (e == nullptr) break;
    if (SameStrNoCase(e->name, name) != 0) {
      if (index != nullptr) *index = i;
      return true;
    }
  }
  return false;
}

void AppendCompSum(int16_t key, const char* name, double quantity, const char* unit, int16_t code) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  ListValArray& a = run->compSums;
  if (a.data == nullptr) return;
  if (a.count >= a.capacity) {
    if (GrowValArray(&a.data, static_cast<int32_t>(sizeof(CompSum)), a.capacity, 10)) return;
    a.capacity += 10;
  }
  CompSum e{};
  CsCopy(e.name, name);
  CsCopy(e.unit, unit);
  e.storyKey = key;
  e.listCode = code;
  e.storyQty = quantity;
  e.totalQty = quantity;
  std::memcpy(*a.data + static_cast<size_t>(a.count) * sizeof(CompSum), &e, sizeof e);
  ++a.count;
}

void AddCompSumList(int16_t key, int16_t group, int32_t count, tb::Handle components) {
  ListRun* run = CurListRun();
  if (run == nullptr || components == nullptr) return;
  const int32_t n = std::min<int32_t>(count, GetHdlSize(components) / kPropCompSize);
  bool surfVolDone = false;
  for (int32_t i = 0; i < n; ++i) {
    // A copy: appending to the summary may move memory.
    ListComponent c;
    std::memcpy(&c, *components + static_cast<size_t>(i) * kPropCompSize, sizeof c);
    c.name[31] = c.quantity[31] = c.unit[31] = '\0';
    char name[kListTextSize], unit[kListTextSize], qty[kListTextSize];
    TrimBlanks(c.name, name);
    TrimBlanks(c.unit, unit);
    TrimBlanks(c.quantity, qty);
    // A blank quantity adds nothing, not even an entry. A text that does not start with a number
    // counts as 0 but still gets its name into the summary.
    if (qty[0] == '\0') continue;
    double number = 0.0;
    if (std::sscanf(qty, "%lg", &number) != 1) number = 0.0;
    // Only kinds 4 and 6 need the part evaluated, and one evaluation serves the whole list, so it
    // runs at most once per call.
    if (!surfVolDone && (c.propCode == 4 || c.propCode == 6) && run->curKind >= kListWindCode &&
        run->curKind <= kListLightCode) {
      LibPartSurfVol(run->curLibInd, run->curElem);
      surfVolDone = true;
    }
    const double quantity = CompQuantity(c.propCode, number);
    int32_t at = 0;
    if (FindCompSum(&at, name)) {
      CompSum* e = CsEntry(at);
      // A new key restarts the story sum while the total runs on: 3 and 2 under key 1, then 4
      // under key 2, leave storyQty at 4 and totalQty at 9. Elements of one story must therefore
      // come together, since going back to an earlier key starts its sum afresh.
      if (e->storyKey == key) {
        e->storyQty += quantity;
      } else {
        e->storyQty = quantity;
        e->storyKey = key;
      }
      e->totalQty += quantity;
    } else {
      AppendCompSum(key, name, quantity, unit, group > 0 ? group : c.keyCode);
    }
  }
}

// The second list passes -1 as group, so its new entries keep each component's own keyCode.
void AddCompSums(int16_t key, int16_t group, const ListItem* a, const ListItem* b) {
  if (a != nullptr && a->components != nullptr) AddCompSumList(key, group, a->compCount, a->components);
  if (b != nullptr && b->components != nullptr) AddCompSumList(key, -1, b->compCount, b->components);
}
