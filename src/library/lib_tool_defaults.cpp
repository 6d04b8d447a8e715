/*
 * Keeps the part named by each tool's default record usable. The passes go record by record, check
 * the named part against the loaded list and, where it no longer serves, put in the first usable
 * part of the record's id. A part index holds only until the next scan, so NoteLibDefaultParts has
 * to run before the scan and RebindLibDefaultParts after it, carrying title and file name across.
 */
#include "library/lib_tool_defaults.h"

#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_stamp_part.h"

namespace {

constexpr int32_t kABLength = 2 * kParRecordMin;

bool IsPresentOfKind(int32_t index, int16_t kind) {
  LoadedLibPartInfo info{};
  return index > 0 && GetLoadedLibPart(index, &info) && info.searchKind == kind &&
         (info.flags & kLibPartMissing) == 0;
}

// The part's checked parameter list: its header and its records.
bool PartParams(int32_t index, ParListHeader* header, std::vector<char>* records) {
  tb::Handle pard = LibPartParameters(index);
  if (pard == nullptr) return false;
  const int32_t size = GetHdlSize(pard);
  if (CheckParList(*pard, size) != 0) return false;
  std::memcpy(header, *pard, sizeof *header);
  // A list shorter than A and B together is refused, so callers can read both values and cut
  // kABLength off the front without a negative length.
  if (header->recordLength < kABLength) return false;
  records->assign(*pard + kParListHeaderSize, *pard + kParListHeaderSize + header->recordLength);
  return true;
}

double ValueAt(const std::vector<char>& records, int32_t offset) {
  double v = 0.0;
  // Copied bytewise, since an offset into a char buffer promises no alignment for a double.
  std::memcpy(&v, records.data() + offset + 8, sizeof v);
  return v;
}

// The record of id takes part as its default; an opening's width and height become the part's A
// and B.
void TakePart(int16_t id, int16_t baseKind, int32_t part) {
  ParListHeader header{};
  std::vector<char> records;
  if (part == 0 || !PartParams(part, &header, &records)) {
    const int32_t none = 0;
    SetLibDefault(id, nullptr, &none, nullptr);
    SetLibDefaultPars(id, nullptr, 0);
    return;
  }
  uint8_t settings[kLibDefaultSettingsSize];
  GetLibDefault(id, nullptr, nullptr, settings);
  // The base kind decides, not the id, so an add-on kind based on doors or windows gets its sizes
  // too; the other settings go back as read.
  if (baseKind == kLibKindDoor || baseKind == kLibKindWindow) {
    OpeningSettings s;
    std::memcpy(&s, settings, sizeof s);
    s.width = ValueAt(records, 0);
    s.height = ValueAt(records, kParRecordMin);
    std::memcpy(settings, &s, sizeof s);
  }
  // The part's parameter records are not stored here; RefreshLibDefaultPars fills them in.
  SetLibDefault(id, nullptr, &part, settings);
}

}  // namespace

bool IsLibDefaultPartBad(int32_t partIndex, int16_t id) {
  if (!IsPresentOfKind(partIndex, id)) return true;
  // The entry is looked up again after the load, so a missing mark that loading may set counts as
  // well.
  return LoadLibPartData(partIndex) != 0 || !IsPresentOfKind(partIndex, id) || LibPartParameters(partIndex) == nullptr;
}

int32_t FindFirstUsableLibPart(int16_t id) {
  const int32_t count = CountLoadedLibParts();
  for (int32_t i = 1; i <= count; ++i) {
    // The test loads each candidate, so parts are read only until one passes.
    if (IsPresentOfKind(i, id) && !IsLibDefaultPartBad(i, id)) return i;
  }
  return 0;
}

