/*
 * Finds the descriptors and components that belong to a listed element. For a kind with a key file
 * set, the file's text is searched by two keys; otherwise the kind's property library part is run
 * as a script, fed with the element's fields and the measures held in the run's value arrays.
 * Library parts take another path, which reads the property text and script stored in the part's
 * own file. Results come back as ListItem values whose handles pass to the caller, while key file
 * texts and cached scripts stay loaded for later elements.
 */
#include "listing/elem_props.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "library/lib_par_list.h"
#include "library/lib_part_file.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "library/prop_par_lists.h"
#include "listing/element_listing.h"
#include "listing/list_items.h"
#include "listing/list_run.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kEpPropPartNames = 542;
// Bounds the memory that a length read from a part file's directory can ask for.
constexpr int32_t kEpMaxSection = 4 * 1024 * 1024;

// Ties a kind code to the string that names its property part (nameItem, within list
// kEpPropPartNames) and to the part kind used in the library search. Both roof codes share one
// part.
struct EpPropPart {
  int16_t kindCode;
  int16_t nameItem;
  int16_t partKind;
};
constexpr EpPropPart kEpPropParts[] = {{kListWallCode, 6, 8},    {kListColuCode, 10, 9},    {kListCeilCode, 7, 10},
                                       {kListOldRoofCode, 8, 11}, {kListNewRoofCode, 8, 11}, {kListHatchCode, 9, 12}};

const EpPropPart* EpPropPartOf(int16_t kindCode) {
  for (const EpPropPart& p : kEpPropParts) {
    if (p.kindCode == kindCode) return &p;
  }
  return nullptr;
}

// The loaded property library part of a kind, 0 none.
int32_t EpFindPropPart(int16_t kindCode) {
  const EpPropPart* p = EpPropPartOf(kindCode);
  if (p == nullptr) return 0;
  char name[256];
  if (!GetIndStr(name, kEpPropPartNames, p->nameItem) || name[0] == '\0') return 0;
  // The item may name the part's file: its name part, without a folder or an extension.
  const char* base = name;
  // Each separator moves the start past itself, so "Parts:Walls/Brick.x" ends up as "Brick.x".
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || *c == ':') base = c + 1;
  }
  char title[256];
  std::snprintf(title, sizeof title, "%s", base);
  // The full name is tried first because a part's name may itself contain a dot. Only when that
  // finds nothing is the text cut at its last dot, "Brick.x" becoming "Brick", and searched again.
  int32_t ind = FindLibPartByName(title, p->partKind, false);
  if (ind == 0) {
    if (char* dot = std::strrchr(title, '.')) {
      *dot = '\0';
      ind = FindLibPartByName(title, p->partKind, false);
    }
  }
  return ind;
}

// The value array of a kind code and its record size.
ListValArray* EpValArray(int16_t kindCode, int32_t* recSize) {
  ListRun* run = CurListRun();
  if (run == nullptr) return nullptr;
  switch (kindCode) {
    case kListWallCode: *recSize = sizeof(WallVals); return &run->vals[kWallValArr];
    case kListColuCode: *recSize = sizeof(ColuVals); return &run->vals[kColuValArr];
    case kListCeilCode: *recSize = sizeof(SlabVals); return &run->vals[kSlabValArr];
    case kListNewRoofCode: *recSize = sizeof(NewRoofVals); return &run->vals[kNewRoofValArr];
    case kListOldRoofCode: *recSize = sizeof(OldRoofVals); return &run->vals[kOldRoofValArr];
    case kListHatchCode: *recSize = sizeof(FillVals); return &run->vals[kFillValArr];
    default: return nullptr;
  }
}

