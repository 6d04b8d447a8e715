/*
 * Decodes the start of a plan of an old version. A big-endian real gives the writer's platform and
 * the version, and these decide how many header bytes are read, which layout they have and whether
 * they are swapped before the fields go into the PlanFileHeader. The other steps of the open work
 * apart from the header: three take attributes, plan text or the font map from the file's resource
 * fork and then make the earlier resource file current again, and two adjust data already loaded,
 * the fill patterns and settings section 515.
 */
#include "planfile/old_plan_header.h"

#include <cstring>
#include <vector>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/folder_lists.h"
#include "base/number_texts.h"
#include "base/system_utils.h"
#include "database/plan_stream.h"
#include "planfile/plan_format.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "windows/plan_text.h"

namespace {

constexpr int32_t kWindowsOffset = 100;  // Windows writers add 100.0 to the version real
constexpr int32_t kMacShortBlockUpTo = 4180;
constexpr int32_t kOtherPlatformFrom = 4500;
constexpr int16_t kOldRevision100 = 100;
constexpr int16_t kSettingsSect = 515;
constexpr int16_t kAttrResId = 128;
constexpr AttrKind kLastOldResKind = 9;

// Offsets in the header block.
constexpr int kLibName = 4, kLibDirId = 36, kLibVolume = 40, kBottom = 42, kTop = 44, kCurrent = 46, kTitle = 48,
              kDirId2 = 80, kVolume2 = 84, kLayerMax = 86, kWord8 = 88, kRevision = 90, kFontTable = 92,
              kFileName = 96, kLibPath = 128;
// In Windows blocks up to 4180 the file name and library path lie 24 bytes further on than in
// later blocks.
constexpr int kWinFileName = 120, kWinLibPath = 152, kLibPathBytes = 80;

// The header fields are read through memcpy because a byte buffer promises no alignment for wider
// types.
int16_t RdI16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t RdI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WrI16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void WrI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// A length-prefixed string of room bytes (length byte included) as a zero-terminated field.
void PFieldToC(const uint8_t* p, size_t room, char* out, size_t outRoom) {
  std::memset(out, 0, outRoom);
  // The stored length is cut to what the field and the output can hold, keeping the final zero: a
  // length byte of 200 in a 32-byte field gives 31 characters.
  size_t n = p[0];
  if (n > room - 1) n = room - 1;
  if (n > outRoom - 1) n = outRoom - 1;
  std::memcpy(out, p + 1, n);
}

// Reads exactly n bytes at an absolute offset; a short read counts as end of file even when FSRead
// reports no error.
int16_t ReadAt(int16_t refNum, int32_t offset, void* data, int32_t n) {
  tb::OSErr err = tb::SetFPos(refNum, tb::fsFromStart, offset);
  if (err != tb::noErr) return err;
  int32_t got = n;
  err = tb::FSRead(refNum, &got, data);
  if (err != tb::noErr) return err;
  return got == n ? 0 : tb::eofErr;
}

// A Windows writer's pair is swapped and a positive volume becomes -1. For a Macintosh writer the
// folder id is dropped and a negative volume becomes 3, so the pair is still not 0, 0 and
// ReadOldPlanHeader still takes the file for a plan, not an archive.
void SwapFolderPair(uint8_t* block, int idOff, int volOff, bool fromWindowsWriter) {
  if (fromWindowsWriter) {
    SwapLong(block + idOff);
    SwapShort(block + volOff);
    if (RdI16(block + volOff) > 0) WrI16(block + volOff, -1);
  } else {
    WrI32(block + idOff, 0);
    int16_t vol = RdI16(block + volOff);
    SwapShort(&vol);
    if (vol < 0) vol = 3;
    WrI16(block + volOff, vol);
  }
}

void TranslateBlockPStr(uint8_t* p, size_t room) {
  char text[256] = {};
  PFieldToC(p, room, text, sizeof text);
  TranslateTextField(text, room - 1);
  // The length is counted again after the translation, so the length byte matches the text now
  // stored.
  const size_t n = strnlen(text, room - 1);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, text, n);
}

