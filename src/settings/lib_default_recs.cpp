/*
 * Keeps a table of default records for library parts, looked up by id, with four built-in entries
 * to which further ones can be added. A record holds a parameter handle, a default part index, a
 * marker and a settings block whose layout depends on its base kind. Reads and writes of settings
 * go through one accessor, which sends the built-in object and lamp to the tool defaults instead
 * of the record. The table must be initialised before lookups find anything, and added records
 * start zeroed until they inherit from their base kind.
 */
#include "settings/lib_default_recs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"

namespace {

constexpr uint32_t kOwnCreator = tb::FourCC("CVMX");

// The four built-in records: id (= base kind), tool, file kind.
struct BuiltIn {
  int16_t id;
  int16_t tool;
  int16_t fileKind;
};
constexpr BuiltIn kBuiltIns[] = {{1, 6, 23}, {2, 5, 24}, {3, 7, 22}, {4, 8, 25}};

// Owns the parameter handle of each record. Adding a record may move the others, so pointers into
// the table must not be kept across AddLibDefault or a new initialisation.
std::vector<LibDefaultRec> gRecs;

LibDefaultRec* Find(int16_t id) {
  for (LibDefaultRec& r : gRecs) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// Creator and id must both match, so a record of another creator keeps its settings in its own
// bytes.
bool IsOwnSymbRecord(const LibDefaultRec& r) {
  return r.creator == kOwnCreator && (r.id == kLibDefaultObject || r.id == kLibDefaultLamp);
}

// The record's settings block: the object and lamp tools' own records for the built-in object and
// lamp defaults, the record's bytes for every other.
uint8_t* SettingsOf(LibDefaultRec& r) {
  // Equal sizes let the callers copy either layout with the same byte count.
  static_assert(sizeof(SymbSettings) == kLibDefaultSettingsSize && sizeof(OpeningSettings) == kLibDefaultSettingsSize);
  // Writes through this pointer change the tool's live defaults at once; the settings bytes inside
  // these two records stay unused.
  if (IsOwnSymbRecord(r)) return reinterpret_cast<uint8_t*>(&ToolDefaults().obj[r.id == kLibDefaultLamp ? 1 : 0]);
  return r.settings;
}

// Chooses the layout of a settings block: SymbSettings for base kinds 3 and 4, OpeningSettings
// otherwise. Casting by anything else would read the wrong fields.
bool IsSymbBase(int16_t baseKind) { return baseKind == 3 || baseKind == 4; }

// 0 means an unknown file type, which the callers treat as a failure.
int16_t BaseKindOfFileType(uint32_t fileType) {
  if (fileType == tb::FourCC("DSYM")) return 1;
  if (fileType == tb::FourCC("WSYM")) return 2;
  if (fileType == tb::FourCC("GSYM")) return 3;
  if (fileType == tb::FourCC("LSYM")) return 4;
  return 0;
}

// Everything not set here is zero. The handle may be null if the allocation failed: AddLibDefault
// then refuses the record, while a built-in one stays and SetLibDefaultPars tries again.
LibDefaultRec NewRecord(uint32_t creator, int16_t id, int16_t baseKind, int16_t tool, int16_t fileKind) {
  LibDefaultRec r{};
  r.parameters = NewHdl(0);
  r.creator = creator;
  r.id = id;
  r.baseKind = baseKind;
  r.tool = tool;
  r.fileKind = fileKind;
  return r;
}

}  // namespace

void DisposeLibDefaultRecs() {
  // The handles are released while the records still hold them; clearing first would lose them.
  for (LibDefaultRec& r : gRecs) KillHdl(&r.parameters);
  gRecs.clear();
}

void InitLibDefaultRecs() {
  // Emptying the table first makes a second call start afresh, without duplicates or leaked
  // handles. Added records go too, but the object and lamp settings survive, as they live in the
  // tool defaults.
  DisposeLibDefaultRecs();
  for (const BuiltIn& b : kBuiltIns) gRecs.push_back(NewRecord(kOwnCreator, b.id, b.id, b.tool, b.fileKind));
}

int32_t CountLibDefaults() { return static_cast<int32_t>(gRecs.size()); }

int16_t LibDefaultIdAt(int32_t position) {
  if (position < 0 || position >= CountLibDefaults()) return 0;
  return gRecs[static_cast<size_t>(position)].id;
}

// Each output may be null. The handle handed out is the record's own, not a copy, so the caller
// must not dispose of it; the settings are copied. For an unknown id the requested outputs are
// cleared.
bool GetLibDefault(int16_t id, tb::Handle* handleOut, int32_t* partIndexOut, void* settingsOut) {
  LibDefaultRec* r = Find(id);
  if (handleOut != nullptr) *handleOut = r != nullptr ? r->parameters : nullptr;
  if (partIndexOut != nullptr) *partIndexOut = r != nullptr ? r->defaultPart : 0;
  if (settingsOut != nullptr) {
    if (r != nullptr) std::memcpy(settingsOut, SettingsOf(*r), kLibDefaultSettingsSize);
    else std::memset(settingsOut, 0, kLibDefaultSettingsSize);
  }
  return r != nullptr;
}

bool GetLibDefaultMarker(int16_t id, OpeningMarkerSettings* out) {
  const LibDefaultRec* r = Find(id);
  if (r != nullptr) *out = r->marker;
  else std::memset(out, 0, sizeof *out);
  return r != nullptr;
}

bool SetLibDefaultMarker(int16_t id, const OpeningMarkerSettings& marker) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr) return false;
  r->marker = marker;
  // The two texts stay terminated whatever the caller handed in.
  r->marker.prefix[sizeof r->marker.prefix - 1] = 0;
  r->marker.text[sizeof r->marker.text - 1] = 0;
  return true;
}