// A copy of record index of the kind's value array (zeroed when the array does not hold it).
template <typename T>
T EpValRec(int16_t kindCode, int32_t index) {
  T out{};
  int32_t size = 0;
  ListValArray* a = EpValArray(kindCode, &size);
  // The size comparison catches a record type that does not belong to the kind code; without it
  // the copy would read the array with the wrong stride. Callers then see zero measures, as they
  // do for an index out of range.
  if (a == nullptr || a->data == nullptr || index < 0 || index >= a->count || size != static_cast<int32_t>(sizeof(T)))
    return out;
  if ((static_cast<int64_t>(index) + 1) * size > GetHdlSize(a->data)) return out;
  std::memcpy(&out, *a->data + static_cast<size_t>(index) * sizeof(T), sizeof(T));
  return out;
}

// The index of the kind's value record whose key is key, 0 when none has it.
int32_t EpValIndexOfKey(int16_t kindCode, int32_t key) {
  int32_t size = 0;
  ListValArray* a = EpValArray(kindCode, &size);
  if (a == nullptr || a->data == nullptr || size <= 0) return 0;
  const int32_t n = std::min<int32_t>(a->count, GetHdlSize(a->data) / size);
  for (int32_t i = 0; i < n; ++i) {
    int32_t k = 0;
    std::memcpy(&k, *a->data + static_cast<size_t>(i) * static_cast<size_t>(size), sizeof k);
    if (k == key) return i;
  }
  return 0;
}

// The composite of a wall's negative fill index (its first variation), false when it cannot be read.
bool EpComposite(int16_t fillInd, CompositeRec* comp, CompVariation* var) {
  if (fillInd >= 0) return false;
  const auto index = static_cast<int16_t>(-static_cast<int32_t>(fillInd));
  const char* rec = GetAttrRec(kAttrComposite, index);
  if (rec == nullptr) return false;
  std::memcpy(comp, rec, sizeof *comp);
  if (comp->nVariation < 1 || comp->head.length < static_cast<int32_t>(sizeof *comp + sizeof *var)) return false;
  std::memcpy(var, rec + sizeof *comp, sizeof *var);
  return var->nSkins >= 0 && var->nSkins <= kMaxSkins;
}

// Reads the whole open file into a new handle (nil on failure or past the criteria files' cap).
tb::Handle EpReadWholeFile(int16_t ref) {
  int32_t length = 0;
  if (tb::GetEOF(ref, &length) != 0 || length < 0 || length > kCritFileCap) return nullptr;
  tb::Handle h = tb::NewHandle(length);
  if (h == nullptr) return nullptr;
  int32_t count = length;
  // An empty file skips the read and gives an empty handle, which is not the same as nil. FSRead
  // changes count to the bytes it really read, so a short read is treated as a failure and the
  // handle is freed.
  if (length > 0 && (tb::SetFPos(ref, tb::fsFromStart, 0) != 0 || tb::FSRead(ref, &count, *h) != 0 || count != length)) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  return h;
}

// The first byte of name is its length, so 0 there means no file is set, as does kNoCritVolume.
// The file is closed whether or not the read worked, and the returned handle belongs to the
// caller.
tb::Handle EpReadKeyFile(int16_t slot) {
  int16_t volume = kNoCritVolume;
  int32_t dir = 0;
  unsigned char name[64] = {};
  GetCritFileEntry(slot, &volume, &dir, name);
  if (volume == kNoCritVolume || name[0] == 0) return nullptr;
  int16_t ref = 0;
  if (tb::HOpenDF(volume, dir, name, tb::fsRdPerm, &ref) != 0) return nullptr;
  tb::Handle h = EpReadWholeFile(ref);
  tb::FSClose(ref);
  return h;
}

// Tells only whether a file is set for the slot, without opening it. A file that is set but cannot
// be read therefore still counts, and the property library part is not used in its place.
bool EpHasKeyFile(int16_t slot) {
  int16_t volume = kNoCritVolume;
  unsigned char name[64] = {};
  GetCritFileEntry(slot, &volume, nullptr, name);
  return volume != kNoCritVolume && name[0] != 0;
}

// Callers read the block's size once and pass the same variable through a whole series of these
// calls.
void EpSetNum(tb::Handle params, int32_t* size, const char* name, double value) {
  SetParValue(params, size, 0, name, value, nullptr, false, nullptr);
}

