#include "platform/win32/metafiles.h"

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

}  // namespace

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
