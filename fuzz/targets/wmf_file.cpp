// Placeable metafile files: the input is a file opened as File > Open reads a picture of the
// placeable metafile kind. A refused file leaves no picture; an accepted one is a metafile picture
// whose frame the emulation reads again, and which is written back as both metafile kinds.
#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "fuzz_target.h"
#include "platform/emulation/meta_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "render/picture_files.h"

namespace {

int16_t WmfFuzzFileRef(const char* name) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  int16_t dirRef = 0, ref = 0;
  if (NewDirRef(vol, dir, &dirRef) != 0 || MakeFileRef(dirRef, name, &ref) != 0) return 0;
  return ref;
}

}  // namespace

MX_FUZZ_TARGET(wmf_file) {
  if (InitFileRefs() != 0) return 0;
  InstallPictFileWriters();
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/in.wmf", data, size);
  int16_t ref = WmfFuzzFileRef("in.wmf");
  if (ref != 0) {
    tb::Handle picture = reinterpret_cast<tb::Handle>(1);
    const int16_t err = ReadPictFile(ref, '?', &picture);
    if (err != 0 && picture != nullptr) std::abort();
    if (err == 0) {
      if (picture == nullptr || tb::GetHandleSize(picture) < 24) std::abort();
      tb::Picture head;
      std::memcpy(&head, *picture, sizeof head);
      if (head.kind != tb::kMetaPictKind || head.dataOffset != 24) std::abort();
      if (!emu::GetMetaFilePicFrame(picture)) std::abort();
      for (char kind : {'?', '7'}) {
        mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/out.pic", "");
        int16_t out = WmfFuzzFileRef("out.pic");
        if (out != 0) {
          WritePictFile(out, kind, nullptr, picture);
          FreeFileRef(&out);
        }
      }
      tb::DisposeHandle(picture);
    }
    FreeFileRef(&ref);
  }
  SetPictFileProcs(PictFileProcs{});
  DisposeFileRefs();
  return 0;
}