// The block's library folder as the one entry of the list.
void AddOldLibFolder(const uint8_t* block, bool ownOrder, tb::Handle* folderList) {
  int32_t dirId = RdI32(block + kLibDirId);
  int16_t volume = RdI16(block + kLibVolume);
  char name[64] = {};
  PFieldToC(block + kLibName, 32, name, sizeof name);
  if (ownOrder && (dirId != 0 || volume != 0)) {
    // The folder is found again on this machine by its path; ids of the writer's machine name nothing
    // here, so a folder whose path does not resolve is not listed.
    char path[kLibPathBytes + 1] = {};
    PFieldToC(block + kLibPath, kLibPathBytes, path, sizeof path);
    int16_t vol = 0;
    int32_t dir = 0;
    char found[64] = {};
    if (path[0] == '\0' || PathToLoc(path, &vol, &dir, found) != 0) return;
    volume = vol;
    dirId = dir;
    // Both buffers are 64 bytes, so the whole array can be copied.
    if (found[0] != '\0') std::memcpy(name, found, sizeof name);
  }
  // The list is made only at this point, so a folder that was not found leaves a nil list nil.
  if (*folderList == nullptr) *folderList = NewDirList();
  if (*folderList != nullptr) AddDirListItem(*folderList, -1, dirId, volume, name);
}

}  // namespace

bool IsOldPlanStart(uint16_t firstWord) {
  return firstWord != kByteOrderWindows && firstWord != kByteOrderMac && firstWord != kByteOrderOld;
}

void SwapOldPlanHeader(uint8_t block[kOldHeaderBlockSize], bool fromWindowsWriter) {
  // Strings need character translation, not swapping. The version real at offset 0 is left alone,
  // since the reader decodes it separately as big-endian.
  TranslateBlockPStr(block + kLibName, 32);
  TranslateBlockPStr(block + kTitle, 32);
  TranslateBlockPStr(block + kFileName, 32);
  TranslateBlockPStr(block + kLibPath, kLibPathBytes);
  SwapFolderPair(block, kLibDirId, kLibVolume, fromWindowsWriter);
  SwapFolderPair(block, kDirId2, kVolume2, fromWindowsWriter);
  for (int off : {kBottom, kTop, kCurrent, kLayerMax, kWord8, kRevision}) SwapShort(block + off);
  SwapLong(block + kFontTable);
}

