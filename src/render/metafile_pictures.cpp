/*
 * Reads and writes two metafile file forms, both held in memory alike: a picture header followed
 * by the bytes of an enhanced metafile. The readers check sizes first, let the platform build a
 * metafile from the bytes and copy it into a new handle through NewMetaPicture. The writers get a
 * metafile picture from MetaPictureOf, which records one when the given picture holds none, and
 * dispose of it only if it was made for them. The placeable form also has its box converted
 * between file units and pixels, using ScreenResolution. Reading starts at the beginning of the
 * file, writing at its current position.
 */
#include "render/metafile_pictures.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/meta_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace {

constexpr int16_t kMetaCannot = -1111;
constexpr int16_t kMetaNoPicture = -102;
constexpr int16_t kMetaNotOpened = -208;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int32_t kPlaceableSize = 22;
constexpr int32_t kWinHeaderSize = 18;
constexpr int32_t kMetaOffset = 24;
constexpr int32_t kMaxMetaFileBytes = 256 << 20;
constexpr int32_t kWrittenUnitsPerInch = 1000;

// Values in the placeable header are little-endian and put together byte by byte, so alignment and
// the machine's own byte order do not matter: the bytes D7 CD read as 0xCDD7.
uint32_t MetaGet16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t MetaGet32(const uint8_t* p) { return MetaGet16(p) | MetaGet16(p + 2) << 16; }
void MetaPut16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The file call sets count to what it really read, so a short read without an error is still
// reported, as eofErr. A length of zero or less succeeds without touching dst.
int16_t MetaRead(int16_t refNum, int64_t n, void* dst) {
  if (n <= 0) return 0;
  int32_t count = static_cast<int32_t>(n);
  const tb::OSErr err = tb::FSRead(refNum, &count, dst);
  if (err != tb::noErr) return err;
  return count == n ? 0 : static_cast<int16_t>(tb::eofErr);
}

int16_t MetaWrite(int16_t refNum, const void* data, int64_t n) {
  int32_t count = static_cast<int32_t>(n);
  const tb::OSErr err = tb::FSWrite(refNum, &count, data);
  if (err != tb::noErr) return err;
  return count == n ? 0 : static_cast<int16_t>(tb::ioErr);
}

// The screen's pixels an inch and millimetres across and down.
struct ScreenRes {
  double dpiX = 96, dpiY = 96, horzRes = 0, vertRes = 0, horzSize = 0, vertSize = 0;
  bool sized = false;
};
// Starts from 96 pixels an inch and replaces the pair only when both values are positive, so
// callers can divide by them. The other four figures count only when all are positive, which sized
// records; ReadWMFFile divides by horzRes and vertRes.
ScreenRes ScreenResolution() {
  ScreenRes s;
  w32::HDC dc = w32::GetScreenDC();
  if (dc == nullptr) return s;
  const int dx = w32::GetDeviceCaps(dc, w32::LOGPIXELSX), dy = w32::GetDeviceCaps(dc, w32::LOGPIXELSY);
  if (dx > 0 && dy > 0) {
    s.dpiX = dx;
    s.dpiY = dy;
  }
  s.horzRes = w32::GetDeviceCaps(dc, w32::HORZRES);
  s.vertRes = w32::GetDeviceCaps(dc, w32::VERTRES);
  s.horzSize = w32::GetDeviceCaps(dc, w32::HORZSIZE);
  s.vertSize = w32::GetDeviceCaps(dc, w32::VERTSIZE);
  s.sized = s.horzRes > 0 && s.vertRes > 0 && s.horzSize > 0 && s.vertSize > 0;
  return s;
}

