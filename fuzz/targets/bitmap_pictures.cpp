// Bitmap pictures: a picture handle holding the input's bytes (as pictures are kept in plan files
// and on the clipboard) is checked, its frame read and, when valid, drawn into a small offscreen
// port at an offset the input gives, at its size and scaled.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"

namespace {

tb::GWorldPtr gWorld = nullptr;

void DisposeWorld() { tb::DisposeGWorld(gWorld); }

// A small offscreen port, made once and disposed at exit.
tb::GWorldPtr World() {
  if (gWorld == nullptr) {
    tb::Rect bounds{0, 0, 48, 64};
    if (tb::NewGWorld(&gWorld, 32, &bounds, nullptr, nullptr, 0) != 0) std::abort();
    std::atexit(DisposeWorld);
  }
  return gWorld;
}

}  // namespace

MX_FUZZ_TARGET(bitmap_pictures) {
  mxfuzz::Input in(data, size);
  int16_t h = in.Take<int16_t>();
  int16_t v = in.Take<int16_t>();
  std::string bytes = in.Rest();
  tb::Handle pict = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (pict == nullptr) return 0;
  if (!bytes.empty()) std::memcpy(*pict, bytes.data(), bytes.size());
  tb::Rect frame;
  tb::DrawPicture(reinterpret_cast<tb::PicHandle>(pict), nullptr);
  if (emu::IsDIBPictValid(pict) && emu::GetDIBPictFrame(pict, &frame)) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(reinterpret_cast<tb::CGrafPtr>(World()), nullptr);
    const int16_t left = static_cast<int16_t>(h % 200), top = static_cast<int16_t>(v % 200);
    const tb::Rect at{top, left, static_cast<int16_t>(top + frame.bottom), static_cast<int16_t>(left + frame.right)};
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(pict), &at);
    const tb::Rect scaled{top, left, static_cast<int16_t>(top + 17), static_cast<int16_t>(left + 23)};
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(pict), &scaled);
    tb::SetGWorld(port, device);
  }
  tb::DisposeHandle(pict);
  return 0;
}

MX_FUZZ_SEEDS(bitmap_pictures) {
  // Pictures made from the pixels of an offscreen world, whole and in part.
  tb::Rect rects[] = {{0, 0, 48, 64}, {5, 7, 9, 20}, {0, 0, 1, 1}};
  const char* names[] = {"seed-whole", "seed-part", "seed-one-pixel"};
  for (int i = 0; i < 3; ++i) {
    tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(World()), &rects[i], emu::kDIBPictValue, 0);
    if (pict == nullptr) continue;
    int16_t at[2] = {3, 4};
    out.Add(names[i], std::string(reinterpret_cast<const char*>(at), 4) +
                          std::string(*pict, static_cast<size_t>(tb::GetHandleSize(pict))));
    tb::DisposeHandle(pict);
  }
}