int16_t ReadOldPlanHeader(int16_t refNum, int32_t* lengthRead, PlanFileHeader* header, tb::Handle* folderList) {
  if (header == nullptr) return -1111;
  std::memset(header, 0, sizeof *header);
  if (lengthRead != nullptr) *lengthRead = 0;
  uint8_t real[4];
  int16_t err = ReadAt(refNum, 0, real, 4);
  if (err != 0) return err;
  // The real is big-endian for every writer.
  uint32_t bits = (uint32_t{real[0]} << 24) | (uint32_t{real[1]} << 16) | (uint32_t{real[2]} << 8) | real[3];
  float value;
  std::memcpy(&value, &bits, 4);
  float hundred = 100.0f;
  uint32_t hundredBits;
  std::memcpy(&hundredBits, &hundred, 4);
  // For positive reals the bit patterns order like the values, and a negative real gives a
  // negative integer, so this is a test for 100.0 or more. A stored 104.18 means a Windows writer
  // and version 4180.
  const bool windows = static_cast<int32_t>(bits) >= static_cast<int32_t>(hundredBits);
  double v = value;
  if (windows) v -= kWindowsOffset;
  header->byteOrder = windows ? kByteOrderWindows : kByteOrderMac;
  // Rounding is needed because a single real holds 4.18 or 104.18 only approximately; truncation
  // could give 4179.
  header->version = RoundL(v * 1000.0);
  const bool own = header->byteOrder == OwnByteOrder();
  // The header already holds the byte order and version when the file is refused here.
  if (!own && header->version < kOtherPlatformFrom) return -1;

  if (header->version < kFirstBlockVersion) {
    // Other versions below the block versions also succeed, but with an empty name and a file type
    // of 0.
    if (header->version > 0 && header->version <= kOldestVersionEnd) {
      header->fileType = kFileTypePictData;
      uint8_t name[32];
      err = ReadAt(refNum, 4, name, sizeof name);
      if (err != 0) return err;
      PFieldToC(name, sizeof name, header->docName, sizeof header->docName);
    }
    if (lengthRead != nullptr) *lengthRead = kOldHeaderShortSize;
    return 0;
  }

  // The block starts zeroed because a short Macintosh read ends at byte 86: the highest layer
  // index, revision, font table position and library path then read as 0.
  uint8_t block[kOldHeaderBlockSize] = {};
  const bool shortMac = !windows && header->version <= kMacShortBlockUpTo;
  err = ReadAt(refNum, 0, block, shortMac ? kOldHeaderMacSize : kOldHeaderBlockSize);
  if (err != 0) return err;
  if (windows && header->version <= kMacShortBlockUpTo) {
    // The name must move before the path: the path's new place, 128 to 207, covers most of the old
    // name at 120 to 151. Old and new ranges overlap, hence memmove.
    std::memmove(block + kFileName, block + kWinFileName, 32);
    std::memmove(block + kLibPath, block + kWinLibPath, kLibPathBytes);
    // These 8 bytes are the source kind, revision and font table position, which are taken as 0
    // for this layout.
    std::memset(block + kWord8, 0, 8);
  }
  if (!own) SwapOldPlanHeader(block, windows);
  // For a Macintosh writer the title also serves as the file name, so docName and docTitle come
  // out equal.
  if (!windows) std::memcpy(block + kFileName, block + kTitle, 32);

  int16_t revision = RdI16(block + kRevision);
  if (revision == kOldRevision100) revision = 10;
  header->headerRev = revision;
  header->sourceKind = RdI16(block + kWord8);
  // A block without a library folder, id and volume both 0, marks an archive. This uses the values
  // after swapping.
  header->fileType = RdI32(block + kLibDirId) == 0 && RdI16(block + kLibVolume) == 0 ? kFileTypeArchive : kFileTypePlan;
  PFieldToC(block + kFileName, 32, header->docName, sizeof header->docName);
  PFieldToC(block + kTitle, 32, header->docTitle, sizeof header->docTitle);
  header->bottomStory = RdI16(block + kBottom);
  header->topStory = RdI16(block + kTop);
  header->currentStory = RdI16(block + kCurrent);
  header->layerMaxIndex = RdI16(block + kLayerMax);
  header->fontTablePos = RdI32(block + kFontTable);
  if (lengthRead != nullptr) *lengthRead = kOldHeaderBlockSize;
  // Only a Windows block in this machine's own order has its folder looked up by path; otherwise
  // the id and volume are listed as they now stand in the block.
  if (folderList != nullptr && header->fileType == kFileTypePlan) AddOldLibFolder(block, own && windows, folderList);
  return 0;
}

bool LoadOldResAttrs(int16_t volume, int32_t folderId, const unsigned char* name, int16_t* layerMax,
                     int16_t* lineTypeMax) {
  const int16_t previous = tb::CurResFile();
  const int16_t fork = tb::HOpenResFile(volume, folderId, name, tb::fsRdPerm);
  // Without a fork the current attributes and both output values stay untouched.
  if (fork == -1) return false;
  bool failed = false;
  for (AttrKind k = 1; k <= kLastOldResKind && !failed; ++k) {
    // Each kind is emptied just before it is loaded, so a failure leaves the kinds after it as
    // they were, while the earlier ones are already replaced.
    DisposeAttrBlock(k);
    if (ReadOldAttrRes(k, fork, kAttrResId) != 0) failed = true;
  }
  tb::CloseResFile(fork);
  tb::UseResFile(previous);
  if (failed) return true;
  if (layerMax != nullptr) GetAttrMaxInd(kAttrLayer, layerMax);
  if (lineTypeMax != nullptr) GetAttrMaxInd(kAttrLineType, lineTypeMax);
  return false;
}