// A new metafile picture of the enhanced metafile mf: the header, then its bytes. Nil without memory.
tb::Handle NewMetaPicture(w32::HENHMETAFILE mf) {
  // The first call only asks for the size; the second fills in the bytes behind the header. The
  // metafile stays the caller's to delete, whether or not a handle comes back.
  const w32::UINT size = w32::GetEnhMetaFileBits(mf, 0, nullptr);
  if (size == 0) return nullptr;
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(kMetaOffset + int64_t{size}));
  if (h == nullptr) return nullptr;
  w32::GetEnhMetaFileBits(mf, size, reinterpret_cast<w32::BYTE*>(*h + kMetaOffset));
  tb::Picture head{};
  head.kind = tb::kMetaPictKind;
  head.dataOffset = kMetaOffset;
  std::memcpy(*h, &head, sizeof head);
  return h;
}

// The picture as a metafile picture: itself when it holds one, else a new one recorded by drawing
// it (*made then true; the caller disposes of it). Nil when neither can be had.
tb::Handle MetaPictureOf(tb::Handle picture, bool* made) {
  *made = false;
  if (picture == nullptr || *picture == nullptr || tb::GetHandleSize(picture) < kMetaOffset) return nullptr;
  tb::Picture head;
  std::memcpy(&head, *picture, sizeof head);
  if (head.kind == tb::kMetaPictKind) return picture;
  const tb::Rect frame = head.picFrame;
  if (frame.right <= frame.left || frame.bottom <= frame.top) return nullptr;
  // Recording needs a port but nothing has to be visible, so a world of one pixel is enough; the
  // frame given to OpenPicture sets the picture's size.
  const tb::Rect bounds{0, 0, 1, 1};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle recorded = tb::OpenPicture(&frame);
  if (recorded != nullptr) {
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(picture), &frame);
    tb::ClosePicture();
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  if (recorded == nullptr) return nullptr;
  *made = true;
  return reinterpret_cast<tb::Handle>(recorded);
}

}  // namespace

void GetScreenDpi(int32_t* horizontal, int32_t* vertical) {
  const ScreenRes s = ScreenResolution();
  if (horizontal != nullptr) *horizontal = static_cast<int32_t>(s.dpiX);
  if (vertical != nullptr) *vertical = static_cast<int32_t>(s.dpiY);
}

