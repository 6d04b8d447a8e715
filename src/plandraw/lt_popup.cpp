/*
 * Turns the line-type attributes into a list of pop-up rows and draws their samples, on request or
 * into one recorded picture. FillLTPopupEntry measures a single line type, BuildLTPopupList
 * collects the results in a handle, and LayoutLTPopup and RecordLTPopupPict read that handle, so
 * the list must be built before either of them runs. The object owns both the entry handle and the
 * picture, and the functions that replace one dispose the old one first. Requests from the dialog
 * library arrive through ZuntObjSetCallBack, which passes them on to LTPopupAction.
 */
#include "plandraw/lt_popup.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/string_lists.h"
#include "plandraw/line_types.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"

namespace {

constexpr double kPointsPerMM = 2.8346456692913;
constexpr int16_t kLTPopupTexts = 550;  // item 1: the scale's label; item 2: the shown size's label
constexpr int16_t kMinSampleWidth = 128;
constexpr int16_t kMaxSampleWidth = 400;

// A length in pixels as a 16-bit value of at least lo; values that are not finite give lo.
int16_t PixLen(double v, int16_t lo) {
  // Infinity gives lo too, not 32767; testing before the cast matters because converting an
  // out-of-range double to int16_t is undefined.
  if (!std::isfinite(v) || v < lo) return lo;
  if (v > 32767.0) return 32767;
  return static_cast<int16_t>(v);
}

LTPopupEntry* EntryAt(const LTPopupObj* obj, int32_t item) {
  if (obj == nullptr || obj->entries == nullptr || item < 0 || item >= obj->count) return nullptr;
  // The count alone is not relied on: the handle must really hold the whole entry, so item 2 needs
  // at least 3 x 298 = 894 bytes.
  if (static_cast<int64_t>(item + 1) * sizeof(LTPopupEntry) > static_cast<uint64_t>(tb::GetHandleSize(obj->entries))) {
    return nullptr;
  }
  // The result points into the handle's block and holds only until the list is resized or
  // disposed.
  return reinterpret_cast<LTPopupEntry*>(*obj->entries + static_cast<size_t>(item) * sizeof(LTPopupEntry));
}

// The limit comes from the entry's text field, so text must be that 256-byte buffer; what does not
// fit is cut and the end stays terminated.
void Append(char* text, const char* more) {
  const size_t used = strnlen(text, sizeof(LTPopupEntry::text));
  std::snprintf(text + used, sizeof(LTPopupEntry::text) - used, "%s", more);
}

}  // namespace

