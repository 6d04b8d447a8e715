// Keyed record files: the input is a whole file, opened for reading and writing as the program opens
// its record files; every record is looked up, read by number and by id, a string list item read, and
// a record replaced and one added (the writers shift the rest of the file). The same bytes are also
// read as a file image held in a handle.
#include <cstring>

#include "base/keyed_record_file.h"
#include "base/system_utils.h"
#include "fuzz_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kMaxWalk = 64;  // records visited per type; enough for every seed

int32_t BE32(const std::string& s, size_t at) {
  if (s.size() < at + 4) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}

// The record types of the first directory entries, as the file gives them.
int32_t TypeOfEntry(const std::string& file, int32_t n) { return BE32(file, kRecHeaderSize + kRecEntrySize * n); }

void Dispose(tb::Handle h) {
  if (h != nullptr) tb::DisposeHandle(h);
}

void WalkFile(int16_t ref, const std::string& file) {
  for (int32_t e = 0; e < 4; ++e) {
    int32_t type = TypeOfEntry(file, e);
    int32_t n = CountRecs(ref, type);
    for (int32_t i = 1; i <= n && i <= kMaxWalk; ++i) {
      int16_t id = 0;
      Dispose(ReadNthRec(ref, type, i, &id));
      Dispose(ReadRec(ref, type, id));
      HasRec(ref, type, id);
    }
  }
  char text[256];
  GetRecFileStr(ref, static_cast<int16_t>(BE32(file, kRecHeaderSize + 4)), 1, text);
  GetRecFileStr(ref, 128, 2, text);
}

void WalkImage(const std::string& file) {
  tb::Handle image = tb::NewHandle(static_cast<tb::Size>(file.size()));
  if (image == nullptr) return;
  if (!file.empty()) std::memcpy(*image, file.data(), file.size());
  for (int32_t e = 0; e < 4; ++e) {
    int32_t type = TypeOfEntry(file, e);
    int32_t n = CountRecsInHdl(image, type);
    for (int32_t i = 1; i <= n && i <= kMaxWalk; ++i) {
      int16_t id = 0;
      Dispose(ReadNthRecInHdl(image, type, i, &id));
      Dispose(ReadRecInHdl(image, type, id));
      RecEntry entry{};
      FindRecEntryInHdl(image, type, true, id, false, 0, &entry);
    }
  }
  tb::DisposeHandle(image);
}

}  // namespace

MX_FUZZ_TARGET(keyed_record_file) {
  std::string file(reinterpret_cast<const char*>(data), size);
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/recs", file)) return 0;
  int16_t ref = 0;
  if (OpenRecFile(vol, dir, "recs", BE32(file, 0), BE32(file, 4), 3, &ref) == 0) {
    WalkFile(ref, file);
    // Replace the first record by a longer one, then add a new record: both move the data behind.
    tb::Handle rec = tb::NewHandle(40);
    if (rec != nullptr) {
      std::memset(*rec, 'r', 40);
      int32_t type = TypeOfEntry(file, 0);
      WriteRec(ref, type, static_cast<int16_t>(BE32(file, kRecHeaderSize + 4)), rec);
      WriteRec(ref, type, 31999, rec);
      tb::DisposeHandle(rec);
    }
    WalkFile(ref, file);
    CloseRecFile(ref);
  }
  WalkImage(file);
  return 0;
}

MX_FUZZ_SEEDS(keyed_record_file) {
  const int32_t type = static_cast<int32_t>(tb::FourCC("PLOT"));
  const int32_t creator = static_cast<int32_t>(tb::FourCC("MVDX"));
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  auto make = [&](const char* name, int records) {
    std::string path = mxfuzz::ScratchDir() + "/seed";
    std::remove(path.c_str());
    CreateFileC(vol, dir, "seed", creator, type);
    CreateRecFile(vol, dir, "seed", type, creator);
    int16_t ref = 0;
    if (OpenRecFile(vol, dir, "seed", type, creator, 3, &ref) != 0) return;
    for (int i = 0; i < records; ++i) {
      tb::Handle h = tb::NewHandle(8 + i);
      std::memset(*h, 'a' + i % 26, static_cast<size_t>(8 + i));
      WriteRec(ref, static_cast<int32_t>(tb::FourCC(i % 3 == 0 ? "DATA" : "TEXT")), static_cast<int16_t>(128 + i), h);
      tb::DisposeHandle(h);
    }
    // A string list: a count word, then zero-terminated items.
    const unsigned char strs[] = {0, 2, 'o', 'n', 'e', 0, 't', 'w', 'o', 0};
    tb::Handle h = tb::NewHandle(sizeof strs);
    std::memcpy(*h, strs, sizeof strs);
    WriteRec(ref, static_cast<int32_t>(tb::FourCC("str#")), 128, h);
    tb::DisposeHandle(h);
    CloseRecFile(ref);
    out.Add(name, mxfuzz::ReadHostFile(path));
  };
  make("seed-empty", 0);
  make("seed-three", 3);
  make("seed-grown", 25);  // more records than the first directory holds
}
