// Attribute blocks on every carrier: a plan section (header and records, in this or the other byte
// order), a section of an older plan (old block header and records under an old tag), a clipboard
// entry and a resource, each under the current or an old tag. What the reader installs is then used as the
// program uses it: counted, looked up by index and name, added to, deleted from, saved and restored,
// and the layer and fill helpers walk it.
#include <cstring>
#include <string>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_old_convert.h"
#include "attributes/attr_store.h"
#include "attributes/empty_fill.h"
#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "database/plan_stream.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"

namespace {

enum Carrier : uint8_t { kSection, kOldSection, kScrap, kOldScrap, kResource, kOldResource, kCarriers };

struct Header {
  uint8_t carrier;
  uint8_t kind;
  uint8_t swap;
  uint8_t oldTag;
  int16_t revision;
};

// Every kind holds an empty block, as in a fresh plan.
void ResetStore() {
  DisposeAttrManager();
  InitAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(k, 0, &empty);
  }
}

uint32_t CarrierTag(Carrier carrier, AttrKind kind, uint8_t oldTag) {
  if (carrier != kOldScrap && carrier != kOldResource) return AttrKindTag(kind);
  const uint32_t* tags = OldAttrTags(kind);
  int n = 0;
  while (tags[n] != 0) ++n;
  return n == 0 ? 0 : tags[oldTag % n];
}

// The records as resource 128 of a resource file of their own, read from there by number.
int16_t ReadResource(Carrier carrier, AttrKind kind, uint8_t oldTag, const std::string& body) {
  const uint32_t tag = CarrierTag(carrier, kind, oldTag);
  if (tag == 0) return kAttrNotFound;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::Str255 name;
  tb::CopyCStringToPascal("attrs", name);
  std::remove((mxfuzz::ScratchDir() + "/attrs").c_str());
  if (tb::HCreateDataResFile(vol, dir, name) != tb::noErr) return tb::ioErr;
  const int16_t saved = tb::CurResFile();
  int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdWrPerm);
  if (ref <= 0) return tb::ioErr;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(body.size()));
  if (h != nullptr) {
    if (!body.empty()) std::memcpy(*h, body.data(), body.size());
    tb::AddResource(h, tag, 128, nullptr);
    if (tb::ResError() != tb::noErr) tb::DisposeHandle(h);
  }
  tb::UseResFile(saved);
  int16_t err = carrier == kResource ? ReadAttrRes(kind, ref, 128) : ReadOldAttrRes(kind, ref, 128);
  tb::CloseResFile(ref);
  return err;
}

int16_t ReadSection(Carrier carrier, AttrKind kind, const std::string& body, int16_t revision, bool swap) {
  tb::Handle mem = tb::NewHandle(static_cast<tb::Size>(body.size()));
  if (mem == nullptr) return tb::memFullErr;
  if (!body.empty()) std::memcpy(*mem, body.data(), body.size());
  BeginPlanMemRead(mem);
  int32_t bad = 0;
  int32_t length = static_cast<int32_t>(body.size());
  int16_t err = carrier == kSection ? ReadAttrSection(0, kind, length, revision, swap, &bad)
                                    : ReadOldAttrSection(0, kind, length, swap);
  EndPlanMemRead();
  tb::DisposeHandle(mem);
  return err;
}

int16_t ReadScrap(Carrier carrier, AttrKind kind, uint8_t oldTag, const std::string& body) {
  tb::ZeroScrap();
  const uint32_t tag = CarrierTag(carrier, kind, oldTag);
  if (tag == 0) return kAttrNotFound;
  tb::PutScrap(static_cast<int32_t>(body.size()), tag, body.data());
  int16_t err = carrier == kScrap ? ReadAttrScrap(kind) : ReadOldAttrScrap(kind);
  tb::ZeroScrap();
  return err;
}

void UseStore(AttrKind kind) {
  int16_t count = 0, max = 0;
  GetAttrCount(kind, &count);
  GetAttrMaxInd(kind, &max);
  char name[32] = {};
  int16_t found = 0;
  for (int32_t i = 1; i <= max && i <= 64; ++i) {
    tb::Ptr copy = nullptr;
    if (GetAttr(kind, static_cast<int16_t>(i), &copy) == 0 && copy != nullptr) tb::DisposePtr(copy);
    if (GetAttrName(kind, static_cast<int16_t>(i), name) == 0) FindAttrByName(kind, name, &found);
  }
  tb::Ptr copy = nullptr;
  if (AskAttrib(kind, max, &copy) == 0 && copy != nullptr) tb::DisposePtr(copy);
  FindAttrByName(kind, "no such name", &found);
  // A new record with a name that may be taken, then the first live one deleted.
  char body[512] = {};
  int32_t bodySize = AttrFixedLength(kind) > 48 ? AttrFixedLength(kind) - 48 : AttrMinLength(kind) - 48;
  if (bodySize > 0 && bodySize <= static_cast<int32_t>(sizeof body)) {
    int16_t index = 0;
    AddAttrWith(kind, name[0] ? name : "Fuzz", 0, body, bodySize, &index);
  }
  if (max > 0) DeleteAttr(kind, max);
  // The saved-block stack: save, change, restore.
  if (SaveAttrBlock(kind) == 0) {
    DeleteAttr(kind, 1);
    RestoreAttrBlock();
  }
  FindEmptyFill();
  UpgradeDimStandards(false);
  CheckAttrBlock(kind, GetAttrBlockHdl(kind));
}

}  // namespace