// The part's file name as a length-prefixed string.
void EpPartFileName(const LoadedLibPartInfo& info, unsigned char* out) {
  const size_t n = strnlen(info.fileName, 63);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, info.fileName, n);
}

// Reads a section of the open file (data offset and length as the directory gives them, already
// past the section's head) into a new handle; nil when it does not lie inside the file.
tb::Handle EpReadSection(int16_t ref, int32_t fileLength, const LibSectDirEntry& e) {
  if (e.offset <= 0 || e.length <= 0 || e.length > kEpMaxSection) return nullptr;
  // The sum is made in 64 bits so that a large offset plus length cannot wrap round and pass the
  // test. A section at 100 with length 50 needs a file of at least 150 bytes.
  if (static_cast<int64_t>(e.offset) + e.length > fileLength) return nullptr;
  tb::Handle h = tb::NewHandle(e.length);
  if (h == nullptr) return nullptr;
  int32_t count = e.length;
  if (tb::SetFPos(ref, tb::fsFromStart, e.offset) != 0 || tb::FSRead(ref, &count, *h) != 0 || count != e.length) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  return h;
}

bool EpItemHasContent(const ListItem& item) { return item.descriptors != nullptr || item.components != nullptr; }

// Every descriptor and component of code 0 gets the code.
void EpRecodeZero(ListItem* item, int16_t code) {
  if (item->descriptors != nullptr && item->descCount > 0) {
    const int32_t n = std::min<int32_t>(item->descCount, GetHdlSize(item->descriptors) / kPropDescrSize);
    for (int32_t i = 0; i < n; ++i) {
      auto* d = reinterpret_cast<ListDescriptor*>(*item->descriptors + static_cast<size_t>(i) * kPropDescrSize);
      if (d->code == 0) d->code = code;
    }
  }
  if (item->components != nullptr) {
    const int32_t n = std::min<int32_t>(item->compCount, GetHdlSize(item->components) / kPropCompSize);
    for (int32_t i = 0; i < n; ++i) {
      auto* c = reinterpret_cast<ListComponent*>(*item->components + static_cast<size_t>(i) * kPropCompSize);
      if (c->keyCode == 0) c->keyCode = code;
    }
  }
}

}  // namespace

// Strips the header from a newly made parameter list and returns just the records in a handle the
// caller must free. The list itself is freed on every path once made. A record length that is
// zero, negative or larger than the rest of the block gives nil.
tb::Handle PropParRecords(int16_t partKind) {
  tb::Handle pard = nullptr;
  if (NewPropParList(partKind, &pard) != 0 || pard == nullptr) return nullptr;
  ParListHeader header{};
  const int32_t size = GetHdlSize(pard);
  tb::Handle records = nullptr;
  if (size >= kParListHeaderSize) {
    std::memcpy(&header, *pard, sizeof header);
    if (header.recordLength > 0 && header.recordLength <= size - kParListHeaderSize) {
      records = tb::NewHandle(header.recordLength);
      if (records != nullptr) std::memcpy(*records, *pard + kParListHeaderSize, static_cast<size_t>(header.recordLength));
    }
  }
  tb::DisposeHandle(pard);
  return records;
}

int16_t ListKindSlot(int16_t kindCode) { return CritFileSlot(kindCode); }

bool FindKeyFileItem(tb::Handle text, int32_t key1, int32_t key2, ListItem* item) {
  if (text == nullptr || item == nullptr) return false;
  const bool esc = IsEscCritText(text);
  char keyBuf[32];
  int32_t at = FindCritEntry(key1, key2, text, esc, keyBuf);
  // Key 0 serves as the general entry, and the search goes from the exact pair to ever more
  // general ones. Keys 3 and 5 try (3,5), (0,5), (3,0) and (0,0) in that order. When one key is
  // already 0, the conditions skip pairs that were tried before, and (0,0) still comes last.
  if (at < 0 && key1 > 0) at = FindCritEntry(0, key2, text, esc, keyBuf);
  if (at < 0 && key2 > 0) at = FindCritEntry(key1, 0, text, esc, keyBuf);
  if (at < 0 && key1 > 0 && key2 > 0) at = FindCritEntry(0, 0, text, esc, keyBuf);
  if (at < 0) return false;
  if (!ReadCritEntryForListing(text, at, esc, item)) return false;
  SetListItemSizes(item);
  return true;
}

