// JPEG pictures, read by the JPEG library from a picture file: the input is the file's bytes. A
// refused file gives no bitmap; an accepted one is a sound packed bitmap of at most 256 MB.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/jpeg/jpeg_dib.h"
#include "platform/win32/dib_types.h"

namespace {

// A JPEG of the library's own writing: w x h pixels of a colour ramp, in colour or grey.
std::string Jpeg(int32_t w, int32_t h, int depth) {
  const int32_t rowBytes = (w * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(40 + static_cast<size_t>(rowBytes) * h, 0);
  const w32::BITMAPINFOHEADER info{40, w, h, 1, 24, w32::BI_RGB, static_cast<uint32_t>(rowBytes * h), 0, 0, 0, 0};
  std::memcpy(dib.data(), &info, sizeof info);
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 13);
  const std::string path = mxfuzz::ScratchDir() + "/seed.jpg";
  if (w32::ConvertDIBToJPEGFile(dib.data(), emu::HostPathToWin(path).c_str(), depth, 85) == 0) return "";
  return mxfuzz::ReadHostFile(path);
}

}  // namespace

MX_FUZZ_TARGET(jpeg_file) {
  if (size > (size_t{1} << 22)) return 0;
  const std::string path = mxfuzz::ScratchDir() + "/input.jpg";
  if (!mxfuzz::WriteHostFile(path, data, size)) return 0;
  w32::JPEGDIBBuf buf{};
  const int ok = w32::ConvertJPEGFileToDIB(emu::HostPathToWin(path).c_str(), &buf);
  if (ok == 0) {
    if (buf.dib != nullptr) __builtin_trap();
    return 0;
  }
  if (buf.dib == nullptr || !emu::IsPackedDIBSound(buf.dib, buf.size)) __builtin_trap();
  w32::FreeDIBBuffer(&buf);
  return 0;
}

MX_FUZZ_SEEDS(jpeg_file) {
  out.Add("colour", Jpeg(9, 7, 24));
  out.Add("grey", Jpeg(16, 3, 40));
}