int16_t FillLTPopupEntry(LTPopupEntry* entry, int16_t lineType) {
  if (entry == nullptr) return kAttrBadIndex;
  *entry = LTPopupEntry{};
  tb::Ptr copy = nullptr;
  const int16_t err = GetAttr(kAttrLineType, lineType, &copy);
  if (err != 0 || copy == nullptr) return err != 0 ? err : kAttrDeleted;
  LineTypeDef def{};
  const bool readable = CheckLineTypeRec(copy, tb::GetPtrSize(copy), &def);
  char name[32] = {};
  // The name is taken before the copy is disposed. Afterwards def.rec dangles, and only the plain
  // numbers in def may be used.
  if (readable) std::memcpy(name, copy + offsetof(AttrRecHeader, name), sizeof name);
  tb::DisposePtr(copy);
  if (!readable) return kAttrBadRecord;
  name[31] = 0;
  std::memcpy(entry->name, name, sizeof name);
  entry->index = lineType;
  entry->kind = def.lineType;
  const bool scaled = def.lineFlags == 2 && def.defineScale >= 1e-12 && std::isfinite(def.defineScale);
  // Paper millimetres per line-type unit. At 1:50 a model metre is 1000 / 50 = 20 mm, so a period
  // of 0.5 is 10 mm, or 28 pixels after rounding down.
  const double h = scaled ? 1000.0 / def.defineScale : 1.0;
  const bool patterned = def.lineType == 2 || def.lineType == 3;
  // The sample's natural height; a row higher than the largest is shown shrunk to fit it.
  const double sampleHeight = def.lineHeight * h * kPointsPerMM;
  // Added to the sample's height, and also the least row height: 11 pixels for a patterned line, 7
  // otherwise. A dashed type 5 mm high gets 14 + 11 = 25.
  const int32_t extra = (patterned ? 4 : 0) + 7;
  const int16_t natural = PixLen(std::floor(sampleHeight) + extra, static_cast<int16_t>(extra));
  entry->rowHeight = std::min(natural, kMaxLTRowHeight);
  entry->periodLen = PixLen(std::floor(def.linePeriod * h * kPointsPerMM), 1);
  char buf[256];
  if (scaled) {
    GetIndStr(buf, kLTPopupTexts, 1);
    // Capped so that the rounded scale fits the int32_t it is printed from.
    const double s = std::min(def.defineScale, 2147483647.0);
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "1:%" PRId32, static_cast<int32_t>(std::lround(s)));
    // "%s %s ": the label, the scale and a blank, cut to the entry's text.
    Append(entry->text, buf);
    Append(entry->text, " ");
    Append(entry->text, scaleText);
    Append(entry->text, " ");
  }
  if (natural > kMaxLTRowHeight && sampleHeight > 0.0) {
    // DrwLineTypeSample fits the sample to the row's height less 2 pixels.
    const double v = std::floor(100.0 * (kMaxLTRowHeight - 2) / sampleHeight);
    // A sample 124 pixels high shows 50%. One of 55 has a natural row of 66, above the limit, yet
    // fits the 62 available pixels (112%), so it gets no label.
    if (v >= 1.0 && v <= 99.0) {
      GetIndStr(buf, kLTPopupTexts, 2);
      char shown[300];
      std::snprintf(shown, sizeof shown, "%s %d%%", buf, static_cast<int>(v));
      Append(entry->text, shown);
    }
  }
  return 0;
}

