/*
 * Converts between the clipboard's picture and plan data and a clip file: a signature and entry
 * count, a table of fixed-size entries, then the data each entry locates by offset and length.
 * Writing gathers and converts everything in memory before the file is opened, then writes header,
 * entries and data in one forward pass. Reading loads the entry table first, then fetches blocks
 * by position into a ClipRead, whose destructor releases them on every way out. One of three
 * stored picture forms is then turned into a single picture layout, a 24-byte header with drawing
 * data behind it. The full reading replaces the clipboard only after all blocks are loaded and
 * checked; the picture-only reading leaves the clipboard alone and hands a picture handle to its
 * caller.
 */
#include "planfile/clip_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/file_layer.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace {

constexpr int16_t kNoType = -102;
constexpr int16_t kParamErr = -50;
constexpr int16_t kNoMemory = -41;
// Answered for metafile data that do not convert, and also when the handle for a rebuilt or copied
// picture cannot be made.
constexpr int16_t kNoMetafile = -108;
constexpr int32_t kWriteBuffer = 4096;
constexpr int32_t kPictHeader = 24;
constexpr int32_t kMetaHeader = 8;
constexpr int16_t kMetaMapMode = 7;
constexpr int32_t kFirstFormSize = 16;
constexpr int32_t kSecondFormSize = 18;
constexpr int32_t kRegisteredFormat = 17;  // Windows ids from here on are compared by name too

// The numbers are copied bytewise because entry fields lie at odd alignments: the length starts at
// byte 2 and the offset at byte 6. They are taken in the machine's own byte order.
int16_t Get16(const char* p, int32_t off) {
  int16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}

int32_t Get32(const char* p, int32_t off) {
  int32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}

void Put16(char* p, int32_t off, int16_t v) { std::memcpy(p + off, &v, 2); }
void Put32(char* p, int32_t off, int32_t v) { std::memcpy(p + off, &v, 4); }

