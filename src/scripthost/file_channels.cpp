#include "scripthost/file_channels.h"

#include <cstring>
#include <vector>

#include "base/dyn_arrays.h"

namespace {

constexpr int16_t kFileChannelFail = -1;
constexpr int16_t kBadChannel = -87;
constexpr int16_t kNoProvider = -88;
constexpr int32_t kPoolStep = 256;
constexpr int32_t kMaxProviders = 64;
constexpr size_t kMaxFilterLen = 63;

struct Provider {
  char filter[kMaxFilterLen + 1];
  ChannelProcs procs;
  int32_t uses;  // channels of this provider now open, over every table
};

// One open channel: the first word is the pool's free mark (-99) or 0 while open; the provider's
// procedures are copied in when the channel opens.
struct ChannelRec {
  int32_t state;
  int16_t provider;  // 1-based index into gProviders
  int16_t unused;
  ChannelProcs procs;
};

std::vector<Provider> gProviders;
// The channel tables of the runs that began channels, innermost last.
std::vector<SlotPool> gTables;
uint32_t gRunSerial = 0;  // counts the outermost tables begun
ChannelRunHooks gRunHooks{};

// Letters compared as the file layer folds them: ASCII letters only, so that the fold never depends
// on the process locale.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

bool SameFilter(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (Fold(static_cast<unsigned char>(*a)) != Fold(static_cast<unsigned char>(*b))) return false;
    if (*a == 0) return true;
  }
}

SlotPool* CurTable() { return gTables.empty() ? nullptr : &gTables.back(); }

// The open channel's record, or nil for a number that is not 1..highest used or a free slot.
ChannelRec* OpenRec(int16_t channel) {
  SlotPool* pool = CurTable();
  if (pool == nullptr || channel < 1 || channel > pool->lastUsed || IsSlotFree(pool, channel)) return nullptr;
  char* p = SlotPtr(pool, channel);
  if (p == nullptr) return nullptr;
  ChannelRec* rec = reinterpret_cast<ChannelRec*>(p);
  return rec->provider >= 1 && rec->provider <= static_cast<int16_t>(gProviders.size()) ? rec : nullptr;
}

// Gives back one use of a provider (the add-on release).
int16_t ReleaseProvider(int16_t provider) {
  if (provider < 1 || provider > static_cast<int16_t>(gProviders.size())) return kFileChannelFail;
  Provider& p = gProviders[static_cast<size_t>(provider - 1)];
  if (p.uses <= 0) return kFileChannelFail;
  --p.uses;
  return 0;
}

}  // namespace

int16_t RegisterChannelProvider(const char* filter, const ChannelProcs* procs) {
  if (filter == nullptr || procs == nullptr || filter[0] == 0 || std::strlen(filter) > kMaxFilterLen)
    return kFileChannelFail;
  if (procs->openProc == nullptr || procs->inputProc == nullptr || procs->outputProc == nullptr ||
      procs->closeProc == nullptr) {
    return kFileChannelFail;
  }
  if (int16_t found = FindChannelProvider(filter); found > 0) {
    gProviders[static_cast<size_t>(found - 1)].procs = *procs;
    return found;
  }
  if (static_cast<int32_t>(gProviders.size()) >= kMaxProviders) return kFileChannelFail;
  Provider p{};
  std::memcpy(p.filter, filter, std::strlen(filter) + 1);
  p.procs = *procs;
  gProviders.push_back(p);
  return static_cast<int16_t>(gProviders.size());
}

void ClearChannelProviders() { gProviders.clear(); }

