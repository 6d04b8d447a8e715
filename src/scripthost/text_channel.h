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
// taken. The part's folder is opened once for each OPEN, and only while it is still the folder the
// part was read from (one replaced by a link or by another folder since is refused), and the name is
// opened relative to it, never through a link and only as a plain file. Writing needs a run whose
// driver allows output, and a name with a text extension (.txt, .csv, .tab, .dat), so that a script
// can never overwrite the part files beside it.
//
// A part runs at every redraw and may come from anyone, so what a run spends is bounded: files read
// and written are at most kMaxChannelText bytes (appending stops there too); a run (with the runs it
// calls) reads at most kMaxTextReadPerRun bytes, writes at most kMaxTextWrittenPerRun bytes and makes
// at most kMaxTextFilesMadePerRun files; at most kMaxOpenTextChannels channels are open at once. An
// OPEN or OUTPUT past a bound fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/types.h"

constexpr int32_t kMaxChannelText = 1024 * 1024;
constexpr int64_t kMaxTextReadPerRun = 4 * int64_t{kMaxChannelText};
constexpr int64_t kMaxTextWrittenPerRun = kMaxChannelText;
constexpr int32_t kMaxTextFilesMadePerRun = 8;
constexpr int32_t kMaxOpenTextChannels = 16;

// A text file read: its bytes kept once, and where each line starts in them.
struct ChannelText {
  std::string bytes;
  std::vector<uint32_t> starts;
  size_t Count() const { return starts.size(); }
  // Line i (0-based) without its line end (LF or CR LF); empty past the last.
  std::string_view Line(size_t i) const;
};
// Takes the bytes of a file as its lines.
void SplitChannelText(std::string bytes, ChannelText* text);

// Registers the provider with the file channels (the program's start-up); its provider index or -1.
int16_t InstallTextChannels();

// The checks of a file name from a script (see above); forWrite adds the extension rule.
bool IsChannelFileName(const char* name, bool forWrite);

// The lines of a text file of the folder (line ends LF or CR LF) of at most kMaxChannelText bytes,
// opened as OPEN opens it; 0, or -1 when it cannot be read or is longer.
int16_t ReadChannelLines(int16_t vRefNum, int32_t dirID, const unsigned char* name, ChannelText* text);
// INPUT on lines read: up to n values of line `line` from field `field` on (both 1-based), numbers as
// they are and texts (type 2) as their offsets in texts (appended there, zero-terminated; nil: not
// kept). The number of values read (0 past the last line), or -1.
int32_t ReadChannelValues(const ChannelText& text, int32_t line, int32_t field, char separator, int32_t n,
                          double* numbers, tb::Handle texts, int16_t* types);
