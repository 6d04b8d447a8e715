// The sample script data channel add-on (channel "SAMPLE"): every channel keeps the values written
// to it, and reading gives them back from the field named by the field id (1 the first), the
// channel's name and parameter as two texts before them when the field id is 0. Built against the
// published add-on header alone.
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "murvidax_addon.h"

namespace {

struct Channel {
  std::string name, param;
  std::vector<MXChannelValue> values;
};
std::map<int16_t, Channel> gChannels;

MXChannelValue TextValue(const std::string& text) {
  MXChannelValue v;
  memset(&v, 0, sizeof v);
  v.isText = 1;
  strncpy(v.text, text.c_str(), sizeof v.text - 1);
  return v;
}

int16_t Open(int16_t channel, const char* name, const char* param) {
  if (gChannels.count(channel) != 0) return -1;
  gChannels[channel] = Channel{name, param, {}};
  return 0;
}

int16_t Input(int16_t channel, const char* recordId, const char* fieldId, int32_t n, MXChannelValue* values,
              int32_t* count) {
  (void)recordId;
  auto it = gChannels.find(channel);
  if (it == gChannels.end() || values == nullptr || count == nullptr) return -1;
  std::vector<MXChannelValue> all;
  const long field = strtol(fieldId, nullptr, 10);
  if (field == 0) {
    all.push_back(TextValue(it->second.name));
    all.push_back(TextValue(it->second.param));
  }
  for (size_t i = field > 0 ? static_cast<size_t>(field - 1) : 0; i < it->second.values.size(); ++i) {
    all.push_back(it->second.values[i]);
  }
  *count = 0;
  for (size_t i = 0; i < all.size() && *count < n; ++i) values[(*count)++] = all[i];
  return 0;
}

int16_t Output(int16_t channel, const char* recordId, const char* fieldId, int32_t n, const MXChannelValue* values) {
  (void)recordId, (void)fieldId;
  auto it = gChannels.find(channel);
  if (it == gChannels.end() || (n > 0 && values == nullptr)) return -1;
  for (int32_t i = 0; i < n; ++i) it->second.values.push_back(values[i]);
  return 0;
}

int16_t Close(int16_t channel) { return gChannels.erase(channel) == 1 ? 0 : -1; }

}  // namespace

extern "C" {

// The load is reported in the add-on log (inside a script run: the report lines, no alert).
__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  if (env->AddOnLogLine != nullptr) env->AddOnLogLine("Sample channel loaded", 1, 0);
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return -1111;
  ChannelAddOnFuncs* f = static_cast<ChannelAddOnFuncs*>(exported);
  f->ChannelOpen = Open;
  f->ChannelInput = Input;
  f->ChannelOutput = Output;
  f->ChannelClose = Close;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  (void)imported;
  return 0;
}

}  // extern "C"
