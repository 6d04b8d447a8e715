#include "addons/channel_addons.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "addons/addon_manager.h"
#include "murvidax_addon.h"
#include "platform/toolbox/memory.h"
#include "scripthost/file_channels.h"

namespace channel_addons {
namespace {

constexpr int16_t kChannelFailed = -1;
// The values one INPUT or OUTPUT hands over at most.
constexpr int32_t kMaxChannelValues = 4096;
constexpr size_t kMaxChannelText = 255;

// One provider place: the channel name and, while a channel is open, the add-on's entry and its
// functions.
struct Place {
  std::string name;
  int16_t entry = 0;
  ChannelAddOnFuncs funcs{};
};
constexpr int kPlaces = 16;
Place gPlaces[kPlaces];
int gUsed = 0;

template <int N>
int16_t Init() {
  Place& p = gPlaces[N];
  int16_t entry = 0;
  if (OpenChannelAddOn(p.name.c_str(), &entry) != 0) return kChannelFailed;
  ChannelAddOnFuncs funcs{};
  const auto getExported = reinterpret_cast<GetExportedFuncAddrsProc>(ChannelAddOnExports(entry));
  if (getExported == nullptr || getExported(&funcs) != 0 || funcs.ChannelOpen == nullptr ||
      funcs.ChannelInput == nullptr || funcs.ChannelOutput == nullptr || funcs.ChannelClose == nullptr) {
    ReleaseChannelAddOn(entry);
    return kChannelFailed;
  }
  p.entry = entry;
  p.funcs = funcs;
  return 0;
}

template <int N>
int16_t Exit() {
  Place& p = gPlaces[N];
  if (p.entry == 0) return 0;
  const int16_t err = ReleaseChannelAddOn(p.entry);
  p.entry = 0;
  p.funcs = ChannelAddOnFuncs{};
  return err == 0 ? 0 : kChannelFailed;
}

template <int N>
int16_t Open(int16_t channel, const char* name, const char* param) {
  const Place& p = gPlaces[N];
  if (p.funcs.ChannelOpen == nullptr) return kChannelFailed;
  return p.funcs.ChannelOpen(channel, name != nullptr ? name : "", param != nullptr ? param : "");
}

// A text of the add-on's record: up to its zero, never past the record.
std::string RecordText(const MXChannelValue& v) { return std::string(v.text, strnlen(v.text, sizeof v.text)); }

template <int N>
int16_t Input(int16_t channel, const char* recordId, const char* fieldId, int32_t n, double* numbers,
              tb::Handle texts, int16_t* types, int32_t* count) {
  if (count != nullptr) *count = 0;
  const Place& p = gPlaces[N];
  if (p.funcs.ChannelInput == nullptr || n < 0 || n > kMaxChannelValues || (n > 0 && numbers == nullptr)) {
    return kChannelFailed;
  }
  std::vector<MXChannelValue> values(static_cast<size_t>(n));
  int32_t got = 0;
  if (p.funcs.ChannelInput(channel, recordId != nullptr ? recordId : "", fieldId != nullptr ? fieldId : "", n,
                           values.data(), &got) != 0) {
    return kChannelFailed;
  }
  // The add-on's count is checked against what it was given.
  if (got < 0 || got > n) return kChannelFailed;
  for (int32_t i = 0; i < got; ++i) {
    const MXChannelValue& v = values[static_cast<size_t>(i)];
    if (v.isText == 0) {
      numbers[i] = v.number;
      if (types != nullptr) types[i] = 1;
      continue;
    }
    // A text goes to the end of the texts, its offset in the number's place.
    const std::string text = RecordText(v);
    int32_t at = 0;
    if (texts != nullptr) {
      at = tb::GetHandleSize(texts);
      tb::SetHandleSize(texts, at + static_cast<int32_t>(text.size()) + 1);
      if (tb::MemError() != tb::noErr) return kChannelFailed;
      std::memcpy(*texts + at, text.c_str(), text.size() + 1);
    }
    numbers[i] = at;
    if (types != nullptr) types[i] = 2;
  }
  if (count != nullptr) *count = got;
  return 0;
}

template <int N>
int16_t Output(int16_t channel, const char* recordId, const char* fieldId, int32_t n, const double* numbers,
               tb::Handle texts, const int32_t* kinds) {
  const Place& p = gPlaces[N];
  if (p.funcs.ChannelOutput == nullptr || n < 0 || n > kMaxChannelValues || (n > 0 && kinds == nullptr)) {
    return kChannelFailed;
  }
  std::vector<MXChannelValue> values(static_cast<size_t>(n));
  const int32_t textBytes = texts != nullptr ? tb::GetHandleSize(texts) : 0;
  for (int32_t i = 0; i < n; ++i) {
    MXChannelValue& v = values[static_cast<size_t>(i)];
    const int32_t k = kinds[i];
    if (k > 0) {
      // A number: its 1-based place among the numbers, which hold at least n values.
      if (numbers == nullptr || k > n) return kChannelFailed;
      v.number = numbers[k - 1];
      continue;
    }
    // A text: at offset -(k + 1) of the texts, ending within them; longer texts are cut.
    const int64_t off = -static_cast<int64_t>(k) - 1;
    if (texts == nullptr || off < 0 || off >= textBytes) return kChannelFailed;
    const char* start = *texts + off;
    const size_t room = static_cast<size_t>(textBytes - off);
    const size_t len = strnlen(start, room);
    if (len == room) return kChannelFailed;
    v.isText = 1;
    std::memcpy(v.text, start, std::min(len, kMaxChannelText));
  }
  return p.funcs.ChannelOutput(channel, recordId != nullptr ? recordId : "", fieldId != nullptr ? fieldId : "", n,
                               values.data());
}

template <int N>
int16_t Close(int16_t channel) {
  const Place& p = gPlaces[N];
  if (p.funcs.ChannelClose == nullptr) return kChannelFailed;
  return p.funcs.ChannelClose(channel);
}

template <int N>
ChannelProcs ProcsOf() {
  ChannelProcs procs{};
  procs.initProc = Init<N>;
  procs.openProc = Open<N>;
  procs.inputProc = Input<N>;
  procs.outputProc = Output<N>;
  procs.closeProc = Close<N>;
  procs.exitProc = Exit<N>;
  return procs;
}

template <int... N>
ChannelProcs ProcsAt(int place, std::integer_sequence<int, N...>) {
  ChannelProcs all[] = {ProcsOf<N>()...};
  return all[place];
}

}  // namespace
}  // namespace channel_addons

int16_t RegisterChannelAddOn(const char* channel) {
  using namespace channel_addons;
  if (channel == nullptr) return kChannelFailed;
  const size_t len = strnlen(channel, 64);
  if (len == 0 || len > 63) return kChannelFailed;
  // Every script run that may use a channel add-on is bracketed for the add-on log.
  SetChannelRunHooks(ChannelRunHooks{BeginScriptAddOnRun, EndScriptAddOnRun});
  if (FindChannelProvider(channel) != 0) return 0;
  // A name registered before (the providers were forgotten since) takes its place again.
  const std::string name(channel, len);
  int place = 0;
  while (place < gUsed && strcasecmp(gPlaces[place].name.c_str(), name.c_str()) != 0) ++place;
  if (place == gUsed) {
    if (gUsed >= kPlaces) return kChannelFailed;
    gPlaces[place] = Place{};
    gPlaces[place].name = name;
    ++gUsed;
  }
  const ChannelProcs procs = ProcsAt(place, std::make_integer_sequence<int, kPlaces>{});
  return RegisterChannelProvider(gPlaces[place].name.c_str(), &procs) < 0 ? kChannelFailed : int16_t{0};
}
