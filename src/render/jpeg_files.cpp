/*
 * Reads and writes JPEG files through a library loaded at run time, which is given file paths, not
 * open files. LoadJPEGLib sets the module handle and the four function pointers shared by the
 * rest; without it reading and writing return -1111, and FreeJPEGLib clears them again. Reading
 * copies the library's bitmap behind a picture header in a new handle. Writing takes a bitmap
 * picture as it is, or makes one by conversion, and passes the library the bitmap inside it.
 */
#include "render/jpeg_files.h"

#include <cstring>
#include <string>

#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/jpeg/jpeg_dib.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/modules.h"

namespace {

constexpr int16_t kCannot = -1111;
constexpr int kQuality = 85;

using ToDIBProc = int (*)(const char* path, w32::JPEGDIBBuf* buf);
using ToJPEGProc = int (*)(const void* dib, const char* path, int depth, int quality);
using FreeDIBProc = void (*)(w32::JPEGDIBBuf* buf);
using FreeJPEGProc = void (*)();

// Null while the library is not loaded. The pointers below are valid only as long as this module
// stays loaded, and each may be null on its own.
w32::HMODULE gLib = nullptr;
ToDIBProc gToDIB = nullptr;
ToJPEGProc gToJPEG = nullptr;
FreeDIBProc gFreeDIB = nullptr;
FreeJPEGProc gFreeJPEG = nullptr;

// The path text of the file open at refNum, for the library; false when it has none or it is too
// long for the library's 260-byte buffer.
bool RefNumPath(int16_t refNum, char path[emu::kMaxPathText]) {
  std::string host;
  if (tb::RefNumToHostPath(refNum, &host) != tb::noErr) return false;
  // The size test leaves room for the closing zero, which the copy includes: in 260 bytes the
  // longest text is 259 characters.
  const std::string text = emu::HostPathToWin(host);
  if (text.empty() || text.size() >= static_cast<size_t>(emu::kMaxPathText)) return false;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void LoadJPEGLib() {
  if (gLib != nullptr) return;
  gLib = w32::LoadLibraryA(w32::kJPEGLibName);
  if (gLib == nullptr) return;
  // A missing export leaves its pointer null while gLib stays set. Calling LoadJPEGLib again then
  // returns at once, so HasJPEGLib is the test for a complete library.
  gToDIB = reinterpret_cast<ToDIBProc>(w32::GetProcAddress(gLib, "ConvertJPEGFileToDIB"));
  gToJPEG = reinterpret_cast<ToJPEGProc>(w32::GetProcAddress(gLib, "ConvertDIBToJPEGFile"));
  gFreeDIB = reinterpret_cast<FreeDIBProc>(w32::GetProcAddress(gLib, "FreeDIBBuffer"));
  gFreeJPEG = reinterpret_cast<FreeJPEGProc>(w32::GetProcAddress(gLib, "FreeJPEGBuffer"));
}

int FreeJPEGLib() {
  if (gLib == nullptr) return 0;
  const int result = w32::FreeLibrary(gLib);
  // The pointers would lead into unloaded code, so they are cleared with the handle; the null
  // handle lets LoadJPEGLib load afresh.
  gLib = nullptr;
  gToDIB = nullptr;
  gToJPEG = nullptr;
  gFreeDIB = nullptr;
  gFreeJPEG = nullptr;
  return result;
}

bool HasJPEGLib() {
  // Stricter than the functions below: reading needs only the first and third pointers, writing
  // only the second.
  return gLib != nullptr && gToDIB != nullptr && gToJPEG != nullptr && gFreeDIB != nullptr && gFreeJPEG != nullptr;
}

int16_t ReadJPEGFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  // The free function is required too, because the bitmap is the library's memory and goes back
  // through it on every path after the conversion.
  if (gToDIB == nullptr || gFreeDIB == nullptr) return kCannot;
  char path[emu::kMaxPathText];
  if (!RefNumPath(refNum, path)) return kCannot;
  // Zeroed, so that after a failed conversion the free function is not given random pointers.
  w32::JPEGDIBBuf buf{};
  if (gToDIB(path, &buf) == 0 || buf.dib == nullptr) {
    gFreeDIB(&buf);
    return kCannot;
  }
  // The bitmap's length is what its header says it holds; it must lie within what the library made.
  int32_t pixelOffset = 0, storedSize = 0;
  // Both sums are made in 64 bits, so large header values cannot wrap past the limits; the second
  // keeps the handle's size within an int32.
  if (!emu::GetDIBInfo(buf.dib, nullptr, nullptr, nullptr, &pixelOffset, &storedSize, nullptr) ||
      int64_t{pixelOffset} + storedSize > buf.size ||
      int64_t{pixelOffset} + storedSize + emu::kPictHeaderSize > INT32_MAX) {
    gFreeDIB(&buf);
    return kCannot;
  }
  const int32_t length = pixelOffset + storedSize;
  tb::Handle h = tb::NewHandle(emu::kPictHeaderSize + length);
  if (h == nullptr) {
    // The error is fetched before the buffer is freed, so that no later call can replace it.
    // memFullErr stands in when none is set, as returning 0 would mean success with a null
    // picture.
    const tb::OSErr err = tb::MemError();
    gFreeDIB(&buf);
    return err != tb::noErr ? err : tb::memFullErr;
  }
  std::memcpy(*h + emu::kPictHeaderSize, buf.dib, static_cast<size_t>(length));
  gFreeDIB(&buf);
  if (!emu::SetDIBPictureHeader(h, emu::kDIBPictValue)) {
    tb::DisposeHandle(h);
    return kCannot;
  }
  *picture = h;
  return 0;
}

int16_t WriteJPEGFile(int16_t refNum, tb::GWorldPtr world, tb::Handle picture, int32_t depth) {
  if (gToJPEG == nullptr) return kCannot;
  // Only 24 and 40 reach the library as they are; any other depth is passed as 0.
  if (depth != 24 && depth != 40) depth = 0;
  // Exactly one source must be given: the two tests are equal when both are null or both are set.
  if ((world == nullptr) == (picture == nullptr)) return kCannot;
  // The source bitmap: a bitmap picture as it is (locked while the library reads it), any other
  // picture or the world converted into a block of its own.
  tb::Handle locked = nullptr, made = nullptr;
  if (picture != nullptr) {
    if (*picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kCannot;
    const tb::Picture& head = **reinterpret_cast<tb::PicHandle>(picture);
    if (head.kind == tb::kDIBPictKind) {
      if (!emu::IsDIBPictValid(picture)) return kCannot;
      locked = picture;
    } else {
      // Copied out of the picture, as head points into a block that may move during the
      // conversion.
      const tb::Rect frame = head.picFrame;
      const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
      // The side limit also makes the casts to int16 lossless.
      if (w <= 0 || h <= 0 || w > emu::kMaxDIBSide || h > emu::kMaxDIBSide ||
          emu::PictToDIBPict(picture, &frame, &made, static_cast<int16_t>(w), static_cast<int16_t>(h)) != tb::noErr) {
        return kCannot;
      }
    }
  } else {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    if (pm == nullptr || *pm == nullptr) return kCannot;
    const tb::Rect bounds = (**pm).bounds;
    // The pixels have to stay in place while they are converted.
    tb::LockPixels(pm);
    made = emu::PixMapToDIBPict(pm, &bounds, emu::kDIBPictValue, 0);
    tb::UnlockPixels(pm);
  }
  // locked belongs to the caller and is never disposed of, while made is ours and is released on
  // each path below.
  tb::Handle source = locked != nullptr ? locked : made;
  if (source == nullptr || !emu::IsDIBPictValid(source)) {
    if (made != nullptr) tb::DisposeHandle(made);
    return kCannot;
  }
  char path[emu::kMaxPathText];
  bool done = RefNumPath(refNum, path);
  if (done) {
    // The library gets a bare pointer into the block, so the block must not move during the call.
    // Restoring the saved state, instead of just unlocking, keeps a picture locked that the caller
    // had locked.
    const int8_t state = tb::HGetState(source);
    tb::HLock(source);
    done = gToJPEG(*source + emu::kPictHeaderSize, path, depth, kQuality) != 0;
    tb::HSetState(source, state);
  }
  if (made != nullptr) tb::DisposeHandle(made);
  return done ? 0 : kCannot;
}