// Fills the script's parameters from two sources: fields of the element itself and the measures in
// record valueIndex of the kind's value array. If that record cannot be read the measures are set
// to 0, while the element's own fields are still passed on. elem must point to a whole record of
// the type that belongs to kindCode, since that many bytes are copied.
void SetPropScriptPars(int16_t kindCode, const void* elem, int32_t valueIndex, tb::Handle params) {
  if (elem == nullptr || params == nullptr) return;
  int32_t size = GetHdlSize(params);
  switch (kindCode) {
    case kListWallCode: {
      Wall w;
      std::memcpy(&w, elem, sizeof w);
      const auto v = EpValRec<WallVals>(kindCode, valueIndex);
      EpSetNum(params, &size, "WALL_THICKNESS", w.thick);
      EpSetNum(params, &size, "WALL_HEIGHT", w.height);
      // A plain fill goes in by number and a composite by name: fillInd 12 sets WALL_FILL to 12,
      // while -7 sets it to 0 and puts the name of composite 7 in WALL_COMPS_FILL.
      EpSetNum(params, &size, "WALL_FILL", w.fillInd >= 1 ? w.fillInd : 0);
      CompositeRec comp{};
      CompVariation var{};
      if (w.fillInd < 1 && EpComposite(w.fillInd, &comp, &var)) {
        // The buffer is zeroed and its last byte never written, so the name ends properly even
        // when it fills the whole field in the record.
        char name[33] = {};
        std::memcpy(name, comp.head.name, std::min(sizeof name - 1, sizeof comp.head.name));
        SetParValue(params, &size, 0, "WALL_COMPS_FILL", 0.0, name, false, nullptr);
        if (var.nSkins > 0) {
          const int16_t first = var.skins[0].fillID, last = var.skins[var.nSkins - 1].fillID;
          // The skin order decides which end of the skin list faces side A. With fills 4, 9 and 6,
          // order 0 or 2 gives A fill 6 and B fill 4; any other order gives A fill 4 and B fill 6.
          // A single skin serves both sides.
          const bool lastIsA = w.skinOrder == 0 || w.skinOrder == 2;
          EpSetNum(params, &size, "WALL_WRAP_A_FILL", lastIsA ? last : first);
          EpSetNum(params, &size, "WALL_WRAP_B_FILL", lastIsA ? first : last);
        }
      }
      EpSetNum(params, &size, "WALL_OUTLINE_PEN", w.head.state);
      EpSetNum(params, &size, "WALL_FILL_PEN", w.fillPen);
      EpSetNum(params, &size, "WALL_ELEVATION", GetStoryLevel(w.head.story));
      EpSetNum(params, &size, "WALL_LENGTH_A", v.lengthA);
      EpSetNum(params, &size, "WALL_LENGTH_B", v.lengthB);
      EpSetNum(params, &size, "WALL_SURFACE_A", v.surfaceA);
      EpSetNum(params, &size, "WALL_SURFACE_B", v.surfaceB);
      EpSetNum(params, &size, "WALL_VOLUME", v.volume);
      EpSetNum(params, &size, "WALL_DOORS_NR", v.doors);
      EpSetNum(params, &size, "WALL_WINDS_NR", v.windows);
      EpSetNum(params, &size, "WALL_HOLES_NR", v.doors + v.windows);
      EpSetNum(params, &size, "WALL_DOORS_SURF", v.doorsSurface);
      EpSetNum(params, &size, "WALL_WINDS_SURF", v.windowsSurface);
      EpSetNum(params, &size, "WALL_HOLES_SURF", v.doorsSurface + v.windowsSurface);
      EpSetNum(params, &size, "WALL_COLUMNS_NR", v.columns);
      break;
    }
    case kListColuCode: {
      Colu c;
      std::memcpy(&c, elem, sizeof c);
      const auto v = EpValRec<ColuVals>(kindCode, valueIndex);
      const ListRun* run = CurListRun();
      // Without a current run the core parameter falls back to 1.
      EpSetNum(params, &size, "COLU_CORE", run != nullptr ? run->coluCore : 1);
      EpSetNum(params, &size, "COLU_HEIGHT", c.height);
      EpSetNum(params, &size, "COLU_ELEVATION", c.bottom);
      EpSetNum(params, &size, "COLU_VENEER_WIDTH", c.veneerThick);
      EpSetNum(params, &size, "COLU_CORE_FILL", c.coreFill);
      EpSetNum(params, &size, "COLU_VENEER_FILL", c.veneerFill);
      EpSetNum(params, &size, "COLU_OUTLINE_PEN", c.head.state);
      EpSetNum(params, &size, "COLU_CORE_FILL_PEN", c.coreFillPen);
      EpSetNum(params, &size, "COLU_VENEER_FILL_PEN", c.veneerFillPen);
      EpSetNum(params, &size, "COLU_CORE_SURF", v.coreSurface);
      EpSetNum(params, &size, "COLU_CORE_VOL", v.coreVolume);
      EpSetNum(params, &size, "COLU_VENEER_SURF", v.veneerSurface);
      EpSetNum(params, &size, "COLU_VENEER_VOL", v.veneerVolume);
      break;
    }
    case kListCeilCode: {
      Ceil s;
      std::memcpy(&s, elem, sizeof s);
      const auto v = EpValRec<SlabVals>(kindCode, valueIndex);
      EpSetNum(params, &size, "SLAB_THICKNESS", s.thick);
      EpSetNum(params, &size, "SLAB_ELEVATION", s.elev);
      EpSetNum(params, &size, "SLAB_PEN", s.poly.pen);
      EpSetNum(params, &size, "SLAB_FILL", s.poly.fill);
      EpSetNum(params, &size, "SLAB_AREA", v.area);
      EpSetNum(params, &size, "SLAB_SURFACE", v.area);
      EpSetNum(params, &size, "SLAB_PERIMETER", v.perimeter);
      EpSetNum(params, &size, "SLAB_VOLUME", v.volume);
      EpSetNum(params, &size, "SLAB_SEGMENTS_NR", v.segments);
      EpSetNum(params, &size, "SLAB_HOLES_NR", v.holes);
      EpSetNum(params, &size, "SLAB_HOLES_AREA", v.holesArea);
      EpSetNum(params, &size, "SLAB_HOLES_PRM", v.holesPerimeter);
      break;
    }
    case kListNewRoofCode: {
      NewRoof r;
      std::memcpy(&r, elem, sizeof r);
      const auto v = EpValRec<NewRoofVals>(kindCode, valueIndex);
      EpSetNum(params, &size, "ROOF_THICKNESS", r.thick);
      EpSetNum(params, &size, "ROOF_PIV_LINE_ELEV", r.pivotHeight);
      EpSetNum(params, &size, "ROOF_ANGLE", r.slopeAngle);
      EpSetNum(params, &size, "ROOF_BOTTOM_AREA", v.area);
      EpSetNum(params, &size, "ROOF_TOP_AREA", v.area);
      EpSetNum(params, &size, "ROOF_PERIMETER", v.perimeter);
      EpSetNum(params, &size, "ROOF_VOLUME", v.volume);
      // Counts the upper and lower faces but not the edges, so an area of 40 gives a surface of
      // 80.
      EpSetNum(params, &size, "ROOF_SURFACE", 2.0 * v.area);
      EpSetNum(params, &size, "ROOF_FILL", r.poly.fill);
      EpSetNum(params, &size, "ROOF_PEN", r.poly.pen);
      EpSetNum(params, &size, "ROOF_SEGMENTS_NR", v.segments);
      EpSetNum(params, &size, "ROOF_HOLES_NR", v.holes);
      EpSetNum(params, &size, "ROOF_HOLES_AREA", v.holesArea);
      EpSetNum(params, &size, "ROOF_HOLES_PRM", v.holesPerimeter);
      break;
    }
    case kListOldRoofCode: {
      OldRoof r;
      std::memcpy(&r, elem, sizeof r);
      const auto v = EpValRec<OldRoofVals>(kindCode, valueIndex);
      double thick = 0.0;
      // This roof kind stores no single thickness, so the heights of its levels are added up.
      for (double h : r.levelHeights) thick += h;
      EpSetNum(params, &size, "ROOF_THICKNESS", thick);
      EpSetNum(params, &size, "ROOF_PIV_LINE_ELEV", r.pivotElev);
      EpSetNum(params, &size, "ROOF_ANGLE", 0.0);
      EpSetNum(params, &size, "ROOF_BOTTOM_AREA", v.area);
      EpSetNum(params, &size, "ROOF_TOP_AREA", v.area);
      EpSetNum(params, &size, "ROOF_PERIMETER", v.perimeter);
      EpSetNum(params, &size, "ROOF_VOLUME", v.volume);
      EpSetNum(params, &size, "ROOF_SURFACE", 2.0 * v.area);
      EpSetNum(params, &size, "ROOF_FILL", 0.0);
      EpSetNum(params, &size, "ROOF_PEN", r.head.state);
      break;
    }
    case kListHatchCode: {
      Hatch h;
      std::memcpy(&h, elem, sizeof h);
      const auto v = EpValRec<FillVals>(kindCode, valueIndex);
      EpSetNum(params, &size, "FILL_AREA", v.area);
      EpSetNum(params, &size, "FILL_PERIMETER", v.perimeter);
      EpSetNum(params, &size, "FILL_OUTLINE_PEN", h.poly.pen2);
      EpSetNum(params, &size, "FILL_PEN", v.pen);
      EpSetNum(params, &size, "FILL_FILL", v.fillInd);
      EpSetNum(params, &size, "FILL_SEGMENT_NR", v.segments);
      EpSetNum(params, &size, "FILL_HOLES_NR", v.holes);
      EpSetNum(params, &size, "FILL_HOLES_PRM", v.holesPerimeter);
      EpSetNum(params, &size, "FILL_HOLES_AREA", v.holesArea);
      break;
    }
    default: break;
  }
}

