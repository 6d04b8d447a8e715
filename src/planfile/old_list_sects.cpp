#include "planfile/old_list_sects.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "planfile/old_ref_passes.h"
#include "planfile/plan_header.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kNoMemory = -108;
constexpr int32_t kBlockHead = 8;
constexpr int32_t kPictPrefix = 18;
constexpr int32_t kPictHead = 24;
constexpr int32_t kParamRec = 24;
// The longest text whose line starts a 16-bit offset can hold.
constexpr size_t kMaxOldTextLen = 32767;

enum class ListKind : uint8_t { kPoly, kText, kParam, kNet, kPict };

struct ListSect {
  int16_t id;
  ListKind kind;
  bool single;  // reals of 4 bytes (parameters: 6-byte entries)
};

constexpr ListSect kListSects[] = {
    {24, ListKind::kPoly, true},    {333, ListKind::kPoly, false}, {127, ListKind::kText, true},
    {334, ListKind::kText, false},  {128, ListKind::kParam, true}, {335, ListKind::kParam, false},
    {129, ListKind::kNet, true},    {336, ListKind::kNet, false},  {249, ListKind::kPict, false},
    {337, ListKind::kPict, false},
};

const ListSect* FindListSect(int16_t id) {
  for (const ListSect& s : kListSects) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// The data lists of each kind before the index, and the bytes of an index entry.
int DataLists(ListKind k) {
  switch (k) {
    case ListKind::kPoly: return 3;
    case ListKind::kText: return 2;
    case ListKind::kNet: return 4;
    default: return 1;
  }
}
int32_t EntrySize(ListKind k) {
  switch (k) {
    case ListKind::kPoly: return 12;
    case ListKind::kText: return 8;
    case ListKind::kNet: return 16;
    default: return 4;
  }
}
OldMemoBase BaseOf(ListKind k) {
  switch (k) {
    case ListKind::kPoly: return kPolyBase;
    case ListKind::kText: return kTextBase;
    case ListKind::kParam: return kParamBase;
    case ListKind::kNet: return kNetBase;
    default: return kPictBase;
  }
}

int32_t Rd32(const uint8_t* p, bool swap) {
  uint8_t b[4];
  std::memcpy(b, p, 4);
  if (swap) SwapLong(b);
  int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// A section body parsed into its lists; false for a body that does not hold them.
struct ListBody {
  int32_t count = 0;
  std::vector<std::vector<uint8_t>> lists;  // data lists, then the index
};

bool ParseBody(const std::vector<uint8_t>& body, int lists, bool swap, ListBody* out) {
  size_t at = 8;
  if (body.size() < at) return false;
  out->count = Rd32(body.data(), swap);
  if (out->count < 0) return false;
  for (int i = 0; i <= lists; ++i) {
    if (body.size() - at < 4) return false;
    const int32_t n = Rd32(body.data() + at, swap);
    at += 4;
    if (n < 0 || static_cast<size_t>(n) > body.size() - at) return false;
    out->lists.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(at),
                            body.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(n)));
    at += static_cast<size_t>(n);
  }
  return true;
}

// The data of the block at offset of a list: true with its bytes copied, false when the offset or
// the block's size does not lie inside the list.
bool TakeBlock(const std::vector<uint8_t>& list, int32_t offset, int32_t minSize, bool swap,
               std::vector<uint8_t>* data) {
  if (offset < kBlockHead || static_cast<size_t>(offset) > list.size()) return false;
  const int32_t size = Rd32(list.data() + offset - 4, swap);
  if (size < minSize || size - kBlockHead > static_cast<int64_t>(list.size()) - offset) return false;
  data->assign(list.begin() + offset, list.begin() + offset + (size - kBlockHead));
  return true;
}

tb::Handle HandleOf(const std::vector<uint8_t>& bytes) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (h == nullptr) return nullptr;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

void SwapValues16(std::vector<uint8_t>* d) {
  for (size_t i = 0; i + 2 <= d->size(); i += 2) SwapShort(d->data() + i);
}
void SwapCoords(std::vector<uint8_t>* d, bool single) {
  const size_t step = single ? 4 : 8;
  for (size_t i = 0; i + step <= d->size(); i += step) {
    if (single) SwapFloat(d->data() + i);
    else SwapDouble(d->data() + i);
  }
}

// A text's final "~" (or "~" before a final carriage return) becomes the raised "5".
void RaiseOldText(std::vector<uint8_t>* t) {
  const size_t n = t->size();
  if (n >= 1 && (*t)[n - 1] == '~') {
    (*t)[n - 1] = '5';
  } else if (n >= 2 && (*t)[n - 1] == '\r' && (*t)[n - 2] == '~') {
    (*t)[n - 2] = '5';
  }
}

