/*
 * Reads a plan file's font table section into handles the caller owns, and looks up the script of
 * a plan font. The section is read whole into a temporary handle and its counts and
 * zero-terminated names are checked before anything is handed out, so a failure leaves the count 0
 * and the handles null. ReadPlanFontList is the same read without the character sets and face
 * names. GetPlanFontScript does not use these handles; it goes through the font map by RemapFont.
 */
#include "planfile/plan_fonts.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kFontTableSect = 461;
constexpr int16_t kOldFontTableSect = 269;
constexpr int32_t kMaxFontTable = 1 << 20;  // far above any plan's font table

// Reads count bytes; a short read is an error.
int16_t ReadExactly(int16_t refNum, int32_t count, void* dest) {
  int32_t got = count;
  tb::OSErr err = tb::FSRead(refNum, &got, dest);
  // got goes in as the wanted count and comes back as the count read, so a short read that reports
  // no error is still caught.
  if (err == tb::noErr && got != count) err = tb::eofErr;
  return err;
}

// Swaps a copy, so the buffer keeps the file's order and the same field can be read again later.
int32_t FileLong(const char* p) {
  int32_t v = GetLongAt(p);
  if (IsOtherByteOrder()) SwapLong(&v);
  return v;
}

int16_t FileShort(const char* p) {
  int16_t v = GetShortAt(p);
  if (IsOtherByteOrder()) SwapShort(&v);
  return v;
}

}  // namespace

int16_t ReadPlanFontList(int16_t refNum, int32_t* count, tb::Handle* fontIds, tb::Handle* names) {
  return ReadPlanFontTable(refNum, count, fontIds, names, nullptr, nullptr);
}

int16_t ReadPlanFontTable(int16_t refNum, int32_t* count, tb::Handle* fontIds, tb::Handle* names,
                          tb::Handle* charsets, tb::Handle* faces) {
  *count = 0;
  *fontIds = nullptr;
  *names = nullptr;
  if (charsets != nullptr) *charsets = nullptr;
  if (faces != nullptr) *faces = nullptr;
  char head[6];
  if (int16_t err = ReadExactly(refNum, 6, head)) return err;
  const int16_t id = FileShort(head);
  const int32_t length = FileLong(head + 2);
  if (id != kFontTableSect && id != kOldFontTableSect) return -1;
  const bool current = id == kFontTableSect;
  const int32_t fixed = current ? 12 : 8;
  // The lower bound makes sure the size fields read below lie inside the block; the upper one
  // keeps a damaged length from causing a huge allocation.
  if (length < fixed || length > kMaxFontTable) return -1;
  tb::Handle data = tb::NewHandle(length);
  if (!data) return tb::memFullErr;
  int16_t result = ReadExactly(refNum, length, *data);
  int32_t n = 0, namesSize = 0, facesSize = 0;
  if (result == tb::noErr) {
    n = FileLong(*data);
    namesSize = FileLong(*data + 4);
    facesSize = current ? FileLong(*data + 8) : 0;
    // Summed in 64 bits so that large damaged counts cannot wrap round. With 3 fonts, 20 bytes of
    // names and 15 of faces, section 461 needs 12 + 9 + 20 + 15 = 56 bytes.
    const int64_t need = int64_t{fixed} + (current ? 3 : 2) * int64_t{n} + namesSize + facesSize;
    if (n < 0 || namesSize < 0 || facesSize < 0 || need > length) result = -1;
  }
  // The names block must hold n zero-terminated names.
  const char* nameBlock = result == tb::noErr ? *data + fixed + (current ? 3 : 2) * n : nullptr;
  if (result == tb::noErr) {
    int32_t pos = 0;
    for (int32_t i = 0; i < n && result == tb::noErr; i++) {
      const void* zero = pos < namesSize ? std::memchr(nameBlock + pos, 0, static_cast<size_t>(namesSize - pos)) : nullptr;
      if (!zero) result = -1;
      else pos = static_cast<int32_t>(static_cast<const char*>(zero) - nameBlock) + 1;
    }
    // Cut down to the end of the nth name, so spare bytes are not handed out. The faces block
    // still starts after the full stored size, which is why that size is read again below.
    if (result == tb::noErr) namesSize = pos;
  }
  if (result == tb::noErr) {
    *fontIds = tb::NewHandle(2 * n);
    *names = tb::NewHandle(namesSize);
    if (!*fontIds || !*names) {
      if (*fontIds) tb::DisposeHandle(*fontIds);
      if (*names) tb::DisposeHandle(*names);
      *fontIds = *names = nullptr;
      result = tb::memFullErr;
    }
  }
  if (result == tb::noErr) {
    for (int32_t i = 0; i < n; i++) {
      int16_t fontId = FileShort(*data + fixed + 2 * i);
      std::memcpy(**fontIds + 2 * i, &fontId, 2);
    }
    nameBlock = *data + fixed + (current ? 3 : 2) * n;
    if (namesSize > 0) std::memcpy(**names, nameBlock, static_cast<size_t>(namesSize));
    *count = n;
    // The character sets and the face names, when the section has them and its faces block holds a
    // zero-terminated name for every font (otherwise the fonts are matched by their names alone).
    const int32_t allNames = FileLong(*data + 4);
    const char* faceBlock = *data + fixed + 3 * n + allNames;
    // pos is both the offset of the next name and the failure mark: -1 ends the loop and means no
    // usable faces. After success it is the byte size of the n names.
    int32_t pos = 0;
    for (int32_t i = 0; current && i < n && pos >= 0; i++) {
      const void* zero = pos < facesSize ? std::memchr(faceBlock + pos, 0, static_cast<size_t>(facesSize - pos)) : nullptr;
      pos = zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - faceBlock) + 1 : -1;
    }
    if (current && pos >= 0 && charsets != nullptr && faces != nullptr) {
      *charsets = tb::NewHandle(n);
      *faces = tb::NewHandle(pos);
      // Running out of memory here is no error: the ids and names are kept and both optional
      // handles become null.
      if (*charsets != nullptr && *faces != nullptr) {
        if (n > 0) std::memcpy(**charsets, *data + fixed + 2 * n, static_cast<size_t>(n));
        if (pos > 0) std::memcpy(**faces, faceBlock, static_cast<size_t>(pos));
      } else {
        if (*charsets != nullptr) tb::DisposeHandle(*charsets);
        if (*faces != nullptr) tb::DisposeHandle(*faces);
        *charsets = *faces = nullptr;
      }
    }
  }
  tb::DisposeHandle(data);
  return result;
}

int16_t GetPlanFontScript(int16_t fontId, int16_t* script) {
  // A result of 0 from RemapFont counts as a font the map does not know.
  const int16_t local = RemapFont(fontId);
  *script = local != 0 ? FontToScript(local) : GetSystemScript();
  return *script;
}