// Starts by emptying item, so every early return leaves a valid empty result. The kind's part must
// be loaded and some parameter list must be found before the script runs, and params is freed here
// whatever the script returns.
void RunPropLibPart(int16_t kindCode, const void* elem, int32_t valueIndex, bool scriptFlag, ListItem* item) {
  if (item == nullptr) return;
  *item = ListItem{};
  const EpPropPart* p = EpPropPartOf(kindCode);
  if (p == nullptr || elem == nullptr) return;
  const int32_t libInd = EpFindPropPart(kindCode);
  if (libInd == 0) return;
  // The part's own parameter records, or the kind's fixed list when the part has none.
  tb::Handle params = ReadPartParRecords(libInd, nullptr, nullptr);
  if (params == nullptr) params = PropParRecords(p->partKind);
  if (params == nullptr) return;
  SetPropScriptPars(kindCode, elem, valueIndex, params);
  int32_t unId = 0;
  // The element's type varies with kindCode, so the id is taken by its offset in ElemHead; this
  // relies on each element record beginning with that head.
  std::memcpy(&unId, static_cast<const char*>(elem) + offsetof(ElemHead, unId), sizeof unId);
  // A result of 0 means the script ran, and what it collected is moved into item. After a failure
  // the collection is ended without being taken, so item stays empty.
  if (RunLibPartProps(libInd, params, unId, scriptFlag) == 0) {
    if (TakeListCollect(item) != 0) *item = ListItem{};
  } else {
    EndListCollect();
  }
  DisposeHdl(params);
  // Entries the script left at code 0 get a roof code, 9 for the new kind and 8 for the old one.
  // It has to follow the run, since that is what fills item.
  if (kindCode == kListNewRoofCode) EpRecodeZero(item, 9);
  if (kindCode == kListOldRoofCode) EpRecodeZero(item, 8);
}

