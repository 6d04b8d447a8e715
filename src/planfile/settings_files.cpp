/*
 * Writes, reads and deletes settings files, which are laid out like a plan file: a header, the
 * setting sections, a block of layer states and an end section. Resolve first turns a name, or the
 * temporary flag, into a volume, folder and file name. Saving and loading then borrow the one
 * shared plan stream: its state is saved, reset and pointed at the settings file, and must be
 * restored on every path afterwards. A save goes to a temporary name and replaces the target only
 * once every section is written. A load walks the sections up to the end section and steps over
 * those it does not accept.
 */
#include "planfile/settings_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "database/db_temp_files.h"
#include "database/plan_stream.h"
#include "database/shell_services.h"
#include "database/stories.h"
#include "planfile/doc_settings.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kSettingsDirRef = 2;
constexpr int16_t kPlanWinKind = 20;
constexpr AttrKind kLayerKind = 1;
// Layout of the layer states block: its size at 0, the entry count at 48, entries from 56. An
// entry takes 8 bytes, with the layer index at 0 and the flags at 2.
constexpr int32_t kStatesHead = 56;
constexpr int32_t kStatesCountAt = 48;
constexpr int32_t kStateEntry = 8;
constexpr uint16_t kStateBits = 0x3;  // shown and locked
constexpr tb::OSType kTempCode = tb::FourCC("?!?!");

struct Location {
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[256] = {};
};

// Fills loc and gives 0, or gives an error when there is no temporary folder, no name, or a name
// that is empty or longer than 31 bytes. With temporary set, name is ignored. The result is a
// Pascal string: the length byte comes first.
int16_t Resolve(const char* name, bool temporary, Location* loc) {
  std::string n;
  if (temporary) {
    if (TempFolder().dirID == 0) return tb::fnfErr;
    const TempFolderRec& t = TempFolder();
    loc->volume = t.vRefNum;
    loc->folderId = t.dirID;
    n = kTempSettingsName;
  } else {
    // Without a name the shared project names the file; it supplies none yet.
    if (name == nullptr) return -1;
    GetDirRefLoc(kSettingsDirRef, &loc->volume, &loc->folderId);
    n = name;
  }
  if (n.empty() || n.size() > 31) return -1;
  loc->name[0] = static_cast<unsigned char>(n.size());
  std::memcpy(loc->name + 1, n.data(), n.size());
  return 0;
}

int16_t Write(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }

// Section ids a settings file carries, read by the plan file's settings readers.
bool IsSettingsFileSect(int16_t id) {
  // Both ends of a range count, so {310, 320} takes 310 through 320, and a single id is written
  // twice.
  static const int16_t kRanges[][2] = {{95, 95},   {107, 107}, {284, 284}, {291, 291}, {300, 300},
                                       {303, 303}, {310, 320}, {323, 324}, {327, 327}, {331, 332},
                                       {451, 452}, {456, 456}, {458, 460}, {462, 464}, {473, 476},
                                       {515, 515}, {518, 518}};
  for (const auto& r : kRanges) {
    if (id >= r[0] && id <= r[1]) return true;
  }
  return false;
}

}  // namespace

// Gives a new handle the caller must dispose of, or nil when memory is short. If the layer count
// cannot be had, the block is just its 56-byte head with a count of 0.
tb::Handle BuildLayerStates() {
  int16_t max = 0;
  if (GetAttrMaxInd(kLayerKind, &max) != 0 || max < 0) max = 0;
  const int32_t size = kStatesHead + kStateEntry * max;
  tb::Handle h = tb::NewHandleClear(size);
  if (h == nullptr) return nullptr;
  uint8_t* p = reinterpret_cast<uint8_t*>(*h);
  PutLongAt(p, size);
  PutShortAt(p + kStatesCountAt, max);
  int32_t at = kStatesHead;
  for (int16_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kLayerKind, i);
    // A missing layer does not advance the write position, so entries stay packed. With layers 1
    // and 3 of 3 present, the 80-byte block has entries at 56 and 64 and zeros at 72; the count
    // stays 3, and ApplyLayerStates passes over the zero index.
    if (rec == nullptr) continue;
    AttrRecHeader head{};
    std::memcpy(&head, rec, sizeof head);
    PutShortAt(p + at, i);
    PutShortAt(p + at + 2, static_cast<int16_t>(head.flags));
    at += kStateEntry;
  }
  return h;
}

