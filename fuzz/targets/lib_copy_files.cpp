// The library copy's index and copy-back queue as anyone may have left them in the copy folder: the
// input is written as both files, every queued record is read and resolved, and the index is looked
// up by both names. Every name that comes out is one item of a path, so no queued path can lead out
// of the copy folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_target.h"
#include "library/lib_copy.h"
#include "platform/toolbox/files.h"

namespace {

// The files as the program writes them: a queue of three records, an index of two.
std::string Seed(bool queue) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  SetLibCopyFolder(vol, dir);
  const std::string path = mxfuzz::ScratchDir() + "/" + (queue ? kCopyQueueName : kCopyIndexName);
  std::remove(path.c_str());
  if (queue) {
    QueueCopyBack({"L", "Doors"}, "Oak.mpd");
    QueueCopyBack({"L"}, "Lamp.mpl");
    QueueCopyBack({"Other", "A", "B", "C"}, "Table.mpo");
  } else {
    PutCopyIndexRec("Oak.mpd", "Oak.mpd", 1700000000, 0x5757);
    PutCopyIndexRec("Long name.mpw", "Long1.mpw", 1600000000, 0x4D4D);
  }
  SetLibCopyFolder(0, 0);
  return mxfuzz::ReadHostFile(path);
}

bool AllItems(const CopyPathNames& path) {
  for (const std::string& name : path) {
    if (!IsCopyItemName(name)) return false;
  }
  return true;
}

}  // namespace

MX_FUZZ_TARGET(lib_copy_files) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/" + kCopyQueueName, data, size)) return 0;
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/" + kCopyIndexName, data, size)) return 0;
  SetLibCopyFolder(vol, dir);
  const int32_t count = CountQueuedCopies();
  if (count < 0 || (size >= 8 && count != static_cast<int32_t>((size - 8) / 320))) std::abort();
  for (int32_t n = 0; n < count && n < 64; ++n) {
    CopyPathNames path;
    std::string name;
    if (ReadQueuedCopy(n, &path, &name) != 0) continue;
    if (!AllItems(path) || !IsCopyItemName(name)) std::abort();
    tb::FSSpec spec{};
    ResolveQueuedPath(&spec, path, name);
  }
  std::string lib = "Oak.mpd", copy;
  if (LookupCopyIndex(false, &lib, &copy, nullptr, nullptr) == 0 && (!IsCopyItemName(lib) || !IsCopyItemName(copy))) {
    std::abort();
  }
  lib.clear();
  copy = "Long1.mpw";
  if (LookupCopyIndex(true, &lib, &copy, nullptr, nullptr) == 0 && (!IsCopyItemName(lib) || !IsCopyItemName(copy))) {
    std::abort();
  }
  SetLibCopyFolder(0, 0);
  return 0;
}

MX_FUZZ_SEEDS(lib_copy_files) {
  out.Add("seed-queue", Seed(true));
  out.Add("seed-index", Seed(false));
  out.Add("seed-short", std::string("WW\0\0", 4));
}