// Fills one of two outputs: text when a key file is set for the kind, partItem when the property
// library part is used instead. A text already held is freed first, so *text must be nil or a
// handle that may be disposed. Both outputs can end up empty, for example when the set file cannot
// be read.
void LoadKeyFile(int16_t kindCode, const void* elem, int32_t valueIndex, bool scriptFlag, tb::Handle* text,
                 ListItem* partItem) {
  if (text == nullptr) return;
  if (*text != nullptr) tb::DisposeHandle(*text);
  *text = nullptr;
  if (partItem != nullptr) *partItem = ListItem{};
  const int16_t slot = ListKindSlot(kindCode);
  if (slot < 0) return;
  if (!EpHasKeyFile(slot)) {
    RunPropLibPart(kindCode, elem, valueIndex, scriptFlag, partItem);
    return;
  }
  *text = EpReadKeyFile(slot);
}

void GetListElemProps(int32_t valueIndex, const void* elem, int16_t kindCode, bool scriptFlag, int32_t key1,
                      int32_t key2, ListItem* keyItem, ListItem* partItem) {
  if (keyItem != nullptr) *keyItem = ListItem{};
  if (partItem != nullptr) *partItem = ListItem{};
  ListRun* run = CurListRun();
  const int16_t slot = ListKindSlot(kindCode);
  if (run == nullptr || slot < 0 || slot >= kListKeyFiles) return;
  // The pending mark is cleared only once a text is loaded. A kind without a key file thus stays
  // pending and its property part runs anew for every element, which is needed because the
  // script's parameters differ from one element to the next. A loaded text is kept in the run and
  // only searched from then on.
  if (run->keyFilePending[slot] != 0) {
    LoadKeyFile(kindCode, elem, valueIndex, scriptFlag, &run->keyFileTexts[slot], partItem);
    if (run->keyFileTexts[slot] != nullptr) run->keyFilePending[slot] = 0;
  }
  if (run->keyFileTexts[slot] != nullptr && keyItem != nullptr) FindKeyFileItem(run->keyFileTexts[slot], key1, key2, keyItem);
}

