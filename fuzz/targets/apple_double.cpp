// AppleDouble side files: the input is the side file "._doc" of an empty file "doc", as another
// program may leave it. The file's Finder information is read, its resource fork read through the
// Resource Manager and its data fork read, then a resource is added (the fork grows) and the Finder
// information set again, both of which write the side file.
#include <cstring>

#include "fuzz_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

void WalkFork() {
  int16_t types = tb::Count1Types();
  for (int16_t t = 1; t <= types && t <= 16; ++t) {
    tb::ResType type = 0;
    tb::Get1IndType(&type, t);
    int16_t n = tb::Count1Resources(type);
    for (int16_t i = 1; i <= n && i <= 16; ++i) tb::Get1IndResource(type, i);
  }
}

}  // namespace

MX_FUZZ_TARGET(apple_double) {
  tb::SkipProgramResFiles();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const std::string folder = mxfuzz::ScratchDir();
  mxfuzz::WriteHostFile(folder + "/doc", "", 0);
  mxfuzz::WriteHostFile(folder + "/._doc", data, size);
  tb::Str255 name;
  tb::CopyCStringToPascal("doc", name);
  tb::FSSpec spec;
  if (tb::FSMakeFSSpec(vol, dir, name, &spec) != tb::noErr) return 0;
  tb::FInfo info{};
  tb::FSpGetFInfo(&spec, &info);
  int16_t rf = 0;
  if (tb::FSpOpenRF(&spec, tb::fsRdPerm, &rf) == tb::noErr) {
    char buf[64];
    int32_t n = sizeof buf;
    tb::FSRead(rf, &n, buf);
    int32_t eof = 0;
    tb::GetEOF(rf, &eof);
    tb::FSClose(rf);
  }
  int16_t ref = tb::FSpOpenResFile(&spec, tb::fsRdWrPerm);
  if (ref > 0) {
    WalkFork();
    tb::Handle h = tb::NewHandle(4);
    if (h != nullptr) {
      std::memcpy(*h, "fuzz", 4);
      tb::AddResource(h, tb::FourCC("fzzA"), 128, nullptr);
      if (tb::ResError() != tb::noErr) tb::DisposeHandle(h);  // a refused handle stays the caller's
    }
    tb::CloseResFile(ref);
  }
  info.fdType = tb::FourCC("TEXT");
  info.fdCreator = tb::FourCC("fzzC");
  tb::FSpSetFInfo(&spec, &info);
  tb::FSpGetFInfo(&spec, &info);
  return 0;
}

MX_FUZZ_SEEDS(apple_double) {
  tb::SkipProgramResFiles();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const std::string folder = mxfuzz::ScratchDir();
  tb::Str255 name;
  tb::CopyCStringToPascal("seeddoc", name);
  tb::FSSpec spec;
  std::remove((folder + "/seeddoc").c_str());
  std::remove((folder + "/._seeddoc").c_str());
  tb::FSMakeFSSpec(vol, dir, name, &spec);
  tb::FSpCreate(&spec, tb::FourCC("MVDX"), tb::FourCC("PLAN"));
  tb::FInfo info{tb::FourCC("PLAN"), tb::FourCC("MVDX"), 0, {0, 0}, 0};
  tb::FSpSetFInfo(&spec, &info);
  out.Add("seed-finder-info", mxfuzz::ReadHostFile(folder + "/._seeddoc"));
  tb::FSpCreateResFile(&spec, tb::FourCC("MVDX"), tb::FourCC("PLAN"), 0);
  int16_t ref = tb::FSpOpenResFile(&spec, tb::fsRdWrPerm);
  if (ref > 0) {
    tb::Handle h = tb::NewHandle(6);
    std::memcpy(*h, "\x05hello", 6);
    tb::AddResource(h, tb::FourCC("STR "), 128, nullptr);
    tb::CloseResFile(ref);
  }
  out.Add("seed-resource-fork", mxfuzz::ReadHostFile(folder + "/._seeddoc"));
}