// Replaces the whole parameter block. Size 0 empties it, and records may then be null; a negative
// size, or null with a positive size, is refused.
bool SetLibDefaultPars(int16_t id, const void* records, int32_t size) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr || size < 0 || (size > 0 && records == nullptr)) return false;
  if (r->parameters == nullptr) {
    r->parameters = NewHdl(0);
    if (r->parameters == nullptr) return false;
  }
  // The same block at the same size is already in place.
  if (records == *r->parameters && size == GetHdlSize(r->parameters)) return true;
  // Copied first, so that records inside the record's own handle survive the resize.
  std::vector<char> copy(static_cast<const char*>(records), static_cast<const char*>(records) + size);
  if (SetHdlSize(r->parameters, size) != size) return false;
  // The handle is dereferenced again here because the resize may have moved its block.
  if (size > 0) std::memcpy(*r->parameters, copy.data(), copy.size());
  return true;
}

// A null argument leaves that part of the record alone. The parameters go first, since they alone
// can fail, and a failure then leaves the part index and settings untouched.
bool SetLibDefault(int16_t id, tb::Handle parameters, const int32_t* partIndex, const void* settings) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr) return false;
  if (parameters != nullptr && parameters != r->parameters) {
    const int32_t size = GetHdlSize(parameters);
    if (!SetLibDefaultPars(id, size > 0 ? *parameters : nullptr, size)) return false;
  }
  if (partIndex != nullptr) r->defaultPart = *partIndex;
  // memmove, because the caller may pass a pointer to this very block, such as one from
  // LibDefaultSymbSettings.
  if (settings != nullptr) std::memmove(SettingsOf(*r), settings, kLibDefaultSettingsSize);
  return true;
}

bool AddLibDefault(uint32_t creator, uint32_t fileType, int16_t id, int16_t tool, int16_t fileKind) {
  const int16_t baseKind = BaseKindOfFileType(fileType);
  // Ids stay unique, which the lookups and ResetObjLibDefaults rely on.
  if (baseKind == 0 || Find(id) != nullptr) return false;
  LibDefaultRec r = NewRecord(creator, id, baseKind, tool, fileKind);
  if (r.parameters == nullptr) return false;
  // The copy in the table takes over the handle, so the local record must not free it.
  gRecs.push_back(r);
  return true;
}

void InheritLibDefaultSettings() {
  for (LibDefaultRec& r : gRecs) {
    // A record whose id equals its base kind is a source here, not a receiver. An added record of
    // base kind 3 takes its settings from record 3, overwriting what it had.
    if (r.id == r.baseKind) continue;
    LibDefaultRec* base = Find(r.baseKind);
    if (base != nullptr) std::memcpy(SettingsOf(r), SettingsOf(*base), kLibDefaultSettingsSize);
  }
}

bool FindLibDefaultByTool(int16_t tool, uint32_t* creatorOut, int16_t* idOut, int16_t* baseKindOut,
                          int16_t* fileKindOut) {
  const LibDefaultRec* found = nullptr;
  // The first match wins, and the built-in records come first in the table.
  for (const LibDefaultRec& r : gRecs) {
    if (r.tool == tool) {
      found = &r;
      break;
    }
  }
  if (creatorOut != nullptr) *creatorOut = found != nullptr ? found->creator : 0;
  if (idOut != nullptr) *idOut = found != nullptr ? found->id : 0;
  if (baseKindOut != nullptr) *baseKindOut = found != nullptr ? found->baseKind : 0;
  if (fileKindOut != nullptr) *fileKindOut = found != nullptr ? found->fileKind : 0;
  return found != nullptr;
}

bool GetLibDefaultInfo(int16_t id, uint32_t* creatorOut, int16_t* toolOut, int16_t* baseKindOut,
                       int16_t* fileKindOut) {
  const LibDefaultRec* r = Find(id);
  if (creatorOut != nullptr) *creatorOut = r != nullptr ? r->creator : 0;
  if (toolOut != nullptr) *toolOut = r != nullptr ? r->tool : 0;
  // Unlike the other outputs, an unknown id is returned as its own base kind, not as 0.
  if (baseKindOut != nullptr) *baseKindOut = r != nullptr ? r->baseKind : id;
  if (fileKindOut != nullptr) *fileKindOut = r != nullptr ? r->fileKind : 0;
  return r != nullptr;
}

