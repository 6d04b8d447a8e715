// Script data channel add-ons as channel providers of the script host: each one is registered under
// its channel name at the scan; a script's first channel of that name loads its code (through the
// add-on manager, which counts the users) and its last closed channel frees it again. The values of
// a channel cross to the add-on as fixed records (a number, or a text of at most 255 characters), so
// the add-on never touches the host's memory blocks.
#pragma once

#include <cstdint>

// Registers the channel name (1..63 characters) as a provider served by the add-on of that name. A
// name that a provider has already (the program's own TEXT channel, another add-on's) is left as it
// is. 0, or -1 when the name is refused or every provider place is taken.
int16_t RegisterChannelAddOn(const char* channel);
