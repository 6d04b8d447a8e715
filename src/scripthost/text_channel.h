// The channel provider of plain text files, filter name "TEXT": a library part's script reads and
// writes text files that lie in the part's own folder.
//
//   ch = OPEN ("TEXT", "points.txt", "MODE=RO")      read (the default), or MODE=WO (write, the file
//                                                     replaced) or MODE=WA (write, appended to)
//   n = INPUT (ch, line, field, v1, v2, ...)          the values of the file's line (1-based) from its
//                                                     field (1-based) on; n is the number read, 0 past
//                                                     the end of the file
//   OUTPUT ch, 0, 0, v1, v2, ...                      one line with the values, tab-separated
//   CLOSE ch
//
// Fields are separated by tabs or commas (SEPARATOR='c' in the parameter text names another single
// character); a field that reads whole as a number is a number, any other a text.
//
// The file name comes from a script and is confined to the part's folder: only a plain name (no
// separator of any platform, no "." or "..", no side-file name "._...", no control character) is
// taken; a name that is a link is refused. Writing needs a run whose driver allows output, and a name
// with a text extension (.txt, .csv, .tab, .dat), so that a script can never overwrite the part files
// beside it. Files read are at most kMaxChannelText bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"

constexpr int32_t kMaxChannelText = 1024 * 1024;

// Registers the provider with the file channels (the program's start-up); its provider index or -1.
int16_t InstallTextChannels();

// The checks of a file name from a script (see above); forWrite adds the extension rule.
bool IsChannelFileName(const char* name, bool forWrite);

// The lines of a text file (line ends LF or CR LF) of at most kMaxChannelText bytes; 0, or -1 when it
// cannot be read or is longer.
int16_t ReadChannelLines(int16_t vRefNum, int32_t dirID, const unsigned char* name, std::vector<std::string>* lines);
// INPUT on lines read: up to n values of line `line` from field `field` on (both 1-based), numbers as
// they are and texts (type 2) as their offsets in texts (appended there, zero-terminated; nil: not
// kept). The number of values read (0 past the last line), or -1.
int32_t ReadChannelValues(const std::vector<std::string>& lines, int32_t line, int32_t field, char separator, int32_t n,
                          double* numbers, tb::Handle texts, int16_t* types);
