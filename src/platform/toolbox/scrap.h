// The Scrap Manager: the program's clipboard, a list of entries each holding one type's bytes.
// ZeroScrap empties it, PutScrap appends (or replaces) one type's entry, GetScrap copies an entry into
// a handle.
//
// Text crosses to the host clipboard: PutScrap of 'TEXT' also puts the text there (Windows-1252 to
// UTF-8, CR to LF). When another program changed the host clipboard since, the next GetScrap (or
// ScrapChangeCount) starts a new scrap, as ZeroScrap does, that holds the host's text as 'TEXT'
// (UTF-8 to Windows-1252, CR LF and LF to CR); a host text above 1 MB counts as none. Every other type
// ('styl', 'PICT', the program's own) stays in this process.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

constexpr OSErr noScrapErr = -100;
constexpr OSErr noTypeErr = -102;
constexpr int32_t kMaxHostScrapText = 1 << 20;

// Empties the clipboard and starts a new one (the change count goes up). Returns 0.
int32_t ZeroScrap();
// Stores length bytes under theType; an entry of that type already there is replaced. A negative
// length gives paramErr (-50); a memory failure gives its error and leaves the clipboard unchanged.
OSErr PutScrap(int32_t length, ResType theType, const void* source);
// Copies the entry of theType into destination (resized to fit; may be null to ask only the size)
// and gives its position among the entries in *offset (may be null). Returns the entry's length, or
// noTypeErr when the clipboard has no such entry, or a memory error.
int32_t GetScrap(Handle destination, ResType theType, int32_t* offset);
// The layer's own control (not a Toolbox call), through which tests make the clipboard refuse data:
// while err is not 0, every PutScrap answers err and changes nothing.
void SetPutScrapFailure(OSErr err);
// How many times a new scrap was started (ZeroScrap, or the host clipboard changed by another program).
int16_t ScrapChangeCount();

}  // namespace tb
