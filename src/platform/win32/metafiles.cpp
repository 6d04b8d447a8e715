#include "platform/win32/metafiles.h"

#include "platform/win32/gdi_dc.h"

#include <cstring>
#include <map>
#include <vector>

namespace w32 {
namespace {

std::map<HENHMETAFILE, std::vector<BYTE>> gMetafiles;
HENHMETAFILE gNext = 1;

const std::vector<BYTE>* Find(HENHMETAFILE mf) {
  const auto it = gMetafiles.find(mf);
  return it != gMetafiles.end() ? &it->second : nullptr;
}

constexpr UINT kWinMetaHeaderSize = 18;
constexpr WORD kSetWindowExt = 0x020C;

uint16_t Word(const BYTE* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint32_t DWord(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutDWord(std::vector<BYTE>* out, DWORD v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  out->insert(out->end(), p, p + 4);
}

// Walks the records of a Windows metafile; false when the header or any record does not fit the
// bytes or no end record closes them. The window extent (width, height) when a record sets it.
bool CheckWinMetaFile(UINT size, const BYTE* data, LONG* extX, LONG* extY) {
  if (data == nullptr || size < kWinMetaHeaderSize) return false;
  const uint16_t type = Word(data), headerWords = Word(data + 2);
  if ((type != 1 && type != 2) || headerWords != kWinMetaHeaderSize / 2) return false;
  uint64_t at = kWinMetaHeaderSize;
  while (at + 6 <= size) {
    const uint64_t bytes = static_cast<uint64_t>(DWord(data + at)) * 2;
    const uint16_t function = Word(data + at + 4);
    if (bytes < 6 || at + bytes > size) return false;
    if (function == 0) return true;
    if (function == kSetWindowExt && bytes >= 10) {
      *extY = static_cast<int16_t>(Word(data + at + 6));
      *extX = static_cast<int16_t>(Word(data + at + 8));
    }
    at += bytes;
  }
  return false;
}

}  // namespace

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp) {
  LONG extX = 0, extY = 0;
  if (!CheckWinMetaFile(size, data, &extX, &extY)) return 0;
  HDC dc = ref != nullptr ? ref : GetScreenDC();
  const LONG horzRes = GetDeviceCaps(dc, HORZRES), vertRes = GetDeviceCaps(dc, VERTRES);
  const LONG horzSize = GetDeviceCaps(dc, HORZSIZE), vertSize = GetDeviceCaps(dc, VERTSIZE);
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = sizeof h;
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nRecords = 2;
  h.nHandles = 1;
  h.szlDevice = SIZEL{horzRes, vertRes};
  h.szlMillimeters = SIZEL{horzSize, vertSize};
  if (mfp != nullptr && (mfp->mm == MM_ISOTROPIC || mfp->mm == MM_ANISOTROPIC) && mfp->xExt > 0 && mfp->yExt > 0) {
    h.rclFrame = RECTL{0, 0, mfp->xExt, mfp->yExt};
  } else if (horzRes > 0 && vertRes > 0) {
    const int64_t w = extX < 0 ? -static_cast<int64_t>(extX) : extX;
    const int64_t hgt = extY < 0 ? -static_cast<int64_t>(extY) : extY;
    h.rclFrame = RECTL{0, 0, static_cast<LONG>(w * horzSize * 100 / horzRes),
                       static_cast<LONG>(hgt * vertSize * 100 / vertRes)};
  }
  if (horzSize > 0 && vertSize > 0) {
    h.rclBounds = RECTL{0, 0, static_cast<LONG>(static_cast<int64_t>(h.rclFrame.right) * horzRes / (horzSize * 100)),
                        static_cast<LONG>(static_cast<int64_t>(h.rclFrame.bottom) * vertRes / (vertSize * 100))};
  }
  constexpr DWORD kEofSize = 20;
  h.nBytes = sizeof h + kEofSize;
  std::vector<BYTE> bits(reinterpret_cast<const BYTE*>(&h), reinterpret_cast<const BYTE*>(&h) + sizeof h);
  for (DWORD v : {EMR_EOF, kEofSize, DWORD{0}, DWORD{16}, kEofSize}) PutDWord(&bits, v);
  return SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (data == nullptr || size < sizeof(ENHMETAHEADER)) return 0;
  ENHMETAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE || h.nSize < sizeof h || h.nSize > size ||
      h.nBytes < h.nSize || h.nBytes > size) {
    return 0;
  }
  const HENHMETAFILE mf = gNext++;
  if (gNext == 0) gNext = 1;
  gMetafiles[mf] = std::vector<BYTE>(data, data + h.nBytes);
  return mf;
}

UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data) {
  const std::vector<BYTE>* bits = Find(mf);
  if (bits == nullptr) return 0;
  if (data == nullptr) return static_cast<UINT>(bits->size());
  if (size < bits->size()) return 0;
  std::memcpy(data, bits->data(), bits->size());
  return static_cast<UINT>(bits->size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* header) {
  const std::vector<BYTE>* bits = Find(mf);
  if (bits == nullptr) return 0;
  if (header == nullptr) return sizeof(ENHMETAHEADER);
  if (size < sizeof(ENHMETAHEADER)) return 0;
  std::memcpy(header, bits->data(), sizeof(ENHMETAHEADER));
  return sizeof(ENHMETAHEADER);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE mf) { return gMetafiles.erase(mf) != 0 ? 1 : 0; }

int CountEnhMetaFiles() { return static_cast<int>(gMetafiles.size()); }

}  // namespace w32