void RefreshLibDefaultPars() {
  // The room tool's stamp is read again from the library as it is now.
  UpdateRoomStampPars(true);
  for (int32_t pos = 0; pos < CountLibDefaults(); ++pos) {
    const int16_t id = LibDefaultIdAt(pos);
    int32_t part = 0;
    GetLibDefault(id, nullptr, &part, nullptr);
    LoadedLibPartInfo info{};
    // Only an index outside the list or a part of another kind is replaced here. A missing part of
    // the right kind keeps its index and just has its parameters emptied below.
    if (part > 0 && (!GetLoadedLibPart(part, &info) || info.searchKind != id)) {
      part = FindFirstUsableLibPart(id);
      SetLibDefault(id, nullptr, &part, nullptr);
    }
    ParListHeader header{};
    std::vector<char> records;
    // The bad-part test comes first because it loads the data that PartParams reads. A part with
    // no parameters beyond A and B passes on a length of 0.
    if (part < 1 || IsLibDefaultPartBad(part, id) || !PartParams(part, &header, &records)) {
      SetLibDefaultPars(id, nullptr, 0);
      continue;
    }
    // Elements keep only the part's own parameters: A and B are left out.
    SetLibDefaultPars(id, records.data() + kABLength, static_cast<int32_t>(records.size()) - kABLength);
  }
}

std::vector<LibDefaultPartNote> NoteLibDefaultParts() {
  std::vector<LibDefaultPartNote> notes;
  for (int32_t pos = 0; pos < CountLibDefaults(); ++pos) {
    LibDefaultPartNote note;
    note.id = LibDefaultIdAt(pos);
    int32_t part = 0;
    GetLibDefault(note.id, nullptr, &part, nullptr);
    LoadedLibPartInfo info{};
    // Missing parts are noted too, so a tool gets its part back when the next scan finds the file.
    if (part > 0 && GetLoadedLibPart(part, &info) && info.searchKind == note.id) {
      std::memcpy(note.title, info.title, sizeof note.title);
      std::memcpy(note.fileName, info.fileName, sizeof note.fileName);
    }
    notes.push_back(note);
  }
  return notes;
}

void RebindLibDefaultParts(const std::vector<LibDefaultPartNote>& notes) {
  const int32_t count = CountLoadedLibParts();
  for (const LibDefaultPartNote& note : notes) {
    if (note.title[0] == '\0') continue;
    // The part of the tool's kind with the noted title, the one in the noted file preferred: titles
    // are the parts' identity across scans (as for placed elements), the file tells apart two parts
    // of one title.
    int32_t found = 0;
    for (int32_t i = 1; i <= count; ++i) {
      LoadedLibPartInfo info{};
      if (!IsPresentOfKind(i, note.id) || !GetLoadedLibPart(i, &info) ||
          std::strncmp(info.title, note.title, sizeof note.title) != 0) {
        continue;
      }
      // The first title match is only a fallback: with matches at 4 and 9 and the noted file at 9,
      // found goes from 4 to 9 and the search ends.
      if (found == 0) found = i;
      if (std::strncmp(info.fileName, note.fileName, sizeof note.fileName) == 0) {
        found = i;
        break;
      }
    }
    if (found > 0) {
      SetLibDefault(note.id, nullptr, &found, nullptr);
      continue;
    }
    int16_t baseKind = 0;
    GetLibDefaultInfo(note.id, nullptr, nullptr, &baseKind, nullptr);
    TakePart(note.id, baseKind, FindFirstUsableLibPart(note.id));
  }
}

void FixLibDefaultsAfterLoad() {
  for (int32_t pos = 0; pos < CountLibDefaults(); ++pos) {
    const int16_t id = LibDefaultIdAt(pos);
    int32_t part = 0;
    GetLibDefault(id, nullptr, &part, nullptr);
    if (!IsLibDefaultPartBad(part, id)) continue;
    int16_t baseKind = 0;
    GetLibDefaultInfo(id, nullptr, nullptr, &baseKind, nullptr);
    TakePart(id, baseKind, FindFirstUsableLibPart(id));
  }
  ResetObjLibDefaults(0, true);
  // Comes last, since TakePart leaves a newly chosen part's parameters unset.
  RefreshLibDefaultPars();
}
