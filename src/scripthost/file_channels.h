// The file channels of script runs: the OPEN, INPUT, OUTPUT and CLOSE statements of QZL reach a
// channel provider chosen by its filter name, through the channel slots of the host record.
//
// Providers register under a filter name (compared without regard to letter case) with their six
// procedures. A run's channels live in a table that exists from BeginChannels to EndChannels;
// channel numbers start at 1 (slot 0 of the table is taken at the start and never used). A
// provider's initProc runs when it gets its first channel and its exitProc when its last channel
// closes; EndChannels closes whatever the script left open. A run nested in another that begins
// channels of its own gets a table of its own; the outer table comes back when it ends.
//
// Results: 0; -88 for an unknown filter; -87 for a channel number that is not open; -1 for any other
// failure (a provider procedure that does not answer 0 included).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/host_env.h"

// A provider's procedures; each answers 0 for success. initProc and exitProc may be nil.
struct ChannelProcs {
  int16_t (*initProc)();
  int16_t (*openProc)(int16_t channel, const char* name, const char* param);
  InputChannelProc inputProc;
  OutputChannelProc outputProc;
  CloseChannelProc closeProc;
  int16_t (*exitProc)();
};

// Registers a provider (a filter name of 1..63 characters); replaces the procedures of a provider of
// the same name. Its index (1-based), or -1 for a bad name, missing open, input, output or close
// procedures, or a full table.
int16_t RegisterChannelProvider(const char* filter, const ChannelProcs* procs);
// Forgets every provider (the program's end and tests); open channels must be closed first.
void ClearChannelProviders();
// The provider's index for a filter name (case-insensitive), or 0.
int16_t FindChannelProvider(const char* filter);
// The number of channels of the provider now open (its use count).
int32_t GetChannelProviderUses(int16_t provider);

// The depth of the channel table now in use (1 for the outermost run's, 0 without one): channel
// numbers are unique only within one table, so a provider keys its channels by depth and number.
int32_t GetChannelTableDepth();
// Changes whenever an outermost channel table begins: a run and the runs nested in it share one value,
// so that a provider can keep what a whole run may spend.
uint32_t GetChannelRunSerial();

// What happens when a run's outermost channel table begins and after it ends (the whole script run,
// the runs nested in it included). The add-on manager, above this layer, fills them when a channel
// add-on registers: while a run lasts, what a channel add-on reports goes to the status line and the
// run's report instead of into alerts. Nil procedures do nothing.
struct ChannelRunHooks {
  void (*runBegins)();
  void (*runEnded)();
};
void SetChannelRunHooks(const ChannelRunHooks& hooks);

// The channel slots.
int16_t BeginChannels();
int16_t EndChannels();
int16_t OpenChannel(const char* filter, const char* name, const char* param, int16_t* channel);
int16_t InputChannel(int16_t channel, const char* recordId, const char* fieldId, int32_t n, double* numbers,
                     tb::Handle texts, int16_t* types, int32_t* count);
int16_t OutputChannel(int16_t channel, const char* recordId, const char* fieldId, int32_t n, const double* numbers,
                      tb::Handle texts, const int32_t* kinds);
int16_t CloseChannel(int16_t channel);

// Fills the six channel slots (BeginChannels .. CloseChannel) of a host record.
void FillFileChannelSlots(HostCallbacks* slots);
