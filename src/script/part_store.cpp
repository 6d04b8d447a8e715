/*
 * Serves script texts, compiled code, parameters and dates either from parts held in memory or
 * from files reached through the host table. Calls that read or store part data first ask OnDisk:
 * volumes other than 0 and 1 go to gHost, the rest are looked up in gParts by Find. An in-memory
 * part has to be added with AddStorePart before its script, parameters or date can be set, because
 * the setters do nothing for an unknown source. OpenPartScript, ReadPartScriptLine and
 * ClosePartScript share gOpen, gOpenPos and gOpenFile, which describe the one open script.
 */
#include "script/part_store.h"

#include <cstring>
#include <vector>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr int16_t kScriptKinds = 5;

// The arrays are indexed by script kind minus 1. hasCode tells stored code of zero length from no
// code at all, which the string alone could not.
struct StorePart {
  tb::FSSpec spec;
  tb::OSType fileType;
  std::string scripts[kScriptKinds];
  bool hasCode[kScriptKinds];
  std::string code[kScriptKinds];
  std::string params;
  uint32_t modDate;
};

std::vector<StorePart> gParts;
PartFileHost gHost{};

// The open script: a store part's text, or a file of the host.
const std::string* gOpen = nullptr;
int32_t gOpenPos = 0;
// gOpenFile and gOpen are never both set: OpenPartScript closes the old script, then sets one of
// them.
bool gOpenFile = false;

constexpr int16_t kStoreVolume = 1;

// A source on disk: a volume of the file system, not the store's.
bool OnDisk(const tb::FSSpec* source) {
  return source != nullptr && source->vRefNum != 0 && source->vRefNum != kStoreVolume;
}

int16_t gPhase = 0;
int32_t gProgressLength = 0;
int32_t gProgressValue = 0;

// The result points into gParts, so it holds only until a part is added or the store is cleared.
StorePart* Find(const tb::FSSpec* source) {
  if (source == nullptr || source->vRefNum == 0) return nullptr;
  for (StorePart& p : gParts) {
    if (CompareSpecs(&p.spec, source) == 0) return &p;
  }
  return nullptr;
}

bool KindOk(int16_t scriptKind) { return scriptKind >= 1 && scriptKind <= kScriptKinds; }

// Gives a new handle that the caller gets, or null when NewHdl fails; for empty bytes nothing is
// copied.
tb::Handle HandleOf(const std::string& bytes) {
  tb::Handle h = NewHdl(static_cast<int32_t>(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

}  // namespace

int16_t PartTypeOfFileType(tb::OSType type) {
  struct Row {
    const char* code;
    int16_t part;
  };
  static const Row kRows[] = {{"TEXT", 1}, {"DODA", 1}, {"DSYM", 2}, {"WSYM", 3}, {"LSYM", 4}, {"GSYM", 5},
                              {"MSYM", 5}, {"RSYM", 5}, {"PICT", 6}, {"ESYM", 7}, {".WPS", 8}, {".CPS", 9},
                              {".SPS", 10}, {".RPS", 11}, {".FPS", 12}};
  for (const Row& r : kRows) {
    // Packs the four characters with the first in the highest byte, so "TEXT" becomes 0x54455854.
    // The cast to uint8_t keeps a character above 127 from spreading its sign into the other
    // bytes.
    tb::OSType t = (static_cast<uint32_t>(static_cast<uint8_t>(r.code[0])) << 24) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(r.code[1])) << 16) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(r.code[2])) << 8) | static_cast<uint8_t>(r.code[3]);
    if (t == type) return r.part;
  }
  return 0;
}

void SetPartFileHost(const PartFileHost& host) { gHost = host; }

int16_t AddStorePart(const char* name, tb::OSType fileType, tb::FSSpec* source) {
  // Longer names are refused, not cut, so two names cannot fall together in their first 31
  // characters.
  if (name == nullptr || name[0] == 0 || std::strlen(name) > 31) return kFail;
  StorePart part{};
  part.spec.vRefNum = kStoreVolume;
  part.spec.parID = 1;
  CNameToSpecName(&part.spec, name);
  part.fileType = fileType;
  StorePart* old = Find(&part.spec);
  // Replacing in place keeps one entry per spec. The new part is value-initialized, so its date is
  // 0 and it has no code until they are set.
  if (old != nullptr) *old = part;
  else gParts.push_back(part);
  if (source != nullptr) *source = part.spec;
  return 0;
}