int16_t ToShort(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// Whether a handle holds a picture header whose drawing-data offset lies inside it.
bool PictSound(tb::Handle pict) {
  if (pict == nullptr || *pict == nullptr) return false;
  const int32_t size = tb::GetHandleSize(pict);
  if (size < kPictHeader) return false;
  const int32_t offset = Get32(*pict, 20);
  // An offset equal to the size passes: such a picture has a header and no drawing data.
  return offset >= kPictHeader && offset <= size;
}

// Every handle and block a reading holds, released when the reading ends.
struct ClipRead {
  tb::Ptr entries = nullptr;
  tb::Handle meta = nullptr;
  tb::Handle first = nullptr;
  tb::Handle second = nullptr;
  tb::Handle withComments = nullptr;
  tb::Handle plan = nullptr;
  tb::Handle attrs[kClipAttrFormatCount] = {};
  int16_t kind = 0;

  ~ClipRead() {
    if (entries != nullptr) tb::DisposePtr(entries);
    for (tb::Handle h : {meta, first, second, withComments, plan}) {
      if (h != nullptr) tb::DisposeHandle(h);
    }
    for (tb::Handle h : attrs) {
      if (h != nullptr) tb::DisposeHandle(h);
    }
  }
};

// Steps 1 to 4 of the reader (and step 5 with withRest): the header, the entries, the metafile
// data, the picture entry and, withRest, the plan data and the attribute blocks.
int16_t ReadClipEntriesOf(int16_t ref, bool withRest, ClipRead* r) {
  int32_t fileSize = 0;
  int16_t err = GetFileRefEOF(ref, &fileSize);
  uint16_t count = 0;
  if (err == 0) err = SetFileRefPos(ref, 0);
  if (err == 0) err = ReadClipHeader(ref, fileSize, &count);
  if (err == 0) err = ReadClipEntries(ref, count, &r->entries);
  if (err != 0) return err;
  const char* e = r->entries;
  err = ReadClipEntry(ref, e, ClipFormat(kClipMetafile), false, fileSize, &r->meta);
  if (err != 0) return err;
  const char* second = e + kClipEntrySize;
  // A file of just two entries holds the oldest picture form, recognised by its name whatever its
  // id. With more entries, the id and name of the second one tell the picture with comments from
  // the second private form.
  if (count == 2) {
    err = ReadClipEntry(ref, second, ClipFormat(kClipPrivate1), true, fileSize, &r->first);
    r->kind = 1;
  } else if (CheckClipEntry(second, ClipFormat(kClipPictComment), false)) {
    err = ReadClipEntry(ref, second, ClipFormat(kClipPictComment), false, fileSize, &r->withComments);
    r->kind = 3;
  } else {
    err = ReadClipEntry(ref, second, ClipFormat(kClipPrivate2), false, fileSize, &r->second);
    r->kind = 2;
  }
  if (err != 0 || !withRest || count < 3) return err;
  err = ReadClipEntry(ref, e + 2 * kClipEntrySize, ClipFormat(kClipPlanData), false, fileSize, &r->plan);
  for (uint16_t i = 3; i < count && err == 0; ++i) {
    const char* a = e + i * kClipEntrySize;
    // Read as unsigned, since ids from 0xC001 up would be negative in an int16 and the slot would
    // come out wrong. Id 0xC003, for example, gives slot 2.
    const int32_t id = static_cast<uint16_t>(Get16(a, 0));
    const int32_t slot = id - 0xC001;
    if (slot < 0 || slot >= kClipAttrFormatCount) return kNoType;
    // A second block of the same kind takes the place of the first.
    if (r->attrs[slot] != nullptr) {
      tb::DisposeHandle(r->attrs[slot]);
      r->attrs[slot] = nullptr;
    }
    err = ReadClipEntry(ref, a, ClipAttrFormat(slot), false, fileSize, &r->attrs[slot]);
  }
  return err;
}

// Windows metafile data behind an 8-byte header as an enhanced metafile, with the header's mapping
// mode and size; 0 when they are not sound.
w32::HENHMETAFILE WinMetaOf(tb::Handle meta) {
  const int32_t size = tb::GetHandleSize(meta);
  if (size <= kMetaHeader) return 0;
  // The header's first three numbers are mapping mode, width and height; the handle field stays 0
  // because the bits are passed separately.
  const w32::METAFILEPICT mfp{Get16(*meta, 0), Get16(*meta, 2), Get16(*meta, 4), 0};
  return w32::SetWinMetaFileBits(static_cast<w32::UINT>(size - kMetaHeader),
                                 reinterpret_cast<const w32::BYTE*>(*meta + kMetaHeader), nullptr, &mfp);
}

w32::HENHMETAFILE EnhMetaOf(tb::Handle meta) {
  const int32_t size = tb::GetHandleSize(meta);
  if (size <= kMetaHeader) return 0;
  return w32::SetEnhMetaFileBits(static_cast<w32::UINT>(size - kMetaHeader),
                                 reinterpret_cast<const w32::BYTE*>(*meta + kMetaHeader));
}

// The handle is locked while PutScrap works from the raw pointer to its data. The handle remains
// the caller's to dispose.
int16_t PutHandle(tb::Handle h, tb::ResType type) {
  tb::HLock(h);
  const int16_t err = tb::PutScrap(tb::GetHandleSize(h), type, *h);
  tb::HUnlock(h);
  return err;
}

}  // namespace

