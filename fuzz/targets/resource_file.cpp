// Resource files: the input is a whole resource file, opened as the program opens its own resource
// files (a data fork) for reading and writing. Every type and resource is listed and loaded with its
// name and attributes, strings are fetched, then a resource is changed and one added and the file
// written back and opened again.
#include <cstring>

#include "fuzz_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kMaxWalk = 64;  // resources visited per type and types per file

void WalkResources() {
  int16_t types = tb::Count1Types();
  for (int16_t t = 1; t <= types && t <= kMaxWalk; ++t) {
    tb::ResType type = 0;
    tb::Get1IndType(&type, t);
    int16_t n = tb::Count1Resources(type);
    for (int16_t i = 1; i <= n && i <= kMaxWalk; ++i) {
      tb::Handle h = tb::Get1IndResource(type, i);
      if (h == nullptr) continue;
      int16_t id = 0;
      tb::ResType got = 0;
      tb::Str255 name;
      tb::GetResInfo(h, &id, &got, name);
      tb::GetResAttrs(h);
      tb::GetResourceSizeOnDisk(h);
      tb::GetMaxResourceSize(h);
      if (name[0] > 0) tb::Get1NamedResource(type, name);
      if (type == tb::FourCC("STR#")) {
        tb::Str255 s;
        tb::GetIndString(s, id, 1);
        tb::GetIndString(s, id, 2);
      } else if (type == tb::FourCC("STR ")) {
        tb::GetString(id);
      }
    }
  }
}

}  // namespace

MX_FUZZ_TARGET(resource_file) {
  tb::SkipProgramResFiles();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/res", data, size)) return 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("res", name);
  int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdWrPerm);
  if (ref <= 0) return 0;
  WalkResources();
  // Change the first resource, add one, and write the file back.
  tb::ResType type = 0;
  tb::Get1IndType(&type, 1);
  tb::Handle first = type != 0 ? tb::Get1IndResource(type, 1) : nullptr;
  if (first != nullptr) {
    tb::SetHandleSize(first, tb::GetHandleSize(first) + 3);
    tb::ChangedResource(first);
  }
  tb::Handle added = tb::NewHandle(5);
  if (added != nullptr) {
    std::memcpy(*added, "added", 5);
    tb::AddResource(added, tb::FourCC("fzzA"), tb::Unique1ID(tb::FourCC("fzzA")), name);
    if (tb::ResError() != tb::noErr) tb::DisposeHandle(added);  // a refused handle stays the caller's
  }
  tb::UpdateResFile(ref);
  tb::CloseResFile(ref);
  ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdPerm);
  if (ref > 0) {
    WalkResources();
    tb::CloseResFile(ref);
  }
  return 0;
}

MX_FUZZ_SEEDS(resource_file) {
  tb::SkipProgramResFiles();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::Str255 name;
  tb::CopyCStringToPascal("seed", name);
  std::remove((mxfuzz::ScratchDir() + "/seed").c_str());
  tb::HCreateDataResFile(vol, dir, name);
  int16_t ref = tb::HOpenDataResFile(vol, dir, name, tb::fsRdWrPerm);
  if (ref <= 0) return;
  auto add = [&](tb::ResType type, int16_t id, const char* resName, const void* bytes, size_t n) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(n));
    if (n > 0) std::memcpy(*h, bytes, n);
    tb::Str255 pn;
    tb::CopyCStringToPascal(resName ? resName : "", pn);
    tb::AddResource(h, type, id, resName ? pn : nullptr);
  };
  const unsigned char strs[] = {0, 2, 3, 'o', 'n', 'e', 3, 't', 'w', 'o'};
  add(tb::FourCC("STR#"), 128, "list", strs, sizeof strs);
  const unsigned char str[] = {5, 'h', 'e', 'l', 'l', 'o'};
  add(tb::FourCC("STR "), 129, nullptr, str, sizeof str);
  add(tb::FourCC("DATA"), 130, "empty", "", 0);
  add(tb::FourCC("DATA"), 131, nullptr, "0123456789abcdef", 16);
  tb::CloseResFile(ref);
  out.Add("seed-four", mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/seed"));
}