void SetStorePartScript(const tb::FSSpec* source, int16_t scriptKind, const std::string& text) {
  StorePart* p = Find(source);
  if (p == nullptr || !KindOk(scriptKind)) return;
  // A plain text part has one script, whatever the kind it is set with.
  p->scripts[PartTypeOfFileType(p->fileType) == 1 ? 0 : scriptKind - 1] = text;
}

void SetStorePartParams(const tb::FSSpec* source, const void* params, int32_t length) {
  StorePart* p = Find(source);
  if (p == nullptr) return;
  // A null pointer or a length of 0 or less empties the list.
  p->params.assign(static_cast<const char*>(params), params != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
}

void SetStorePartModDate(const tb::FSSpec* source, uint32_t date) {
  StorePart* p = Find(source);
  if (p != nullptr) p->modDate = date;
}

void ClearPartStore() {
  // gOpen may point at a string inside gParts, so the script is closed before the parts go.
  ClosePartScript();
  gParts.clear();
}

bool FindStorePart(const char* name, tb::FSSpec* source) {
  if (name == nullptr) return false;
  char have[64];
  for (const StorePart& p : gParts) {
    PStrToCName31(have, p.spec.name);
    if (EqualStrNoCase(have, name)) {
      if (source != nullptr) *source = p.spec;
      return true;
    }
  }
  tb::FSSpec found{};
  if (gHost.findSource != nullptr && gHost.findSource(name, &found)) {
    if (source != nullptr) *source = found;
    return true;
  }
  return false;
}

int16_t OpenPartScript(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* buffer) {
  ClosePartScript();
  if (OnDisk(source)) {
    if (gHost.openSource == nullptr || gHost.openSource(source, length, kind, scriptKind, buffer) != 0) return kFail;
    gOpenFile = true;
    return 0;
  }
  StorePart* p = Find(source);
  if (p == nullptr) return kFail;
  int16_t type = PartTypeOfFileType(p->fileType);
  // Unknown file types and pictures (type 6) have no script to open.
  if (type == 0 || type == 6) return kFail;
  // A plain text part is its script, whatever the kind asked for.
  const std::string* text = type == 1 ? &p->scripts[0] : nullptr;
  if (text == nullptr) {
    if (!KindOk(scriptKind)) return kFail;
    text = &p->scripts[scriptKind - 1];
  }
  // Reached only after the checks, so a refused call leaves no script open.
  gOpen = text;
  gOpenPos = 0;
  int32_t len = static_cast<int32_t>(text->size());
  if (length != nullptr) *length = len;
  if (kind != nullptr) *kind = type;
  if (buffer != nullptr) {
    // At most 255 bytes leave room for the closing 0: a script of 300 bytes puts 255 into buffer
    // with the 0 at index 255, while length still says 300.
    int32_t n = len < 255 ? len : 255;
    std::memcpy(buffer, text->data(), static_cast<size_t>(n));
    buffer[n] = 0;
  }
  return 0;
}

int32_t ReadPartScriptLine(char* buffer, int32_t size, uint8_t lineEndChar, uint8_t lineEndLen) {
  if (gOpenFile) {
    // The host takes a mode instead of a length: a two-byte line end becomes mode 2, any other
    // length mode 1.
    return gHost.readLine != nullptr ? gHost.readLine(buffer, size, lineEndChar, lineEndLen == 2 ? 2 : 1) : -1010;
  }
  if (gOpen == nullptr) return -1010;
  return ReadTextLine(gOpen->data(), static_cast<int32_t>(gOpen->size()), &gOpenPos, buffer, size, lineEndChar,
                      lineEndLen);
}

void ClosePartScript() {
  // Closing twice reaches closeSource once, because gOpenFile is cleared right after.
  if (gOpenFile && gHost.closeSource != nullptr) gHost.closeSource();
  gOpenFile = false;
  gOpen = nullptr;
  gOpenPos = 0;
}

int16_t GetPartCode(const tb::FSSpec* source, tb::Handle* code, int16_t scriptKind) {
  if (code != nullptr) *code = nullptr;
  if (OnDisk(source)) {
    if (gHost.readCode == nullptr || code == nullptr || gHost.readCode(source, code, scriptKind) != 0) return kFail;
    return *code != nullptr ? 0 : tb::resNotFound;
  }
  StorePart* p = Find(source);
  if (p == nullptr || !KindOk(scriptKind) || code == nullptr) return kFail;
  if (!p->hasCode[scriptKind - 1]) return tb::resNotFound;
  *code = HandleOf(p->code[scriptKind - 1]);
  return *code != nullptr ? 0 : kFail;
}

int16_t PutPartCode(const tb::FSSpec* source, tb::Handle code, int32_t used, int16_t /*flag*/, int16_t scriptKind,
                    int16_t* status) {
  if (status != nullptr) *status = 0;
  if (OnDisk(source)) {
    // used may not exceed the handle's size, or the copy would read past its block.
    if (gHost.writeCode == nullptr || code == nullptr || *code == nullptr || used < 0 || used > GetHdlSize(code)) {
      return kFail;
    }
    // The engine keeps its handle: the host stores a copy of the used bytes.
    tb::Handle keep = code;
    const int16_t r = gHost.writeCode(source, &keep, used, true, scriptKind, status);
    return r < 0 ? kFail : r;
  }
  StorePart* p = Find(source);
  if (p == nullptr || !KindOk(scriptKind) || code == nullptr || *code == nullptr || used < 0 ||
      used > GetHdlSize(code)) {
    return kFail;
  }
  p->code[scriptKind - 1].assign(*code, static_cast<size_t>(used));
  p->hasCode[scriptKind - 1] = true;
  return 0;
}

int16_t RemoveStoredCode(const tb::FSSpec* source) {
  if (OnDisk(source)) return gHost.removeCode != nullptr ? gHost.removeCode(source) : kFail;
  StorePart* p = Find(source);
  if (p == nullptr) return kFail;
  // Drops the code of all script kinds at once; scripts and parameters stay.
  for (int i = 0; i < kScriptKinds; ++i) {
    p->hasCode[i] = false;
    p->code[i].clear();
  }
  return 0;
}

int16_t GetPartModDate(const tb::FSSpec* source, uint32_t* date) {
  if (date != nullptr) *date = 0;
  if (OnDisk(source)) return gHost.modDate != nullptr ? gHost.modDate(source, date) : kFail;
  StorePart* p = Find(source);
  if (p == nullptr) return kFail;
  if (date != nullptr) *date = p->modDate;
  return 0;
}

int16_t GetPartFileType(const tb::FSSpec* source, int16_t* type) {
  if (OnDisk(source)) {
    if (type != nullptr) *type = 0;
    return gHost.sourceKind != nullptr ? gHost.sourceKind(source, type) : kFail;
  }
  StorePart* p = Find(source);
  // A missing part and a file type without a row both end as type 0, which is reported as failure.
  int16_t t = p != nullptr ? PartTypeOfFileType(p->fileType) : 0;
  if (type != nullptr) *type = t;
  return t == 0 ? kFail : 0;
}

int16_t GetPartParams(const tb::FSSpec* source, tb::Handle* params, int32_t* length) {
  if (params != nullptr) *params = nullptr;
  if (length != nullptr) *length = 0;
  if (OnDisk(source)) return gHost.partParams != nullptr ? gHost.partParams(source, params, length) : kFail;
  StorePart* p = Find(source);
  if (p == nullptr || params == nullptr) return kFail;
  *params = HandleOf(p->params);
  if (*params == nullptr) return kFail;
  if (length != nullptr) *length = static_cast<int32_t>(p->params.size());
  return 0;
}

int16_t CheckPartHeader(const tb::FSSpec* source) {
  if (OnDisk(source)) return gHost.checkHeader != nullptr ? gHost.checkHeader(source) : kFail;
  return Find(source) != nullptr ? 0 : kFail;
}

void SetScriptProgressPhase(int16_t phase) { gPhase = phase; }
int16_t GetScriptProgressPhase() { return gPhase; }

void BeginScriptProgress(int16_t phase, int32_t length) {
  // Without a positive phase the last values stay as they were.
  if (phase <= 0) return;
  gProgressLength = length;
  gProgressValue = 0;
}

// One value is kept whatever the phase, so phases do not have separate progress.
void SetScriptProgress(int16_t /*phase*/, int32_t value) { gProgressValue = value; }

void EndScriptProgress(int16_t /*phase*/) {}

void GetScriptProgress(int32_t* length, int32_t* value) {
  if (length != nullptr) *length = gProgressLength;
  if (value != nullptr) *value = gProgressValue;
}