// Works like GetListElemProps but keeps nothing in the run: the caller holds the key file text in
// *text, starts it as nil, passes it again to avoid a second read, and frees it. The value record
// is found by elemKey instead of by index.
void GetElemProps(int16_t kindCode, const void* elem, int32_t elemKey, int32_t key1, int32_t key2, tb::Handle* text,
                  ListItem* item) {
  if (item == nullptr) return;
  *item = ListItem{};
  const int16_t slot = ListKindSlot(kindCode);
  if (slot < 0) return;
  if (!EpHasKeyFile(slot)) {
    RunPropLibPart(kindCode, elem, EpValIndexOfKey(kindCode, elemKey), false, item);
    return;
  }
  if (text == nullptr) return;
  if (*text == nullptr) *text = EpReadKeyFile(slot);
  if (*text != nullptr) FindKeyFileItem(*text, key1, key2, item);
}

bool ReadLibPartProps(int32_t libInd, const LibPropSource* source, ListItem* textItem, ListItem* scriptItem,
                      bool scriptFlag) {
  ListItem text{}, script{};
  // All exits go through here, so each item either passes to the caller, who then owns its
  // handles, or is disposed of when the caller gave no place for it.
  auto finish = [&] {
    if (textItem != nullptr) *textItem = text;
    else DisposeListItem(&text, nullptr);
    if (scriptItem != nullptr) *scriptItem = script;
    else DisposeListItem(&script, nullptr);
    return EpItemHasContent(text) || EpItemHasContent(script);
  };
  LoadedLibPartInfo info{};
  // Part indexes start at 1. A part without a volume or marked missing has no file to open, so
  // both items come back empty.
  if (libInd < 1 || libInd > CountLoadedLibParts() || !GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 ||
      (info.flags & kLibPartMissing) != 0)
    return finish();
  unsigned char fileName[64];
  EpPartFileName(info, fileName);
  int16_t ref = 0;
  if (tb::HOpenDF(info.vRefNum, info.dirID, fileName, tb::fsRdPerm, &ref) != 0) return finish();
  LibSectDirEntry entries[2] = {};
  entries[0].tag = kSectPROP;
  entries[1].tag = kSectPRSC;
  LibPartFileHeader header{};
  int32_t fileLength = 0;
  if (ReadLibPartHeader(ref, &header, 2, entries, true) != 0 || tb::GetEOF(ref, &fileLength) != 0) {
    tb::FSClose(ref);
    return finish();
  }
  tb::Handle propText = EpReadSection(ref, fileLength, entries[0]);
  tb::Handle cache = LibPropCache();
  tb::Handle* slot = nullptr;
  // The cache is an array of handles indexed by libInd, so index 3 needs room for four of them. A
  // part beyond its end gets no slot.
  if (cache != nullptr && static_cast<int64_t>(libInd + 1) * static_cast<int64_t>(sizeof(tb::Handle)) <= GetHdlSize(cache))
    slot = reinterpret_cast<tb::Handle*>(*cache) + libInd;
  // The script's text is read only the first time and then stays in the cache, so it is not freed
  // here, unlike the property text below.
  if (slot != nullptr && *slot == nullptr) *slot = EpReadSection(ref, fileLength, entries[1]);
  tb::FSClose(ref);
  if (propText != nullptr) {
    // The part's text is one block of the key file form, read from its start.
    if (ReadCritEntryForListing(propText, 0, IsEscCritText(propText), &text)) SetListItemSizes(&text);
    tb::DisposeHandle(propText);
  }
  // With a slot, the script counts as present when its text was loaded; without one, the directory
  // entry alone decides.
  const bool hasScript = slot != nullptr ? *slot != nullptr : (entries[1].offset > 0 && entries[1].length > 0);
  if (source != nullptr && source->elem != nullptr && hasScript) {
    int16_t partKind = 0;
    switch (source->kindCode) {
      case kListDoorCode: partKind = 1; break;
      case kListWindCode: partKind = 2; break;
      case kListSymbCode: partKind = 3; break;
      case kListLightCode: partKind = 4; break;
      // Any other kind code is run as part kind 6, the only one for which the room category is
      // passed on below.
      default: partKind = 6; break;
    }
    tb::Handle params = nullptr;
    int32_t unId = 0;
    // The property text has already been read at this point, so it still reaches the caller when
    // the instance's parameters cannot be had.
    if (!GetInstParList(libInd, partKind, source->elem, &params, nullptr, &unId, nullptr, true, 0)) return finish();
    // The instance, room category and report mode are shared settings that the script run depends
    // on. They are set just before it and put back on both outcomes; otherwise they would carry
    // over into the next script that runs.
    SetCurLibInstance(partKind, source->elemInd);
    SetCurRoomCategory(partKind == 6 ? source->roomCategory : 0);
    // The script's own alerts are not shown while the listing runs it.
    int16_t savedReports = 0;
    SetRunReportMode(0, &savedReports);
    if (RunLibPartProps(libInd, params, unId, scriptFlag) == 0) {
      if (TakeListCollect(&script) != 0) script = ListItem{};
    } else {
      EndListCollect();
    }
    RestoreRunReportMode(savedReports);
    SetCurLibInstance(0, 0);
    SetCurRoomCategory(0);
    DisposeHdl(params);
  }
  return finish();
}

// Empties both items before the read and drops the result of ReadLibPartProps, so callers judge
// success by what the items hold.
void GetLibPartProps(int32_t libInd, const LibPropSource* source, bool scriptFlag, ListItem* textItem,
                     ListItem* scriptItem) {
  if (textItem != nullptr) *textItem = ListItem{};
  if (scriptItem != nullptr) *scriptItem = ListItem{};
  SpinBusyCursor();
  ReadLibPartProps(libInd, source, textItem, scriptItem, scriptFlag);
}