int16_t ConvOldParams(tb::Handle h, int32_t entry, bool single) {
  const int32_t n = tb::GetHandleSize(h) / entry;
  std::vector<uint8_t> recs;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*h) + static_cast<size_t>(i) * entry;
    const uint8_t letter = e[1];
    if (letter < 'A' || letter > 'Z') continue;
    double value;
    if (single) {
      float f;
      std::memcpy(&f, e + 2, 4);
      value = f;
    } else {
      std::memcpy(&value, e + 8, 8);
    }
    uint8_t r[kParamRec] = {};
    PutLongAt(r, kParamRec);
    PutLongAt(r + 4, 65535);
    std::memcpy(r + 8, &value, 8);
    PutLongAt(r + 16, letter);
    recs.insert(recs.end(), r, r + kParamRec);
  }
  tb::SetHandleSize(h, static_cast<tb::Size>(recs.size()));
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(h) != static_cast<tb::Size>(recs.size())) return kNoMemory;
  if (!recs.empty()) std::memcpy(*h, recs.data(), recs.size());
  return 0;
}

// One index entry into its memo block at ind: 0, 1 when the block could not be written, -108
// without memory; a skipped entry (an offset not positive or a block outside its list) is 0 with
// nothing written. A block outside its list marks the body as damaged (*damaged).
int16_t ConvEntry(const ListSect& s, const ListBody& b, int32_t i, int32_t ind, bool swap, bool* damaged) {
  const std::vector<uint8_t>& index = b.lists.back();
  const int32_t esz = EntrySize(s.kind);
  const uint8_t* e = index.data() + static_cast<size_t>(i) * esz;
  const int used = s.kind == ListKind::kPoly ? 2 : DataLists(s.kind);
  int32_t offs[4] = {};
  for (int k = 0; k < used; ++k) {
    offs[k] = Rd32(e + 4 * k, swap);
    if (offs[k] <= 0) return 0;
  }
  std::vector<uint8_t> data[4];
  const int32_t minSize = s.kind == ListKind::kPict ? kBlockHead + kPictPrefix : kBlockHead;
  for (int k = 0; k < used; ++k) {
    if (!TakeBlock(b.lists[static_cast<size_t>(k)], offs[k], minSize, swap, &data[k])) {
      *damaged = true;
      return 0;
    }
  }
  switch (s.kind) {
    case ListKind::kPoly: {
      if (swap) {
        SwapCoords(&data[0], s.single);
        SwapValues16(&data[1]);
      }
      tb::Handle coords = HandleOf(data[0]);
      tb::Handle ends = HandleOf(data[1]);
      int16_t err = coords == nullptr || ends == nullptr ? kNoMemory : 0;
      if (err == 0 && s.single) err = WidenReals(coords);
      if (err == 0) err = WidenShorts(ends);
      if (err == 0 && !PutPolyMemo(ind, &coords, &ends, nullptr, false)) err = 1;
      KillHandle(&coords);
      KillHandle(&ends);
      return err;
    }
    case ListKind::kText: {
      if (swap) {
        if (!data[0].empty()) TranslateTextField(reinterpret_cast<char*>(data[0].data()), data[0].size());
        SwapValues16(&data[1]);
      }
      RaiseOldText(&data[0]);
      // The current block holds the text with its line starts (made from the carriage returns);
      // the old style runs have no place in it and are dropped.
      if (data[0].size() > kMaxOldTextLen) {
        *damaged = true;
        return 0;
      }
      std::vector<int16_t> starts{0};
      for (size_t k = 0; k + 1 < data[0].size(); ++k) {
        if (data[0][k] == '\r') starts.push_back(static_cast<int16_t>(k + 1));
      }
      if (!data[0].empty()) starts.push_back(static_cast<int16_t>(data[0].size()));
      std::vector<uint8_t> startBytes(starts.size() * 2);
      std::memcpy(startBytes.data(), starts.data(), startBytes.size());
      tb::Handle text = HandleOf(data[0]);
      tb::Handle lineStarts = HandleOf(startBytes);
      int16_t err = text == nullptr || lineStarts == nullptr ? kNoMemory : 0;
      if (err == 0 && !PutTextMemo(ind, &text, &lineStarts)) err = 1;
      KillHandle(&text);
      KillHandle(&lineStarts);
      return err;
    }
    case ListKind::kParam: {
      const int32_t entry = s.single ? 6 : 16;
      if (swap) {
        for (size_t at = 0; at + static_cast<size_t>(entry) <= data[0].size(); at += static_cast<size_t>(entry)) {
          if (s.single) SwapFloat(data[0].data() + at + 2);
          else SwapDouble(data[0].data() + at + 8);
        }
      }
      tb::Handle values = HandleOf(data[0]);
      if (values == nullptr) return kNoMemory;
      int16_t err = s.single ? ConvOldParams6(values) : ConvOldParams16(values);
      if (err == 0 && !PutMemoBlock(ind, values, nullptr, tb::GetHandleSize(values), 3)) err = 1;
      KillHandle(&values);
      return err;
    }
    case ListKind::kNet: {
      if (swap) {
        SwapCoords(&data[0], s.single);
        for (int k = 1; k < 4; ++k) SwapValues16(&data[k]);
      }
      tb::Handle h[4] = {};
      int16_t err = 0;
      for (int k = 0; k < 4 && err == 0; ++k) {
        h[k] = HandleOf(data[k]);
        if (h[k] == nullptr) err = kNoMemory;
      }
      if (err == 0 && s.single) err = WidenReals(h[0]);
      if (err == 0 && !PutNetMemo(ind, &h[0], &h[1], &h[2], &h[3])) err = 1;
      for (tb::Handle& x : h) KillHandle(&x);
      return err;
    }
    case ListKind::kPict: {
      // The picture's header takes the values of the old prefix; the picture bytes follow it.
      const std::vector<uint8_t>& d = data[0];
      const size_t bytes = d.size() - kPictPrefix;
      tb::Handle pict = tb::NewHandleClear(static_cast<tb::Size>(kPictHead + bytes));
      if (pict == nullptr) return kNoMemory;
      uint8_t* p = reinterpret_cast<uint8_t*>(*pict);
      std::memcpy(p + 4, d.data() + 2, 4);
      std::memcpy(p + 8, d.data() + 6, 4);
      std::memcpy(p + 16, d.data() + 14, 2);
      std::memcpy(p + 18, d.data() + 16, 2);
      std::memcpy(p + kPictHead, d.data() + kPictPrefix, bytes);
      int16_t err = 0;
      if (!PutMemoBlock(ind, pict, nullptr, tb::GetHandleSize(pict), 5)) err = 1;
      KillHandle(&pict);
      return err;
    }
  }
  return 0;
}

}  // namespace