// On success the caller owns the new block. It is an 8-byte header followed by the drawing data
// alone: a 124-byte picture whose data start at 24 gives 124 - 24 + 8 = 108 bytes.
int16_t PictToMetaBits(tb::Handle pict, tb::Ptr* data, int32_t* length) {
  if (pict == nullptr || data == nullptr || length == nullptr) return kParamErr;
  *data = nullptr;
  *length = 0;
  if (!PictSound(pict)) return kNoType;
  const int16_t kind = Get16(*pict, 18);
  if (kind != 1 && kind != 2) return kNoType;
  const int32_t size = tb::GetHandleSize(pict);
  const int32_t offset = Get32(*pict, 20);
  const int32_t total = size - offset + kMetaHeader;
  tb::Ptr out = tb::NewPtr(total);
  if (out == nullptr) return kNoMemory;
  std::memcpy(out + kMetaHeader, *pict + offset, static_cast<size_t>(size - offset));
  const int16_t top = Get16(*pict, 4), left = Get16(*pict, 6), bottom = Get16(*pict, 8), right = Get16(*pict, 10);
  // The suggested size in hundredths of a millimetre at the screen's resolution; the negative pixel
  // size (an aspect ratio alone) when that does not fit 16 bits.
  w32::HDC dc = w32::GetScreenDC();
  const int64_t horzRes = w32::GetDeviceCaps(dc, w32::HORZRES), vertRes = w32::GetDeviceCaps(dc, w32::VERTRES);
  int64_t w = -1, h = -1;
  if (horzRes > 0 && vertRes > 0) {
    // The product is formed in 64 bits before dividing, so it neither overflows nor loses the
    // fraction early. A frame 800 pixels wide on a screen of 1600 pixels and 320 mm gives 800 *
    // 320 * 100 / 1600 = 16000, which is 160 mm.
    w = (int64_t{right} - left) * w32::GetDeviceCaps(dc, w32::HORZSIZE) * 100 / horzRes;
    h = (int64_t{bottom} - top) * w32::GetDeviceCaps(dc, w32::VERTSIZE) * 100 / vertRes;
  }
  // Both sizes switch together, even if just one is too large, because a ratio needs width and
  // height in the same unit. The 800-pixel width would then be stored as -800.
  if (horzRes <= 0 || vertRes <= 0 || w > 32767 || h > 32767) {
    w = int64_t{left} - right;
    h = int64_t{top} - bottom;
  }
  Put16(out, 0, kMetaMapMode);
  Put16(out, 2, static_cast<int16_t>(std::clamp<int64_t>(w, -32768, 32767)));
  Put16(out, 4, static_cast<int16_t>(std::clamp<int64_t>(h, -32768, 32767)));
  Put16(out, 6, 0);
  *data = out;
  *length = total;
  return 0;
}

// The picture with comments wins over the second private form, and that over the first. The result
// is always a new handle of the caller's, so the inputs can be released independently.
int16_t MakeClipPicture(tb::Handle first, tb::Handle second, tb::Handle withComments, tb::Handle* pict) {
  *pict = nullptr;
  if (withComments != nullptr) {
    if (!PictSound(withComments)) return kNoType;
    // HandToHand replaces the handle it is given with that of the duplicate, hence the local
    // variable: the caller's handle must stay as it is.
    tb::Handle copy = withComments;
    if (tb::HandToHand(&copy) != 0 || copy == nullptr) return kNoMetafile;
    *pict = copy;
    return 0;
  }
  // The private forms: {int16, frame, reserved, int16, kind, drawing data} from 16 (first form) or
  // 18 (second form, two more reserved bytes).
  tb::Handle form = nullptr;
  int32_t dataAt = 0;
  // A second form too short for its header is passed over, and the first form gets its chance. A
  // form of exactly header size is accepted and yields a picture without drawing data.
  if (second != nullptr && tb::GetHandleSize(second) >= kSecondFormSize) {
    form = second;
    dataAt = kSecondFormSize;
  } else if (first != nullptr && tb::GetHandleSize(first) >= kFirstFormSize) {
    form = first;
    dataAt = kFirstFormSize;
  }
  if (form == nullptr) return kNoType;
  const int32_t dataLen = tb::GetHandleSize(form) - dataAt;
  tb::Handle out = tb::NewHandleClear(kPictHeader + dataLen);
  if (out == nullptr) return kNoMetafile;
  // Taken after the allocation, because allocating may move an unlocked block and leave an earlier
  // pointer stale.
  const char* f = *form;
  Put16(*out, 0, Get16(f, 0));
  std::memcpy(*out + 4, f + 2, 8);
  // The last two numbers before the data are addressed backwards from dataAt, which serves both
  // forms: bytes 12 and 14 in the first, 14 and 16 in the second.
  Put16(*out, 16, Get16(f, dataAt - 4));
  Put16(*out, 18, Get16(f, dataAt - 2));
  Put32(*out, 20, kPictHeader);
  std::memcpy(*out + kPictHeader, f + dataAt, static_cast<size_t>(dataLen));
  *pict = out;
  return 0;
}

int16_t WriteClipHeader(int16_t ref, uint16_t count) {
  char h[4];
  const uint16_t sig = kClipFileSignature;
  std::memcpy(h, &sig, 2);
  std::memcpy(h + 2, &count, 2);
  return WriteFileRef(ref, 4, h);
}