MX_FUZZ_TARGET(attr_blocks) {
  tb::SkipProgramResFiles();
  mxfuzz::Input in(data, size);
  Header h = in.Take<Header>();
  std::string body = in.Rest();
  Carrier carrier = static_cast<Carrier>(h.carrier % kCarriers);
  AttrKind kind = static_cast<AttrKind>(h.kind % kAttrKindCount + 1);

  ResetStore();
  DisposeAttrBlock(kind);
  int16_t err = carrier == kSection || carrier == kOldSection ? ReadSection(carrier, kind, body, h.revision, h.swap & 1)
                : carrier == kScrap || carrier == kOldScrap    ? ReadScrap(carrier, kind, h.oldTag, body)
                                                               : ReadResource(carrier, kind, h.oldTag, body);
  if (err == 0) UseStore(kind);
  DisposeAttrManager();
  return 0;
}

namespace {

// A block of the kind made by the store: two records (zero bodies at the kind's size) and, with
// highIndex, a third at the highest index.
std::string MakeBlock(AttrKind kind, bool highIndex) {
  ResetStore();
  int32_t bodySize = AttrFixedLength(kind) > 48 ? AttrFixedLength(kind) - 48 : AttrMinLength(kind) - 48;
  std::string body(static_cast<size_t>(bodySize > 0 ? bodySize : 0), '\0');
  int16_t index = 0;
  AddAttrWith(kind, "First", 0, body.data(), bodySize, &index);
  AddAttrWith(kind, "Second", 0, body.data(), bodySize, &index);
  if (highIndex) {
    tb::Ptr rec = nullptr;
    if (GetAttr(kind, index, &rec) == 0 && rec != nullptr) {
      std::memcpy(rec + 4, "Last", 5);
      InsertAttr(kind, INT16_MAX, rec);
      tb::DisposePtr(rec);
    }
  }
  tb::Handle block = GetAttrBlockHdl(kind);
  return block != nullptr ? std::string(*block, static_cast<size_t>(tb::GetHandleSize(block))) : std::string();
}

// The same records as the other byte order lays out their heads (length, index, flags, time,
// checksum, version); the bodies stay as they are.
std::string OtherOrderHeads(std::string block) {
  size_t at = 0;
  while (at + 48 <= block.size()) {
    int32_t length = 0;
    std::memcpy(&length, block.data() + at, 4);
    if (length < 48 || at + static_cast<size_t>(length) > block.size()) break;
    const int widths[][2] = {{0, 4}, {36, 2}, {38, 2}, {40, 4}, {44, 2}, {46, 2}};
    for (const auto& f : widths) {
      char* p = block.data() + at + f[0];
      for (int i = 0; i < f[1] / 2; ++i) std::swap(p[i], p[f[1] - 1 - i]);
    }
    at += static_cast<size_t>(length);
  }
  return block;
}

std::string HeaderBytes(Carrier carrier, AttrKind kind, bool swap, int16_t revision) {
  Header h{static_cast<uint8_t>(carrier), static_cast<uint8_t>(kind - 1), static_cast<uint8_t>(swap), 0, revision};
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

}  // namespace

MX_FUZZ_SEEDS(attr_blocks) {
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    std::string records = MakeBlock(kind, false);
    AttrBlockHeader header;
    MakeAttrBlockHeader(&header, 128, AttrKindTag(kind));
    std::string head(reinterpret_cast<const char*>(&header), sizeof header);
    std::string n = std::to_string(kind);
    out.Add("seed-section-" + n, HeaderBytes(kSection, kind, false, 28) + head + records);
    out.Add("seed-scrap-" + n, HeaderBytes(kScrap, kind, false, 28) + records);
    out.Add("seed-resource-" + n, HeaderBytes(kResource, kind, false, 28) + records);
    SwapAttrBlockHeader(&header);
    std::string swappedHead(reinterpret_cast<const char*>(&header), sizeof header);
    out.Add("seed-section-other-order-" + n, HeaderBytes(kSection, kind, true, 28) + swappedHead + OtherOrderHeads(records));
    // An old section: the old block header, then the records under the kind's first old tag.
    const uint32_t* tags = OldAttrTags(kind);
    if (tags[0] != 0) {
      OldAttrBlockHeader old{};
      std::memcpy(old.tag, &tags[0], 4);
      std::string oldHead(reinterpret_cast<const char*>(&old), sizeof old);
      out.Add("seed-old-section-" + n, HeaderBytes(kOldSection, kind, false, 20) + oldHead + records);
    }
  }
  out.Add("seed-scrap-highest-index", HeaderBytes(kScrap, kAttrPen, false, 28) + MakeBlock(kAttrPen, true));
  DisposeAttrManager();
}