void ApplyLayerStates(const uint8_t* block, int32_t size, bool swapped) {
  if (block == nullptr || size < kStatesHead) return;
  auto shortAt = [&](int32_t at) {
    int16_t v = GetShortAt(block + at);
    // The unsigned casts keep a negative value from smearing its sign bits into the swapped
    // result; 0x0102 becomes 0x0201.
    return swapped ? static_cast<int16_t>(static_cast<uint16_t>(v) >> 8 | static_cast<uint16_t>(v) << 8) : v;
  };
  int32_t count = shortAt(kStatesCountAt);
  // Never more entries than the block holds.
  const int32_t room = (size - kStatesHead) / kStateEntry;
  if (count > room) count = room;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = kStatesHead + kStateEntry * k;
    const int16_t index = shortAt(at);
    const auto flags = static_cast<uint16_t>(shortAt(at + 2));
    char* rec = index > 0 ? GetAttrRec(kLayerKind, index) : nullptr;
    if (rec == nullptr) continue;
    AttrRecHeader head{};
    std::memcpy(&head, rec, sizeof head);
    // Only the two state bits come from the block, the layer's other flags stay: 0x0105 with a
    // stored 0x0002 gives 0x0106.
    head.flags = static_cast<uint16_t>((head.flags & ~kStateBits) | (flags & kStateBits));
    std::memcpy(rec, &head, sizeof head);
    // The check word is computed from the record itself, so the new flags have to be copied back
    // first.
    head.checkSum = CalcAttrChecksum(rec);
    std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &head.checkSum, 2);
  }
}

int16_t SaveSettingsFile(const char* name, bool temporary) {
  Location loc;
  int16_t err = Resolve(name, temporary, &loc);
  if (err != 0) return err;
  PushCursor(kWatchCursorKind);
  unsigned char tempName[256] = {};
  GetTempSaveName(tempName);
  // Clears a leftover of the same name, which would make the create fail.
  tb::HDelete(loc.volume, loc.folderId, tempName);
  int16_t ref = 0;
  err = tb::HCreate(loc.volume, loc.folderId, tempName, kTempCode, kTempCode);
  if (err == 0) err = tb::HOpenDF(loc.volume, loc.folderId, tempName, tb::fsRdWrPerm, &ref);
  if (err != 0) {
    tb::HDelete(loc.volume, loc.folderId, tempName);
    PopCursor();
    return err;
  }
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  const StoryInfo& stories = CurStoryInfo();
  PlanHeaderArgs args{};
  args.fileKind = kSettingsFileKind;
  args.fileType = kFileTypeSettings;
  args.sourceKind = 5;
  args.fileName = loc.name;
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  err = WritePlanHeader(args, nullptr);
  if (err == 0) err = WriteSettingSects(false);
  if (err == 0) {
    tb::Handle states = BuildLayerStates();
    if (states == nullptr) {
      err = tb::memFullErr;
    } else {
      const int32_t n = tb::GetHandleSize(states);
      err = PutSectHead(kSectLayerStates, n);
      if (err == 0) err = Write(*states, n);
      tb::DisposeHandle(states);
    }
  }
  if (err == 0) err = PutSectHead(kSectEnd, 0);
  PopCursor();
  bool tempKept = false;
  if (err == 0) {
    int32_t type = 0, creator = 0;
    GetFileKindInfo(kSettingsFileKind, nullptr, nullptr, &creator, &type, nullptr);
    err = SafeReplaceFile(loc.volume, loc.folderId, ref, loc.name, tempName, static_cast<tb::OSType>(type),
                          static_cast<tb::OSType>(creator), kSettingsFileKind, &tempKept);
    // SafeReplaceFile has taken over the open file, whatever it returned; zero keeps the cleanup
    // below from closing it again.
    ref = 0;
  }
  RestorePlanStream(saved);
  // A new file kept beside the old one holds the only copy of what was written: it stays.
  if (err != 0 && !tempKept) {
    if (ref != 0) tb::FSClose(ref);
    tb::HDelete(loc.volume, loc.folderId, tempName);
  }
  return err;
}

