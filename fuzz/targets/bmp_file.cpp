// Bitmap files: the input is a file opened as File > Open reads a picture of the bitmap kind. A
// refused file leaves no picture; an accepted one is a sound bitmap picture that draws.
#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "bitmap_picture.h"
#include "fuzz_target.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "render/picture_files.h"

namespace {

int16_t FileRef(const char* name) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  int16_t dirRef = 0, ref = 0;
  if (NewDirRef(vol, dir, &dirRef) != 0 || MakeFileRef(dirRef, name, &ref) != 0) return 0;
  return ref;
}

}  // namespace

MX_FUZZ_TARGET(bmp_file) {
  if (InitFileRefs() != 0) return 0;
  InstallPictFileWriters();
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/in.bmp", data, size);
  int16_t ref = FileRef("in.bmp");
  if (ref != 0) {
    tb::Handle picture = reinterpret_cast<tb::Handle>(1);
    const int16_t err = ReadPictFile(ref, '2', &picture);
    if (err != 0 && picture != nullptr) std::abort();
    if (err == 0) {
      if (picture == nullptr || !emu::IsDIBPictValid(picture)) std::abort();
      tb::Rect frame{};
      if (!emu::GetDIBPictFrame(picture, &frame)) std::abort();
      tb::DisposeHandle(picture);
    }
    FreeFileRef(&ref);
  }
  SetPictFileProcs(PictFileProcs{});
  DisposeFileRefs();
  return 0;
}

MX_FUZZ_SEEDS(bmp_file) {
  if (InitFileRefs() != 0) return;
  InstallPictFileWriters();
  // The writer's files of a small picture at each depth it writes.
  tb::Handle picture = mxfuzz::SmallBitmapPicture(5, 3);
  for (int32_t depth : {1, 4, 8, 16, 24, 32, 36, 40}) {
    mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/seed.bmp", "");
    int16_t ref = FileRef("seed.bmp");
    SetPictExportSettings(depth, 0);
    if (ref != 0 && WritePictFile(ref, '2', nullptr, picture) == 0) {
      out.Add("seed-" + std::to_string(depth), mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed.bmp"));
    }
    if (ref != 0) FreeFileRef(&ref);
  }
  tb::DisposeHandle(picture);
  SetPictFileProcs(PictFileProcs{});
  DisposeFileRefs();
}