int16_t ReadWMFFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int32_t length = 0;
  int16_t err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length < kPlaceableSize + kWinHeaderSize || length > kMaxMetaFileBytes) return kMetaCannot;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  uint8_t head[kPlaceableSize];
  if ((err = MetaRead(refNum, sizeof head, head)) != 0) return err;
  uint32_t sum = 0;
  // The checksum is the exclusive or of the ten 16-bit words before it, bytes 0 to 19, and is kept
  // in the word at byte 20.
  for (int i = 0; i < 10; ++i) sum ^= MetaGet16(head + 2 * i);
  if (MetaGet32(head) != kPlaceableKey || sum != MetaGet16(head + 20)) return kMetaCannot;
  const double unitsPerInch = MetaGet16(head + 14);
  if (unitsPerInch == 0) return kMetaCannot;
  uint8_t winHead[kWinHeaderSize];
  if ((err = MetaRead(refNum, sizeof winHead, winHead)) != 0) return err;
  // The size field counts 16-bit words and includes the 18-byte header: 100 words are 200 bytes.
  // It is held against what the file has left after the placeable header before memory is taken
  // for it.
  const int64_t metaBytes = int64_t{MetaGet32(winHead + 6)} * 2;
  if (metaBytes < kWinHeaderSize || metaBytes > int64_t{length} - kPlaceableSize) return kMetaCannot;
  std::vector<uint8_t> meta;
  try {
    meta.resize(static_cast<size_t>(metaBytes));
  } catch (const std::bad_alloc&) {
    return tb::memFullErr;
  }
  // Go back to just behind the placeable header, since metaBytes covers the 18 bytes already read.
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, kPlaceableSize)) != tb::noErr) return err;
  if ((err = MetaRead(refNum, metaBytes, meta.data())) != 0) return err;

  const ScreenRes s = ScreenResolution();
  auto box = [&](int at) { return static_cast<int16_t>(MetaGet16(head + at)); };
  // The box is stored as left, top, right, bottom in signed file units, while Rect takes top
  // first. At 96 pixels an inch and 1000 units an inch, a right edge of 2000 becomes 192 pixels.
  const tb::Rect frame{emu::DoubleToShort(s.dpiY / unitsPerInch * box(8)), emu::DoubleToShort(s.dpiX / unitsPerInch * box(6)),
                       emu::DoubleToShort(s.dpiY / unitsPerInch * box(12)),
                       emu::DoubleToShort(s.dpiX / unitsPerInch * box(10))};
  w32::METAFILEPICT mfp{w32::MM_ANISOTROPIC, frame.right - frame.left, frame.bottom - frame.top, 0};
  if (s.sized) {
    // MM_ANISOTROPIC extents are in hundredths of a millimetre: on a screen 480 mm and 1920 pixels
    // across, a frame 192 pixels wide gives 0.25 * 192 * 100 = 4800.
    mfp.xExt = emu::DoubleToLong(s.horzSize / s.horzRes * (frame.right - frame.left) * 100);
    mfp.yExt = emu::DoubleToLong(s.vertSize / s.vertRes * (frame.bottom - frame.top) * 100);
  }
  const w32::HENHMETAFILE mf = w32::SetWinMetaFileBits(static_cast<w32::UINT>(meta.size()), meta.data(), nullptr, &mfp);
  if (mf == 0) return kMetaCannot;
  tb::Handle h = NewMetaPicture(mf);
  if (h == nullptr) {
    w32::DeleteEnhMetaFile(mf);
    return tb::memFullErr;
  }
  tb::Picture p;
  std::memcpy(&p, *h, sizeof p);
  p.picFrame = frame;
  std::memcpy(*h, &p, sizeof p);
  // The frame as the converted metafile gives it, at the screen's resolution.
  if (s.sized) emu::GetMetaFilePicFrame(h);
  w32::DeleteEnhMetaFile(mf);
  *picture = h;
  return 0;
}