int16_t BuildLTPopupList(LTPopupObj* obj) {
  if (obj == nullptr) return kAttrBadIndex;
  if (obj->entries != nullptr) tb::DisposeHandle(obj->entries);
  obj->entries = nullptr;
  obj->count = 0;
  int16_t maxInd = 0;
  const int16_t err = GetAttrMaxInd(kAttrLineType, &maxInd);
  if (err != 0) return err;
  tb::Handle list = tb::NewHandle(0);
  if (list == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  int32_t count = 0;
  // Solid, dashed, symbol; anything else last.
  for (int pass = 1; pass <= 4; ++pass) {
    // The wider counter lets the loop end when maxInd is 32767.
    for (int32_t i = 1; i <= maxInd; ++i) {
      LTPopupEntry entry{};
      if (FillLTPopupEntry(&entry, static_cast<int16_t>(i)) != 0) continue;  // deleted or unreadable
      const int group = entry.kind >= 1 && entry.kind <= 3 ? entry.kind : 4;
      if (group != pass) continue;
      tb::SetHandleSize(list, static_cast<tb::Size>((count + 1) * sizeof(LTPopupEntry)));
      const tb::OSErr memErr = tb::MemError();
      if (memErr != 0) {
        tb::DisposeHandle(list);
        return memErr;
      }
      // The handle is dereferenced anew for each entry, because resizing may have moved its block.
      std::memcpy(*list + static_cast<size_t>(count) * sizeof entry, &entry, sizeof entry);
      ++count;
    }
  }
  // The list is attached only when complete; after a failure the object keeps the empty list set
  // above.
  obj->entries = list;
  obj->count = count;
  return 0;
}

void LayoutLTPopup(LTPopupObj* obj) {
  if (obj == nullptr) return;
  int32_t longest = 0;
  int32_t height = 0;
  for (int32_t i = 0; i < obj->count; ++i) {
    const LTPopupEntry* e = EntryAt(obj, i);
    if (e == nullptr) break;
    // Solid lines have no pattern to show, so their period does not widen the samples.
    if (e->kind != 1) longest = std::max<int32_t>(longest, e->periodLen);
    height += e->rowHeight;
  }
  // A longest period of 200 gives 250 pixels; 80 would give 100 and is raised to 128, as is an
  // empty list.
  obj->sampleWidth = static_cast<int16_t>(std::clamp<int32_t>(longest * 5 / 4, kMinSampleWidth, kMaxSampleWidth));
  obj->listHeight = height;
}

bool DrwLTPopupSample(const LTPopupObj* obj, int32_t item, const tb::Rect* rect) {
  const LTPopupEntry* e = EntryAt(obj, item);
  if (e == nullptr || rect == nullptr) return false;
  // The nil port means the current one, which lets the same call draw on the screen or into the
  // recording world. Scale 1.0 matches the sizes computed in FillLTPopupEntry.
  LTSampleRec sample{2, nullptr, e->index, *rect, nullptr, 0, 1.0};
  DrwLineTypeSample(&sample);
  // True says that the entry exists, not that the sample was drawn.
  return true;
}

int16_t RecordLTPopupPict(LTPopupObj* obj, int16_t width, int16_t height) {
  if (obj == nullptr || width <= 0 || height <= 0) return tb::paramErr;
  if (obj->pict != nullptr) tb::KillPicture(obj->pict);
  obj->pict = nullptr;
  // The samples are drawn into a port of their own, which only records: a one-pixel world whose clip
  // is the frame.
  const tb::Rect frame{0, 0, height, width};
  const tb::Rect one{0, 0, 1, 1};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 1, &one, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return tb::memFullErr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::ClipRect(&frame);
  tb::PicHandle pict = tb::OpenPicture(&frame);
  if (pict != nullptr) {
    int32_t top = 0;
    for (int32_t i = 0; i < obj->count && top < height; ++i) {
      const LTPopupEntry* e = EntryAt(obj, i);
      if (e == nullptr) break;
      // A row takes at least one pixel, and the last is cut at the frame: heights 11, 25 and 64 in
      // a frame of 60 end at 11, 36 and 60.
      const int32_t bottom = std::min<int32_t>(top + std::max<int16_t>(e->rowHeight, 1), height);
      const tb::Rect row{static_cast<int16_t>(top), 0, static_cast<int16_t>(bottom), width};
      DrwLTPopupSample(obj, i, &row);
      top = bottom;
    }
    tb::ClosePicture();
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  // Tested only after the caller's port is restored and the world disposed, so a failed recording
  // leaves neither behind.
  if (pict == nullptr) return tb::memFullErr;
  obj->pict = pict;
  return 0;
}

int16_t RebuildLTPopup(LTPopupObj* obj, int16_t width, int16_t height, uint8_t flag) {
  if (obj == nullptr) return tb::paramErr;
  obj->flag = flag;
  const int16_t err = BuildLTPopupList(obj);
  // Runs even after a failed build, so that the sizes match the emptied list.
  LayoutLTPopup(obj);
  if (err != 0) return err;
  return RecordLTPopupPict(obj, width, height);
}

void DisposeLTPopup(LTPopupObj* obj) {
  if (obj == nullptr) return;
  if (obj->entries != nullptr) tb::DisposeHandle(obj->entries);
  if (obj->pict != nullptr) tb::KillPicture(obj->pict);
  *obj = LTPopupObj{};
}

bool LTPopupAction(LTPopupObj* obj, int16_t action, LTPopupArgs* args) {
  if (obj != nullptr) {
    switch (action) {
      case kLTPopupDrawItem:
        if (args == nullptr) break;
        return DrwLTPopupSample(obj, args->item, &args->rect);
      case kLTPopupCanCount: {
        obj->flag = 0;
        int16_t count = 0;
        return GetAttrCount(kAttrLineType, &count) == 0;
      }
      case kLTPopupLayout: {
        const bool built = BuildLTPopupList(obj) == 0;
        LayoutLTPopup(obj);
        // The old picture shows the rows of the previous list, so it goes even when the build
        // failed.
        if (obj->pict != nullptr) tb::KillPicture(obj->pict);
        obj->pict = nullptr;
        return built;
      }
      case kLTPopupFillEntry:
        if (args == nullptr) break;
        return FillLTPopupEntry(args->entry, args->lineType) == 0;
      default:
        break;
    }
  }
  // Reached by unknown actions, a missing object and missing arguments alike; a known action that
  // fails returns false without the beep.
  Beep(1);
  return false;
}

bool ZuntObjSetCallBack(ZuntObjRequest* request) {
  if (request == nullptr) {
    Beep(1);
    return false;
  }
  return LTPopupAction(request->obj, request->action, request->args);
}