int16_t WriteClipEntry(int16_t ref, const ClipFormatRec& format, uint32_t length, uint32_t offset) {
  // Cleared first so that a short name is padded with zeros, which CheckClipEntry compares too. A
  // name that fills the field is stored without a terminator.
  char e[kClipEntrySize] = {};
  const uint16_t id = static_cast<uint16_t>(format.fileId);
  std::memcpy(e, &id, 2);
  std::memcpy(e + 2, &length, 4);
  std::memcpy(e + 6, &offset, 4);
  std::memcpy(e + 10, format.name, std::min(std::strlen(format.name), static_cast<size_t>(kClipEntryNameSize)));
  return WriteFileRef(ref, kClipEntrySize, e);
}

// Needs both a picture and plan data on the clipboard; if either is absent, GetScrap's negative
// result is returned and the file is never opened. After that each step runs only while err is 0.
int16_t WriteClipFile(int16_t ref) {
  tb::Handle pict = tb::NewHandle(1024);
  if (pict == nullptr) return kNoMemory;
  int32_t got = tb::GetScrap(pict, tb::FourCC("PICT"), nullptr);
  if (got < 0) {
    tb::DisposeHandle(pict);
    return static_cast<int16_t>(got);
  }
  tb::Ptr meta = nullptr;
  int32_t metaLen = 0;
  int16_t err = PictToMetaBits(pict, &meta, &metaLen);
  tb::Handle plan = nullptr;
  if (err == 0) {
    plan = tb::NewHandle(1024);
    if (plan == nullptr) err = kNoMemory;
  }
  if (err == 0) {
    got = tb::GetScrap(plan, tb::FourCC("PLAN"), nullptr);
    if (got < 0) err = static_cast<int16_t>(got);
  }
  bool opened = false;
  if (err == 0) {
    err = OpenFileRef(ref, tb::fsWrPerm);
    opened = err == 0;
  }
  if (err == 0) err = SetFileRefBuffer(ref, kWriteBuffer);
  const uint32_t pictLen = static_cast<uint32_t>(tb::GetHandleSize(pict));
  const uint32_t planLen = plan != nullptr ? static_cast<uint32_t>(tb::GetHandleSize(plan)) : 0;
  if (err == 0) err = WriteClipHeader(ref, 3);
  // The entries carry offsets worked out before any data are written. With 108 bytes of metafile
  // and 124 of picture, the picture lies at kClipFirstData + 108 and the plan data at
  // kClipFirstData + 232. The data must follow in this same order without gaps, and kClipFirstData
  // must be the position right behind three entries.
  uint32_t at = kClipFirstData;
  if (err == 0) err = WriteClipEntry(ref, ClipFormat(kClipMetafile), static_cast<uint32_t>(metaLen), at);
  at += static_cast<uint32_t>(metaLen);
  if (err == 0) err = WriteClipEntry(ref, ClipFormat(kClipPictComment), pictLen, at);
  at += pictLen;
  if (err == 0) err = WriteClipEntry(ref, ClipFormat(kClipPlanData), planLen, at);
  if (err == 0) err = WriteFileRef(ref, metaLen, meta);
  if (err == 0) {
    tb::HLock(pict);
    err = WriteFileRef(ref, static_cast<int32_t>(pictLen), *pict);
    tb::HUnlock(pict);
  }
  if (err == 0) {
    tb::HLock(plan);
    err = WriteFileRef(ref, static_cast<int32_t>(planLen), *plan);
    tb::HUnlock(plan);
  }
  if (opened) {
    // A failed close counts as a failed write, but does not hide an earlier error.
    const int16_t closeErr = CloseFileRef(ref);
    if (err == 0) err = closeErr;
  }
  if (meta != nullptr) tb::DisposePtr(meta);
  if (plan != nullptr) tb::DisposeHandle(plan);
  tb::DisposeHandle(pict);
  return err;
}

