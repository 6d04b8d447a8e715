// The settings, story and plan text sections of the old plans (the ids the current version no longer
// writes): each fixed body is read whole, swapped field by field for a file of the other byte order,
// and its values put into the records of the current settings sections (their images, through the
// settings module, which applies what a current section applies: the tool, the scale, the colours,
// the id counter), the story list or the plan text.
//
// A section shorter than its body is refused (-1) before anything changes; bytes after the body are
// stepped over by the section loop.
#pragma once

#include <cstdint>

// True for an id read here: 104, 106, 111, 143, 232, 240, 241, 253, 255 to 259, 275 to 283, 285
// to 289, 292, 298, 301 (the 3D environment), 1003 and 1004. Sections 277 to 280 go into the library-part tools' settings
// blocks: the window's and the door's (the records of sections 317 and 318) and the object's and
// the lamp's (their tools' settings records). The counts read from 104 and 275 are checked
// against the section (and 275's against its list's capacity); the zoom history count of 111 and
// 288 is kept within the 20 boxes there are.
bool IsOldSettingSect(int16_t id);
// Reads the body of such a section (its head read, length bytes follow). 0; -1 for a damaged
// section; the stream's or memory error.
int16_t ReadOldSettingSect(int16_t id, int32_t length);

// Section 1003, one font of the plan (a 70-byte head whose int16 at 0 is the file's font number,
// then the name with a length byte): a font whose local number differs from the file's adds the
// pair to the font map. -1 for a name that runs past the section or a full map.
int16_t ReadOldFontEntry(int32_t length);

// Sections 1005 to 1013: one attribute kind each (cities, composites, fills, layers, layer
// combinations, line types, materials, pens, dimension standards) as an old attribute block of
// this machine's order, replacing the kind's block. A merge (skipSettings) and a read from memory
// leave pens, cities, layer combinations and dimension standards as they are, as the current
// attribute sections do. *attrsRead (may be nil) is set in every case.
bool IsOldAttrSect(int16_t id);
int16_t ReadOldAttrSect(int16_t id, int32_t length, bool skipSettings, uint8_t* attrsRead);

// Sections 241 (names with a length byte) and 289 (zero-terminated names): length / 52 entries of
// 52 bytes become the story entries. -1 for a length that is not a whole number of entries.
int16_t ReadOldStories(int16_t id, int32_t length);
// Section 1004: a 70-byte head, dropped, and the plan text. -1 for a section shorter than the head.
int16_t ReadOldPlanText(int32_t length);

// The view sections of the previous version: 321 into the record of 473, 322 into 474 and 475, 325
// into 476 and 330 into 515. Each reads its fixed body whatever the stored length (a shorter section
// is -1; the bytes after the body are stepped over by the section loop).
bool IsOldViewSect(int16_t id);
int16_t ReadOldViewSect(int16_t id, int32_t length);

// The fixed body size of a settings id read here (0 for another id, and for 241, 289, 1004), and
// whether every value of its table lies inside that body and inside the current record it fills.
int32_t OldSettingBodySize(int16_t id);
bool OldSettingTableFits(int16_t id);