int16_t WriteWMFFile(int16_t refNum, tb::Handle picture) {
  if (picture == nullptr || *picture == nullptr) return tb::paramErr;
  bool made = false;
  tb::Handle meta = MetaPictureOf(picture, &made);
  if (meta == nullptr) return kMetaNoPicture;
  // The handle is locked while pointers into it are in use, and the state found here is put back
  // at the end, as the picture may be the caller's own.
  const int8_t state = tb::HGetState(meta);
  tb::HLock(meta);
  tb::Picture head;
  std::memcpy(&head, *meta, sizeof head);
  const int64_t size = tb::GetHandleSize(meta);
  w32::HENHMETAFILE mf = static_cast<w32::HENHMETAFILE>(head.metaIndex);
  // A metafile handle already in the header is used as it is; otherwise one is built from the
  // bytes behind the header, provided dataOffset lies inside the handle.
  if (mf == 0 && head.dataOffset >= kMetaOffset && head.dataOffset < size) {
    mf = w32::SetEnhMetaFileBits(static_cast<w32::UINT>(size - head.dataOffset),
                                 reinterpret_cast<const w32::BYTE*>(*meta + head.dataOffset));
  }
  int16_t err = 0;
  if (mf == 0) {
    err = kMetaNoPicture;
  } else {
    const ScreenRes s = ScreenResolution();
    uint8_t out[kPlaceableSize] = {};
    MetaPut16(out, kPlaceableKey & 0xFFFF);
    MetaPut16(out + 2, kPlaceableKey >> 16);
    const tb::Rect f = head.picFrame;
    // Pixels become thousandths of an inch: 192 pixels at 96 an inch are stored as 2000. The word
    // at byte 4 stays 0 from the cleared buffer.
    MetaPut16(out + 6, static_cast<uint16_t>(emu::DoubleToShort(f.left / s.dpiX * kWrittenUnitsPerInch)));
    MetaPut16(out + 8, static_cast<uint16_t>(emu::DoubleToShort(f.top / s.dpiY * kWrittenUnitsPerInch)));
    MetaPut16(out + 10, static_cast<uint16_t>(emu::DoubleToShort(f.right / s.dpiX * kWrittenUnitsPerInch)));
    MetaPut16(out + 12, static_cast<uint16_t>(emu::DoubleToShort(f.bottom / s.dpiY * kWrittenUnitsPerInch)));
    MetaPut16(out + 14, kWrittenUnitsPerInch);
    uint32_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= MetaGet16(out + 2 * i);
    MetaPut16(out + 20, sum);
    // The conversion is finished before the first write, so a failed one leaves the file as it
    // was.
    const w32::UINT bytes = w32::GetWinMetaFileBits(mf, 0, nullptr, w32::MM_ANISOTROPIC, nullptr);
    std::vector<uint8_t> win;
    if (bytes == 0) {
      err = kMetaCannot;
    } else {
      win.resize(bytes);
      if (w32::GetWinMetaFileBits(mf, bytes, win.data(), w32::MM_ANISOTROPIC, nullptr) != bytes) err = kMetaCannot;
    }
    if (err == 0) err = MetaWrite(refNum, out, sizeof out);
    if (err == 0) err = MetaWrite(refNum, win.data(), static_cast<int64_t>(win.size()));
    w32::DeleteEnhMetaFile(mf);
    // The metafile just deleted may be the one the header named, so the field is cleared with it;
    // otherwise a later use would find a dead handle.
    head.metaIndex = 0;
    std::memcpy(*meta, &head, sizeof head);
  }
  tb::HSetState(meta, state);
  if (made) tb::DisposeHandle(meta);
  return err;
}

int16_t ReadEMFFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  int32_t length = 0;
  int16_t err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length <= 0 || length > kMaxMetaFileBytes) return kMetaNotOpened;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return tb::memFullErr;
  }
  if ((err = MetaRead(refNum, length, bytes.data())) != 0) return err;
  if (!w32::IsEnhMetaFileSound(static_cast<w32::UINT>(bytes.size()), bytes.data())) return kMetaNotOpened;
  const w32::HENHMETAFILE mf = w32::SetEnhMetaFileBits(static_cast<w32::UINT>(bytes.size()), bytes.data());
  if (mf == 0) return kMetaNotOpened;
  tb::Handle h = NewMetaPicture(mf);
  w32::DeleteEnhMetaFile(mf);
  if (h == nullptr) return tb::memFullErr;
  // The file carries no picture header, so the frame has to come from the metafile itself; without
  // one the new handle is given up.
  if (!emu::GetMetaFilePicFrame(h)) {
    tb::DisposeHandle(h);
    return kMetaCannot;
  }
  *picture = h;
  return 0;
}

int16_t WriteEMFFile(int16_t refNum, tb::Handle picture) {
  if (picture == nullptr || *picture == nullptr) return tb::paramErr;
  bool made = false;
  tb::Handle meta = MetaPictureOf(picture, &made);
  if (meta == nullptr) return kMetaNoPicture;
  const int8_t state = tb::HGetState(meta);
  tb::HLock(meta);
  tb::Picture head;
  std::memcpy(&head, *meta, sizeof head);
  const int64_t size = tb::GetHandleSize(meta);
  // Stands unless the stored offset lies inside the handle, in which case the write's own result
  // replaces it.
  int16_t err = kMetaNoPicture;
  if (head.dataOffset >= kMetaOffset && head.dataOffset < size) err = MetaWrite(refNum, *meta + head.dataOffset, size - head.dataOffset);
  tb::HSetState(meta, state);
  if (made) tb::DisposeHandle(meta);
  return err;
}
