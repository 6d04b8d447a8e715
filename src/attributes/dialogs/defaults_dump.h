// The dump of the default attribute sets and settings texts as resource-source text, so that the
// defaults of the program's resource file can be rebuilt from a configured program: one file for
// the settings texts and one file per attribute tag, written into the program's folder. The live
// values take the place of the set in use (metric or imperial).
#pragma once

#include <cstdint>
#include <string>

#include "attributes/attr_store.h"

// The menu command: the settings texts ("MXPS" and the extension of file kind 75), then the
// attribute files. Errors are reported with an alert.
void WriteDefaultsDump();
// One file per tag: 'CIT2' 128, 129; 'CWA2' 128, 129; 'FIL2' 128, 129; 'LAY2' 128, 130, 131; 'LCO2'
// 128; 'LIN2' 128; 'MAT2' 128; 'PEN2' 128, 129; 'RMC2' 128, 129; 'STN2' 128. False after an error
// (reported).
bool DumpAttrDefaults();
// Appends the text of one resource of a kind to out: the live block when id is the one in use for
// the kind (128 with the metric set, 129 with the imperial set, 128 for kinds of one set), else the
// program's resource of that id; last: the last resource of its file. False when neither is there
// or a record is malformed.
bool DumpAttrRes(AttrKind kind, int16_t id, bool last, std::string* out);
// The text of the three settings texts (ids 128 and 129 of each part, the live values in the place
// of the set in use); false when a text cannot be rendered.
bool DumpSettingsTexts(std::string* out);
// The neighbouring command of the same menu group: only the system beep.
void BeepCommand();