bool IsOldListSect(int16_t id) { return FindListSect(id) != nullptr; }

int16_t WidenReals(tb::Handle h) {
  const int32_t n = tb::GetHandleSize(h) / 4;
  tb::SetHandleSize(h, n * 8);
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(h) != n * 8) return kNoMemory;
  // From the last value to the first, so that no value is overwritten before it is read.
  for (int32_t i = n - 1; i >= 0; --i) {
    float f;
    std::memcpy(&f, *h + 4 * i, 4);
    const double d = f;
    std::memcpy(*h + 8 * i, &d, 8);
  }
  return 0;
}

int16_t WidenShorts(tb::Handle h) {
  const int32_t n = tb::GetHandleSize(h) / 2;
  tb::SetHandleSize(h, n * 4);
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(h) != n * 4) return kNoMemory;
  for (int32_t i = n - 1; i >= 0; --i) {
    int16_t v;
    std::memcpy(&v, *h + 2 * i, 2);
    const int32_t w = v;
    std::memcpy(*h + 4 * i, &w, 4);
  }
  return 0;
}

int16_t ConvOldParams6(tb::Handle h) { return ConvOldParams(h, 6, true); }
int16_t ConvOldParams16(tb::Handle h) { return ConvOldParams(h, 16, false); }

int16_t ReadOldListSect(int16_t id, int32_t length, bool macFile) {
  const ListSect* s = FindListSect(id);
  if (s == nullptr || (id == 249 && macFile)) return StreamSkip(length);
  if (length < 0) return -1;
  std::vector<uint8_t> body(static_cast<size_t>(length));
  int32_t got = length;
  const int16_t readErr = length > 0 ? StreamRead(PlanRefNum(), &got, body.data()) : 0;
  if (readErr != 0) return readErr;
  if (got != length) return tb::eofErr;
  // The counts, offsets and block headers of the other byte order are swapped for every list; a
  // picture's own bytes are taken as stored.
  const bool swap = SwapOnRead();
  ListBody b;
  if (!ParseBody(body, DataLists(s->kind), swap, &b)) return -1;
  // The index holds its n entries (entry 0 is not used).
  const int64_t indexBytes = (static_cast<int64_t>(b.count) + 1) * EntrySize(s->kind);
  if (indexBytes > static_cast<int64_t>(b.lists.back().size())) return -1;

  if (s->kind == ListKind::kPoly) ResetOldMemoBases();
  const int32_t base = MemoIndCount();
  if (b.count > 0 && !ExtendMemoIndex(b.count)) return 1;
  SetOldMemoBase(BaseOf(s->kind), base);
  for (int32_t i = 1; i <= b.count; ++i) {
    bool damaged = false;
    const int16_t err = ConvEntry(*s, b, i, base + i, swap, &damaged);
    if (err != 0 || damaged) {
      SetOldMemoBase(BaseOf(s->kind), kFailedMemoBase);
      return damaged ? -1 : err;
    }
  }
  return 0;
}