int16_t ReadClipHeader(int16_t ref, int32_t fileSize, uint16_t* count) {
  *count = 0;
  if (fileSize < 4) return kNoType;
  char h[4];
  const int16_t err = ReadFileRef(ref, 4, h);
  if (err != 0) return err;
  uint16_t sig = 0, n = 0;
  std::memcpy(&sig, h, 2);
  std::memcpy(&n, h + 2, 2);
  // At least two entries are required because the reader looks at the second one without checking
  // the count again.
  if (sig != kClipFileSignature || n < 2) return kNoType;
  // The entries themselves must lie inside the file.
  if (4 + int64_t{n} * kClipEntrySize > fileSize) return kNoType;
  *count = n;
  return 0;
}

// Reads from the current position, so it must directly follow ReadClipHeader. After a failed read
// the pointer is null again, which keeps ClipRead from disposing the block twice.
int16_t ReadClipEntries(int16_t ref, uint16_t count, tb::Ptr* entries) {
  *entries = tb::NewPtr(int32_t{count} * kClipEntrySize);
  if (*entries == nullptr) return kNoMemory;
  const int16_t err = ReadFileRef(ref, int32_t{count} * kClipEntrySize, *entries);
  if (err != 0) {
    tb::DisposePtr(*entries);
    *entries = nullptr;
  }
  return err;
}

// Formats with a Windows id below 17 are matched by file id alone. For the others the whole name
// field must agree, padding included; anyId drops the id test but not the name test.
bool CheckClipEntry(const char* entry, const ClipFormatRec& expected, bool anyId) {
  const int32_t id = static_cast<uint16_t>(Get16(entry, 0));
  if (!anyId && id != (expected.fileId & 0xFFFF)) return false;
  if (expected.winId < kRegisteredFormat) return true;
  char want[kClipEntryNameSize] = {};
  std::memcpy(want, expected.name, std::min(std::strlen(expected.name), static_cast<size_t>(kClipEntryNameSize)));
  return std::memcmp(entry + 10, want, kClipEntryNameSize) == 0;
}

int16_t ReadClipEntry(int16_t ref, const char* entry, const ClipFormatRec& expected, bool anyId, int32_t fileSize,
                      tb::Handle* data) {
  *data = nullptr;
  if (!CheckClipEntry(entry, expected, anyId)) return kNoType;
  const uint32_t length = static_cast<uint32_t>(Get32(entry, 2));
  const uint32_t offset = static_cast<uint32_t>(Get32(entry, 6));
  // No data is a success with a null handle, so callers must test the handle as well as the error.
  if (length == 0 || offset == 0) return 0;
  // The sum is formed in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
  // and seem to lie inside the file. Passing this test also means that the offset fits the signed
  // position used below.
  if (length > kMaxClipEntry || uint64_t{offset} + length > static_cast<uint64_t>(std::max(fileSize, 0))) {
    return kNoType;
  }
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(length));
  if (h == nullptr) return kNoMemory;
  int16_t err = SetFileRefPos(ref, static_cast<int32_t>(offset));
  if (err == 0) {
    tb::HLock(h);
    err = ReadFileRef(ref, static_cast<int32_t>(length), *h);
    tb::HUnlock(h);
  }
  if (err != 0) {
    tb::DisposeHandle(h);
    return err;
  }
  *data = h;
  return 0;
}

// The clipboard keeps its contents if opening, reading, building the picture or converting the
// metafile fails. Once it has been emptied, a failing PutHandle ends the transfer and what was put
// before it stays.
int16_t ReadClipFile(int16_t ref) {
  ClipRead r;
  int16_t err = OpenFileRef(ref, tb::fsRdPerm);
  if (err != 0) return err;
  err = ReadClipEntriesOf(ref, true, &r);
  CloseFileRef(ref);
  if (err != 0) return err;
  tb::Handle pict = nullptr;
  err = MakeClipPicture(r.first, r.second, r.withComments, &pict);
  if (err != 0) return err;
  if (r.meta != nullptr) {
    // The metafile entry must hold a sound metafile: enhanced metafile data beside the picture with
    // comments, a Windows metafile in the older forms.
    const w32::HENHMETAFILE mf = r.withComments != nullptr ? EnhMetaOf(r.meta) : WinMetaOf(r.meta);
    if (mf == 0) {
      tb::DisposeHandle(pict);
      return kNoMetafile;
    }
    // The metafile is released below, so the clipboard's picture names none.
    w32::DeleteEnhMetaFile(mf);
  }
  Put32(*pict, 12, 0);
  tb::ZeroScrap();
  err = PutHandle(pict, tb::FourCC("PICT"));
  if (err == 0 && r.plan != nullptr) err = PutHandle(r.plan, tb::FourCC("PLAN"));
  for (int i = 0; i < kClipAttrFormatCount && err == 0; ++i) {
    if (r.attrs[i] != nullptr) err = PutHandle(r.attrs[i], ClipAttrFormat(i).scrapType);
  }
  tb::DisposeHandle(pict);
  return err;
}

