/*
 * Both pools share one append and one checked read; the accessors add only string handling on top.
 * Appending returns an offset that stays valid while the pool lives, since blocks are added at the
 * end and none is moved within the handle or removed. InitStringPools must run before anything is
 * stored, and running it again drops the old pools together with the meaning of offsets into them.
 */
#include "database/string_pools.h"

#include <cstring>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kPoolStrLimit = 256;

tb::Handle gTitlePool = nullptr;
tb::Handle gNamePool = nullptr;

// Four zero bytes read as empty both as a length-prefixed and as a zero-terminated string.
void ClearOut(void* out) { std::memset(out, 0, 4); }

}  // namespace

int32_t AppendHdlBlock(tb::Handle h, const void* data, int32_t len) {
  if (h == nullptr || len < 0 || (len > 0 && data == nullptr)) return -1;
  // Sums are 64-bit so that a huge length cannot wrap past the size check. Five bytes round to 6,
  // so the handle grows by 10.
  int64_t rounded = (int64_t{len} + 1) & ~int64_t{1};
  int32_t old = GetHdlSize(h);
  int64_t size = int64_t{old} + rounded + 4;
  if (old < 0 || size > INT32_MAX) return -1;
  if (SetHandleSizeErr(h, static_cast<int32_t>(size)) != 0) return -1;
  int32_t word = static_cast<int32_t>(rounded);
  // Dereferences h only after the resize, which may have moved the data.
  std::memcpy(*h + old, &word, 4);
  if (len > 0) std::memcpy(*h + old + 4, data, static_cast<size_t>(len));
  if (rounded > len) (*h)[old + 4 + len] = 0;
  return old;
}

int32_t GetHdlBlock(tb::Handle h, int32_t off, void* out, int32_t limit) {
  if (out == nullptr) return 0;
  int32_t size = h != nullptr ? GetHdlSize(h) : 0;
  if (h == nullptr || off < 0 || off > size - 4) {
    ClearOut(out);
    return 0;
  }
  int32_t len;
  std::memcpy(&len, *h + off, 4);
  // Subtracting from size, rather than adding len to off, keeps a corrupt length from overflowing.
  if (len < 1 || (limit > 0 && len >= limit) || len > size - off - 4) {
    ClearOut(out);
    return 0;
  }
  tb::SignedByte state = LockHdlState(h);
  std::memcpy(out, *h + off + 4, static_cast<size_t>(len));
  RestoreHdlState(h, state);
  return len;
}

bool InitStringPools() {
  DisposeStringPools();
  gTitlePool = tb::NewHandle(0);
  gNamePool = tb::NewHandle(0);
  if (gTitlePool == nullptr || gNamePool == nullptr) {
    DisposeStringPools();
    return false;
  }
  return true;
}

void DisposeStringPools() {
  KillHandle(&gTitlePool);
  KillHandle(&gNamePool);
}

tb::Handle TitlePool() { return gTitlePool; }
tb::Handle NamePool() { return gNamePool; }

int32_t AppendPoolTitle(int16_t a, int16_t b, const tb::FSSpec* spec, bool flag) {
  if (spec == nullptr) return -1;
  unsigned char title[kPoolStrLimit];
    (void)a;
  (void)b;
  // The title of the file the spec names: a text file (flag) or a library part.
  GetCoreHooks().docTitle(flag ? 28 : 22, spec->vRefNum, spec->parID, spec->name, title);
  return AppendHdlBlock(gTitlePool, title, title[0] + 1);
}

void GetPoolStr(int32_t off, unsigned char* out) {
  if (out == nullptr) return;
  int32_t n = GetHdlBlock(gTitlePool, off, out, kPoolStrLimit);
  // A block of a length-prefixed string holds at least its length byte's worth of characters.
  if (n > 0 && out[0] >= n) out[0] = static_cast<unsigned char>(n - 1);
}

void GetPoolCStr(int32_t off, char* out) {
  if (out == nullptr) return;
  unsigned char p[kPoolStrLimit];
  GetPoolStr(off, p);
  std::memcpy(out, p + 1, p[0]);
  out[p[0]] = 0;
}

int32_t AppendPoolPStr(const unsigned char* pstr) {
  if (pstr == nullptr || gNamePool == nullptr) return -1;
  // Offset 0 means "no name": the first block of the pool is an empty one that nobody names.
  if (GetHdlSize(gNamePool) == 0 && AppendHdlBlock(gNamePool, nullptr, 0) != 0) return -1;
  return AppendHdlBlock(gNamePool, pstr, pstr[0] + 1);
}

void GetPoolPStr(int32_t off, unsigned char* out) {
  if (out == nullptr) return;
  if (off < 1) {
    ClearOut(out);
    return;
  }
  int32_t n = GetHdlBlock(gNamePool, off, out, kPoolStrLimit);
  if (n > 0 && out[0] >= n) out[0] = static_cast<unsigned char>(n - 1);
}
