// The header of a plan file of an old version: the input is the file from its first byte (the
// version real, the name or the 512-byte header block). It is read as the open path reads it, with
// the library folder list, and as the file dialogs' preview reads it.
#include <cstring>
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "fuzz_target.h"
#include "planfile/old_plan_header.h"
#include "planfile/plan_header.h"
#include "database/plan_stream.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "old_header: %s\n", what);
  std::abort();
}

}  // namespace

MX_FUZZ_TARGET(old_header) {
  if (size < 2) return 0;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/old", data, size)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("old", name);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  ResetPlanStream();
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  int32_t fileSize = 0, headerSize = 0;
  tb::Handle folders = nullptr;
  const int16_t err = ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, &folders, nullptr, false);
  uint16_t first = 0;
  std::memcpy(&first, data, 2);
  if (err == 0 && IsOldPlanStart(first)) {
    if (headerSize != kOldHeaderShortSize && headerSize != kOldHeaderBlockSize) Fault("an old header of another length");
    if (h.docName[sizeof h.docName - 1] != '\0' || h.docTitle[sizeof h.docTitle - 1] != '\0') {
      Fault("a name without its end");
    }
    if (h.byteOrder != OwnByteOrder() && h.version < 4500) Fault("an old file of the other platform was read");
  }
  PlanFileHeader preview{};
  ReadPlanFileHeader(ref, &preview);
  if (folders != nullptr) tb::DisposeHandle(folders);
  tb::FSClose(ref);
  ResetPlanStream();
  return 0;
}

MX_FUZZ_SEEDS(old_header) {
  oldplan::Block win4100;
  win4100.libDirId = 2;
  win4100.libPath = "C:\\Library";
  oldplan::Block mac4500;
  mac4500.real = 4.5f;
  oldplan::Block win4400;
  win4400.real = 104.4f;
  win4400.revision = 100;
  win4400.fontTable = 600;
  out.Add("seed-win-4100", oldplan::HeaderBlock(win4100));
  out.Add("seed-mac-4500", oldplan::HeaderBlock(mac4500));
  out.Add("seed-win-4400", oldplan::HeaderBlock(win4400));
  out.Add("seed-oldest-500", oldplan::ShortHeader(100.5f, "Oldest"));
  out.Add("seed-mac-4100-refused", oldplan::ShortHeader(4.1f, "Mac"));
}
