// Clipboard files: the input is a file read onto the clipboard as Merge of a clipboard file reads it,
// and read again for its preview picture. A refused file must leave the clipboard as it was; an
// accepted one puts a sound picture there; neither leaves a metafile behind.
#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "fuzz_target.h"
#include "planfile/clip_files.h"
#include "planfile/clip_formats.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "platform/win32/metafiles.h"

namespace {

constexpr tb::ResType kPict = tb::FourCC("PICT");
constexpr tb::ResType kText = tb::FourCC("TEXT");

int16_t FileRef(const char* name) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  int16_t dirRef = 0, ref = 0;
  if (NewDirRef(vol, dir, &dirRef) != 0 || MakeFileRef(dirRef, name, &ref) != 0) return 0;
  return ref;
}

// A picture of the emulated metafile kind: the header, then an enhanced metafile.
std::string MetaPicture() {
  const w32::BYTE wmf[] = {1, 0, 9, 0, 0, 3, 17, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0,
                           5, 0, 0, 0, 0x0C, 0x02, 30, 0, 40, 0, 3, 0, 0, 0, 0, 0};
  const w32::METAFILEPICT mfp{w32::MM_ISOTROPIC, 1000, 750, 0};
  const w32::HENHMETAFILE mf = w32::SetWinMetaFileBits(sizeof wmf, wmf, nullptr, &mfp);
  std::string emf(w32::GetEnhMetaFileBits(mf, 0, nullptr), '\0');
  w32::GetEnhMetaFileBits(mf, static_cast<w32::UINT>(emf.size()), reinterpret_cast<w32::BYTE*>(emf.data()));
  w32::DeleteEnhMetaFile(mf);
  std::string p(24, '\0');
  const int16_t frame[4] = {0, 0, 30, 40};
  std::memcpy(&p[4], frame, 8);
  p[18] = 2;
  p[20] = 24;
  return p + emf;
}

}  // namespace

MX_FUZZ_TARGET(clip_file) {
  tb::SkipProgramResFiles();
  RegisterClipTypes();
  if (InitFileRefs() != 0) return 0;
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/clip", data, size);
  int16_t ref = FileRef("clip");
  if (ref == 0) {
    DisposeFileRefs();
    return 0;
  }
  const int metafiles = w32::CountEnhMetaFiles();
  tb::ZeroScrap();
  tb::PutScrap(4, kText, "keep");
  const int16_t changes = tb::ScrapChangeCount();
  const int16_t err = ReadClipFile(ref);
  if (err != 0) {
    // Refused: the clipboard as it was.
    if (tb::ScrapChangeCount() != changes || tb::GetScrap(nullptr, kText, nullptr) != 4) std::abort();
  } else {
    tb::Handle pict = tb::NewHandle(0);
    const int32_t n = tb::GetScrap(pict, kPict, nullptr);
    int32_t offset = -1;
    if (n >= 24) std::memcpy(&offset, *pict + 20, 4);
    if (n < 24 || offset < 24 || offset > n) std::abort();
    tb::DisposeHandle(pict);
  }
  int16_t kind = 0;
  tb::Handle preview = ReadClipFilePicture(ref, &kind);
  if (preview != nullptr) {
    if (kind < 1 || kind > 3 || tb::GetHandleSize(preview) < 24) std::abort();
    tb::DisposeHandle(preview);
  }
  if (w32::CountEnhMetaFiles() != metafiles) std::abort();
  tb::ZeroScrap();
  FreeFileRef(&ref);
  DisposeFileRefs();
  return 0;
}

MX_FUZZ_SEEDS(clip_file) {
  tb::SkipProgramResFiles();
  RegisterClipTypes();
  if (InitFileRefs() != 0) return;
  // A file written by the program from a clipboard holding a picture and plan data.
  const std::string pict = MetaPicture();
  tb::ZeroScrap();
  tb::PutScrap(static_cast<int32_t>(pict.size()), kPict, pict.data());
  tb::PutScrap(9, tb::FourCC("PLAN"), "plan data");
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/seed", "");
  int16_t ref = FileRef("seed");
  if (ref != 0 && WriteClipFile(ref) == 0) {
    const std::string written = mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed");
    out.Add("seed-written", written);
    // The same with an attribute entry behind the plan data (its data the plan's bytes again).
    std::string withAttr = written;
    const uint16_t count = 4;
    std::memcpy(&withAttr[2], &count, 2);
    std::string entry(kClipEntrySize, '\0');
    const uint16_t id = 0xC001;
    std::memcpy(&entry[0], &id, 2);
    std::memcpy(&entry[2], &written[4 + 2 * kClipEntrySize + 2], 8);
    const char* name = ClipAttrFormat(0).name;
    std::memcpy(&entry[10], name, std::strlen(name));
    withAttr.insert(4 + 3 * kClipEntrySize, entry);
    // Every data offset moves by the inserted entry.
    for (int i = 0; i < 4; ++i) {
      uint32_t off = 0;
      std::memcpy(&off, &withAttr[4 + i * kClipEntrySize + 6], 4);
      off += kClipEntrySize;
      std::memcpy(&withAttr[4 + i * kClipEntrySize + 6], &off, 4);
    }
    out.Add("seed-attribute", withAttr);
  }
  FreeFileRef(&ref);
  tb::ZeroScrap();
  DisposeFileRefs();
}