// On any error *currentStory stays 0; on success it receives the story from the file's header.
int16_t LoadSettingsFile(const char* name, bool temporary, int16_t* currentStory) {
  if (currentStory != nullptr) *currentStory = 0;
  Location loc;
  int16_t err = Resolve(name, temporary, &loc);
  if (err != 0) return err;
  PushCursor(kWatchCursorKind);
  int16_t ref = 0;
  err = tb::HOpenDF(loc.volume, loc.folderId, loc.name, tb::fsRdPerm, &ref);
  PlanFileHeader h{};
  const PlanStreamState saved = SavePlanStream();
  if (err == 0) {
    ResetPlanStream();
    SetPlanRefNum(ref);
    // The header is read whole: a file of the other byte order sets the swap for its sections.
    int32_t fileSize = 0, headerSize = 0;
    err = ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false);
    if (err == 0 && h.fileType != kFileTypeSettings) err = -1;
    if (err == 0) err = StreamSetPos(ref, tb::fsFromStart, kPlanHeaderSize);
    while (err == 0) {
      int16_t id = 0;
      int32_t length = 0;
      err = GetSectHead(&id, &length);
      if (err != 0) break;
      int32_t left = 0;
      // Checked before the length sizes a buffer or drives a skip, so a damaged length ends the
      // load with -1.
      if (PlanBytesLeft(ref, &left) != 0 || length > left) {
        err = -1;
        break;
      }
      if (id == kSectEnd) break;
      if (id == kSectLayerStates) {
        std::vector<uint8_t> block(static_cast<size_t>(length));
        int32_t n = length;
        err = StreamRead(ref, &n, block.data());
        // The block was read as raw bytes, so the swapping is left to ApplyLayerStates.
        if (err == 0) ApplyLayerStates(block.data(), length, SwapOnRead());
      } else if (IsSettingsFileSect(id) && IsSettingSect(id)) {
        err = ReadSettingSect(id, length, true);
      } else {
        err = StreamSkip(length);
      }
    }
    tb::FSClose(ref);
  }
  RestorePlanStream(saved);
  // Reading the header can turn swapping on; left on, it would carry over to whatever is read
  // next.
  SetSwapOnRead(false);
  PopCursor();
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  if (plan != nullptr) ApplyDocSettings(plan);
  if (err != 0) return err;
  // The parked settings are used once: the temporary file goes after it has been read.
  if (temporary) tb::HDelete(loc.volume, loc.folderId, loc.name);
  if (currentStory != nullptr) *currentStory = static_cast<int16_t>(h.currentStory);
  return 0;
}

// Each output may be nil. Otherwise header needs room for kPlanHeaderSize bytes and libInfo for
// kLibInfoSize, and on success the caller owns the folder list handle.
int16_t ReadSettingsHeader(const char* name, bool temporary, uint8_t* header, tb::Handle* folderList,
                           uint8_t* libInfo) {
  if (folderList != nullptr) *folderList = nullptr;
  if (libInfo != nullptr) std::memset(libInfo, 0, kLibInfoSize);
  Location loc;
  int16_t err = Resolve(name, temporary, &loc);
  if (err != 0) return err;
  int16_t ref = 0;
  err = tb::HOpenDF(loc.volume, loc.folderId, loc.name, tb::fsRdPerm, &ref);
  if (err != 0) return err;
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  err = ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, folderList, libInfo, false);
  RestorePlanStream(saved);
  SetSwapOnRead(false);
  tb::FSClose(ref);
  if (err != 0) {
    // The header read may fail after it has made the list, so the handle is released here and the
    // caller sees nil and a zeroed libInfo.
    if (folderList != nullptr && *folderList != nullptr) tb::DisposeHandle(*folderList);
    if (folderList != nullptr) *folderList = nullptr;
    if (libInfo != nullptr) std::memset(libInfo, 0, kLibInfoSize);
    return err;
  }
  if (header != nullptr) std::memcpy(header, &h, kPlanHeaderSize);
  return 0;
}

// Does nothing when the name cannot be resolved, and the result of the delete is not reported.
void DeleteSettingsFile(const char* name, bool temporary) {
  Location loc;
  if (Resolve(name, temporary, &loc) == 0) tb::HDelete(loc.volume, loc.folderId, loc.name);
}