void FixOldFillPatterns() {
  static const uint8_t kGray[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  static const uint8_t kLtGray[8] = {0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA};
  static const uint8_t kDkGray[8] = {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF};
  constexpr int kPatternOff = 48;
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrFill, &max) != 0) return;
  for (int16_t i = 1; i <= max; ++i) {
    tb::Ptr copy = nullptr;
    if (GetAttr(kAttrFill, i, &copy) != 0 || copy == nullptr) continue;
    const uint8_t* with = nullptr;
    // The 8 pattern bytes at offset 48 must lie inside the record, so it needs at least 56 bytes.
    if (tb::GetPtrSize(copy) >= kPatternOff + 8) {
      uint8_t* pat = reinterpret_cast<uint8_t*>(copy) + kPatternOff;
      if (std::memcmp(pat, kGray, 8) == 0) with = tb::qd.gray.pat;
      else if (std::memcmp(pat, kLtGray, 8) == 0) with = tb::qd.ltGray.pat;
      else if (std::memcmp(pat, kDkGray, 8) == 0) with = tb::qd.dkGray.pat;
      if (with != nullptr) {
        // The change is made in the copy, and ModifyAttr then puts it into the table; a pattern
        // that differs in even one byte is kept.
        std::memcpy(pat, with, 8);
        ModifyAttr(kAttrFill, copy);
      }
    }
    tb::DisposePtr(copy);
  }
}

void ReadOldPlanTextRes(int16_t volume, int32_t folderId, const unsigned char* name) {
  tb::Handle text = tb::NewHandle(0);
  // The empty text is set before the fork is opened, so a file without a fork does not keep the
  // text of an earlier plan.
  SetPlanText(text);
  const int16_t previous = tb::CurResFile();
  const int16_t fork = tb::HOpenResFile(volume, folderId, name, tb::fsRdPerm);
  if (fork == -1) return;
  if (tb::Count1Resources(tb::FourCC("TEXT")) > 0) {
    tb::Handle res = tb::Get1IndResource(tb::FourCC("TEXT"), 1);
    if (res != nullptr && text != nullptr) tb::HandAndHand(res, text);
    if (res != nullptr) tb::ReleaseResource(res);
  }
  tb::CloseResFile(fork);
  tb::UseResFile(previous);
}

int16_t ReadOldFontRes(int16_t volume, int32_t folderId, const unsigned char* name) {
  ClearFontRemap();
  KeepFontRemapForRead();
  const int16_t previous = tb::CurResFile();
  const int16_t fork = tb::HOpenResFile(volume, folderId, name, tb::fsRdPerm);
  if (fork == -1) return 0;  // no fork: no fonts to map
  const tb::ResType type = tb::FourCC("CVFN");
  const int16_t count = tb::Count1Resources(type);
  int16_t err = 0;
  for (int16_t i = 1; i <= count && err == 0; ++i) {
    tb::Handle res = tb::Get1IndResource(type, i);
    if (res == nullptr) continue;
    int16_t id = 0;
    tb::ResType got = 0;
    tb::Str255 resName;
    tb::GetResInfo(res, &id, &got, resName);
    // The name's length byte and its characters lie inside the resource.
    const int32_t size = tb::GetHandleSize(res);
    unsigned char font[256] = {};
    if (size >= 1) {
      const auto* data = reinterpret_cast<const unsigned char*>(*res);
      // The name is cut to the resource: with 5 bytes and a length byte of 10, n is 4. It is
      // copied to a local buffer before further calls, as the block behind a handle may move.
      const int32_t n = data[0] < size ? data[0] : size - 1;
      font[0] = static_cast<unsigned char>(n);
      std::memcpy(font + 1, data + 1, static_cast<size_t>(n));
      int16_t local = 0;
      // A font without a match gets no pair and the loop goes on; a failed append ends the loop,
      // but the fork is still closed below.
      if (MatchFontByName269(id, font, &local)) err = AddFontRemap(id, local);
    }
    tb::ReleaseResource(res);
  }
  tb::CloseResFile(fork);
  tb::UseResFile(previous);
  return err;
}

void SetOldPlanDefaults() {
  const int32_t size = SettingSectSize(kSettingsSect);
  // The writes below reach byte 65, so a shorter section is left alone.
  if (size < 72) return;
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  if (!GetSettingSect(kSettingsSect, buf.data())) return;
  // Byte 38 is left out on purpose of this list and keeps its current value, as do all bytes not
  // written here.
  for (int off : {32, 33, 34, 35, 36, 37, 39}) buf[off] = 0;
  buf[40] = 1;
  buf[41] = 1;
  WrI16(&buf[64], 1);
  WrI16(&buf[42], 5);
  WrI16(&buf[44], 11);
  WrI16(&buf[46], 34);
  const double two = 2.0, zero = 0.0;
  std::memcpy(&buf[48], &two, 8);
  std::memcpy(&buf[56], &zero, 8);
  PutSettingSect(kSettingsSect, buf.data());
}