int16_t FindChannelProvider(const char* filter) {
  if (filter == nullptr) return 0;
  for (size_t i = 0; i < gProviders.size(); ++i) {
    if (SameFilter(gProviders[i].filter, filter)) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

int32_t GetChannelProviderUses(int16_t provider) {
  if (provider < 1 || provider > static_cast<int16_t>(gProviders.size())) return 0;
  return gProviders[static_cast<size_t>(provider - 1)].uses;
}

int32_t GetChannelTableDepth() { return static_cast<int32_t>(gTables.size()); }

uint32_t GetChannelRunSerial() { return gRunSerial; }

int16_t BeginChannels() {
  SlotPool pool{};
  if (InitSlotPool(&pool, kPoolStep, static_cast<int32_t>(sizeof(ChannelRec))) != 0) return kFileChannelFail;
  // Slot 0 is taken and never used, so that channel numbers start at 1.
  if (NewSlot(&pool) != 0) {
    FreeSlotPool(&pool);
    return kFileChannelFail;
  }
  const bool outermost = gTables.empty();
  if (outermost) ++gRunSerial;
  gTables.push_back(pool);
  if (outermost && gRunHooks.runBegins != nullptr) gRunHooks.runBegins();
  return 0;
}

int16_t EndChannels() {
  SlotPool* pool = CurTable();
  if (pool == nullptr) return kFileChannelFail;
  // Every channel the script left open is closed, even when some closes fail.
  for (int32_t ch = 1; ch <= pool->lastUsed; ++ch) {
    if (!IsSlotFree(pool, ch)) CloseChannel(static_cast<int16_t>(ch));
  }
  FreeSlotPool(&gTables.back());
  gTables.pop_back();
  if (gTables.empty() && gRunHooks.runEnded != nullptr) gRunHooks.runEnded();
  return 0;
}

void SetChannelRunHooks(const ChannelRunHooks& hooks) { gRunHooks = hooks; }

int16_t OpenChannel(const char* filter, const char* name, const char* param, int16_t* channel) {
  if (channel != nullptr) *channel = 0;
  const int16_t provider = FindChannelProvider(filter);
  if (provider == 0) return kNoProvider;
  SlotPool* pool = CurTable();
  if (pool == nullptr || channel == nullptr) return kFileChannelFail;
  Provider& p = gProviders[static_cast<size_t>(provider - 1)];
  const int32_t slot = NewSlot(pool);
  // Channel numbers are 16-bit: a table that would hand out a larger one is full.
  if (slot < 1 || slot > INT16_MAX) {
    if (slot >= 1) {
      FreeSlot(pool, slot);
      RecalcSlotPool(pool);
    }
    return kFileChannelFail;
  }
  ChannelRec rec{};
  rec.state = 0;
  rec.provider = provider;
  rec.procs = p.procs;
  std::memcpy(SlotPtr(pool, slot), &rec, sizeof rec);
  ++p.uses;
  *channel = static_cast<int16_t>(slot);
  // A channel that fails to open is taken back at once, so that the provider never sees a close or
  // an exit it did not open for, and the number is not left behind for EndChannels.
  auto undo = [&](bool exit) {
    if (exit && rec.procs.exitProc != nullptr) rec.procs.exitProc();
    ReleaseProvider(provider);
    std::memset(SlotPtr(pool, slot), 0, sizeof rec);
    FreeSlot(pool, slot);
    RecalcSlotPool(pool);
    *channel = 0;
    return kFileChannelFail;
  };
  const bool first = p.uses == 1;
  if (first && rec.procs.initProc != nullptr && rec.procs.initProc() != 0) return undo(false);
  if (rec.procs.openProc(*channel, name != nullptr ? name : "", param != nullptr ? param : "") != 0) {
    return undo(first);
  }
  return 0;
}

int16_t InputChannel(int16_t channel, const char* recordId, const char* fieldId, int32_t n, double* numbers,
                     tb::Handle texts, int16_t* types, int32_t* count) {
  const ChannelRec* rec = OpenRec(channel);
  if (rec == nullptr) return kBadChannel;
  return rec->procs.inputProc(channel, recordId, fieldId, n, numbers, texts, types, count) == 0 ? 0 : kFileChannelFail;
}

int16_t OutputChannel(int16_t channel, const char* recordId, const char* fieldId, int32_t n, const double* numbers,
                      tb::Handle texts, const int32_t* kinds) {
  const ChannelRec* rec = OpenRec(channel);
  if (rec == nullptr) return kBadChannel;
  return rec->procs.outputProc(channel, recordId, fieldId, n, numbers, texts, kinds) == 0 ? 0 : kFileChannelFail;
}

int16_t CloseChannel(int16_t channel) {
  ChannelRec* found = OpenRec(channel);
  if (found == nullptr) return kBadChannel;
  const ChannelRec rec = *found;
  const int16_t r1 = rec.procs.closeProc(channel);
  const Provider& p = gProviders[static_cast<size_t>(rec.provider - 1)];
  const int16_t r2 = (p.uses == 1 && rec.procs.exitProc != nullptr) ? rec.procs.exitProc() : 0;
  const int16_t r3 = ReleaseProvider(rec.provider);
  SlotPool* pool = CurTable();
  std::memset(SlotPtr(pool, channel), 0, sizeof(ChannelRec));
  FreeSlot(pool, channel);
  RecalcSlotPool(pool);
  return (r1 == 0 && r2 == 0 && r3 == 0) ? 0 : kFileChannelFail;
}

void FillFileChannelSlots(HostCallbacks* slots) {
  if (slots == nullptr) return;
  slots->BeginChannels = BeginChannels;
  slots->EndChannels = EndChannels;
  slots->OpenChannel = OpenChannel;
  slots->InputChannel = InputChannel;
  slots->OutputChannel = OutputChannel;
  slots->CloseChannel = CloseChannel;
}
