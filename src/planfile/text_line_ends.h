// Line ends and characters of texts that came from the other platform: scripts and text sections of
// library parts, text files and settings files of archive plans. A carriage return, a carriage
// return followed by a line feed, or a lone line feed ends a line; this platform ('WW') ends lines
// with a carriage return and a line feed, the Macintosh-style platforms with a carriage return alone.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Lines of a script text longer than this are broken.
constexpr int32_t kScriptLineMax = 512;

// Rebuilds the text in place: every line ends with a carriage return, for a 'WW' target (not for a
// 'PROP' text) followed by a line feed; each line is translated to the target's characters; zero
// bytes are dropped. 0, or -108 when memory is short (the text unchanged).
int16_t ConvertScriptText(tb::Handle text, bool propText, uint16_t target);

// A new pointer block with the text's line ends made the target's (noLineFeed: a carriage return
// alone) and its characters translated from the source platform; nil when memory is short. *outLength
// receives its length.
tb::Ptr ConvertTextLineEnds(const char* text, int32_t length, uint16_t source, uint16_t target, bool noLineFeed,
                            int32_t* outLength);

// The platform word of the first line end: 'WW' for a carriage return followed by a line feed,
// 'MM' otherwise; the own word when there is none or the file cannot be read.
uint16_t DetectLineEnds(tb::Handle text);
uint16_t DetectFileLineEnds(int16_t volume, int32_t folderId, const unsigned char* name);

// Converts a text or settings file of the other platform in place (noLineFeed for settings files); a
// text file for this platform gets the document-name line first. 0 or the error (the file deleted).
int16_t ConvertTextFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType creator,
                        tb::OSType type, uint16_t target, bool noLineFeed);