bool FindLibDefaultByFileKind(int16_t fileKind, int16_t* idOut, uint32_t* creatorOut, int16_t* toolOut,
                              int16_t* baseKindOut) {
  const LibDefaultRec* found = nullptr;
  for (const LibDefaultRec& r : gRecs) {
    if (r.fileKind == fileKind) {
      found = &r;
      break;
    }
  }
  if (idOut != nullptr) *idOut = found != nullptr ? found->id : 0;
  if (creatorOut != nullptr) *creatorOut = found != nullptr ? found->creator : 0;
  if (toolOut != nullptr) *toolOut = found != nullptr ? found->tool : 0;
  if (baseKindOut != nullptr) *baseKindOut = found != nullptr ? found->baseKind : 0;
  return found != nullptr;
}

// The result is the base kind of the file type even when no record matches, so the caller must
// test the id for 0. With the own creator and GSYM, a freshly initialised table gives base kind 3,
// id 3 and tool 7.
int16_t FindLibDefaultForOwner(uint32_t kindCode, uint32_t ownerCreator, int16_t* idOut, int16_t* toolOut,
                               uint32_t* creatorOut) {
  if (idOut != nullptr) *idOut = 0;
  if (toolOut != nullptr) *toolOut = 0;
  if (creatorOut != nullptr) *creatorOut = 0;
  const int16_t baseKind = BaseKindOfFileType(kindCode);
  if (baseKind == 0) return 0;
  // The loop does not stop at a match, so among several the last one is reported.
  for (const LibDefaultRec& r : gRecs) {
    if (r.creator != ownerCreator || r.baseKind != baseKind) continue;
    if (idOut != nullptr) *idOut = r.id;
    if (toolOut != nullptr) *toolOut = r.tool;
    if (creatorOut != nullptr) *creatorOut = r.creator;
  }
  return baseKind;
}

// The ID text is terminated even when the check fails. Sill, insets and jamb step may be negative
// but must be finite.
bool CheckOpeningDefault(OpeningSettings* s) {
  s->id[sizeof s->id - 1] = 0;
  for (double v : {s->width, s->sill, s->height, s->insetDepth, s->insetV1, s->insetV2, s->insetH, s->jambStep}) {
    // Needed besides the range test below, which infinity would pass.
    if (!std::isfinite(v)) return false;
  }
  return s->width >= 0.0 && s->height >= 0.0 && s->layer >= 0 && s->layer <= 8191;
}

// Gives a writable pointer into the live settings, or null for an unknown id or an opening record.
SymbSettings* LibDefaultSymbSettings(int16_t id) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr || !IsSymbBase(r->baseKind)) return nullptr;
  return reinterpret_cast<SymbSettings*>(SettingsOf(*r));
}

char* LibDefaultIdText(int16_t id) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr) return nullptr;
  uint8_t* s = SettingsOf(*r);
  if (IsSymbBase(r->baseKind)) return reinterpret_cast<SymbSettings*>(s)->name.text;
  return reinterpret_cast<OpeningSettings*>(s)->id;
}

int16_t LibDefaultLayer(int16_t id) {
  LibDefaultRec* r = Find(id);
  // An unknown id falls back to layer 1.
  if (r == nullptr) return 1;
  const uint8_t* s = SettingsOf(*r);
  return IsSymbBase(r->baseKind) ? reinterpret_cast<const SymbSettings*>(s)->layer
                                 : reinterpret_cast<const OpeningSettings*>(s)->layer;
}

void SetLibDefaultLayer(int16_t id, int16_t layer) {
  LibDefaultRec* r = Find(id);
  if (r == nullptr) return;
  uint8_t* s = SettingsOf(*r);
  if (IsSymbBase(r->baseKind)) reinterpret_cast<SymbSettings*>(s)->layer = layer;
  else reinterpret_cast<OpeningSettings*>(s)->layer = layer;
}

// Covers built-in and added records of base kinds 3 and 4, so the object and lamp tool defaults
// change as well.
void SetObjLibDefaultElev(double value) {
  for (LibDefaultRec& r : gRecs) {
    if (IsSymbBase(r.baseKind)) reinterpret_cast<SymbSettings*>(SettingsOf(r))->elev = value;
  }
}

// Restores placement only: no rotation, sizes of 1.0, no anchor offset, no mirroring. Layer,
// elevation, material and ID text are kept. An id that belongs to an opening record changes
// nothing.
void ResetObjLibDefaults(int16_t id, bool all) {
  for (LibDefaultRec& r : gRecs) {
    if (!IsSymbBase(r.baseKind) || (!all && r.id != id)) continue;
    auto* s = reinterpret_cast<SymbSettings*>(SettingsOf(r));
    s->angle = 0.0;
    s->sizeX = 1.0;
    s->sizeY = 1.0;
    s->anchorOffs = Coord{0.0, 0.0};
    s->mirror = 0;
    // Ids are unique, so a single reset is finished after its first match.
    if (!all) return;
  }
}