// Kind is 0 on failure, else 1 for the first private form, 2 for the second and 3 for the picture
// with comments. The plan data and attribute blocks are not loaded.
tb::Handle ReadClipFilePicture(int16_t ref, int16_t* kind) {
  if (kind != nullptr) *kind = 0;
  ClipRead r;
  if (OpenFileRef(ref, tb::fsRdPerm) != 0) return nullptr;
  const int16_t err = ReadClipEntriesOf(ref, false, &r);
  CloseFileRef(ref);
  tb::Handle pict = nullptr;
  if (err != 0 || MakeClipPicture(r.first, r.second, r.withComments, &pict) != 0) return nullptr;
  if (r.meta != nullptr && r.withComments == nullptr) {
    // The picture is rebuilt around the Windows metafile: its enhanced form appended as the drawing
    // data, the frame from the metafile's frame at the screen's resolution.
    const w32::HENHMETAFILE mf = WinMetaOf(r.meta);
    w32::HDC dc = w32::GetScreenDC();
    const double horzSize = w32::GetDeviceCaps(dc, w32::HORZSIZE), vertSize = w32::GetDeviceCaps(dc, w32::VERTSIZE);
    // Called without a buffer, this answers the size needed, or 0 on failure.
    const w32::UINT bits = mf != 0 ? w32::GetEnhMetaFileBits(mf, 0, nullptr) : 0;
    // The enhanced metafile goes behind the existing data, and the offset at byte 20 is later set
    // to this old size. A 124-byte picture thus has its drawing data at 124, and the former data
    // from 24 on are no longer referred to.
    const int32_t at = tb::GetHandleSize(pict);
    bool ok = mf != 0 && bits > 0 && horzSize > 0 && vertSize > 0 && int64_t{at} + bits <= kMaxClipEntry;
    if (ok) {
      tb::SetHandleSize(pict, at + static_cast<int32_t>(bits));
      ok = tb::MemError() == 0 && tb::GetHandleSize(pict) == at + static_cast<int32_t>(bits);
    }
    w32::ENHMETAHEADER h{};
    if (ok) {
      // The destination is computed from the handle after resizing, since growing it may have
      // moved the block.
      ok = w32::GetEnhMetaFileBits(mf, bits, reinterpret_cast<w32::BYTE*>(*pict + at)) == bits &&
           w32::GetEnhMetaFileHeader(mf, sizeof h, &h) == sizeof h;
    }
    if (mf != 0) w32::DeleteEnhMetaFile(mf);
    if (!ok) {
      tb::DisposeHandle(pict);
      return nullptr;
    }
    // Pixels per hundredth of a millimetre, the unit of rclFrame. With 1600 pixels over 320 mm
    // this is 0.05, so a right edge of 16000 becomes pixel 800.
    const double sx = w32::GetDeviceCaps(dc, w32::HORZRES) / horzSize * 0.01;
    const double sy = w32::GetDeviceCaps(dc, w32::VERTRES) / vertSize * 0.01;
    Put32(*pict, 0, 0);
    Put16(*pict, 4, ToShort(h.rclFrame.top * sy));
    Put16(*pict, 6, ToShort(h.rclFrame.left * sx));
    Put16(*pict, 8, ToShort(h.rclFrame.bottom * sy));
    Put16(*pict, 10, ToShort(h.rclFrame.right * sx));
    Put32(*pict, 12, 0);
    Put16(*pict, 16, 0);
    Put16(*pict, 18, 2);
    Put32(*pict, 20, at);
  }
  if (kind != nullptr) *kind = r.kind;
  return pict;
}
