// The selection criteria palette (modeless palette dialog 1301): the user turns criteria on (element
// type, pen, line type, fill, material, layer, elevation, name, element ID, font), and Select or
// Deselect runs find and select with them (edit/select_criteria.h). The palette edits the system's
// find criteria record, which it keeps across openings.
//
// Which item sets which field (check box, then the items that give its value; editing a value item
// checks its box):
//   35 / 36 type pop-up -> typeOn, tool     6 / 8, 9 pen field and pop-up -> penOn, pen
//   10 / 11 -> lineTypeOn, lineType         12 / 13 -> fillOn, fill (43 its name)
//   14 / 15 -> materialOn, material         16 / 17 layer list (1305) -> layerOn, layer (19 its name)
//   18 / 21, 23, 25 -> elevOn, elevCmp, elev
//   26 / 28, 30 -> nameMode, namePattern (32 the name list, 1306)
//   27 / 29, 31 -> idMode, idPattern        33 / 34 font pop-up -> fontOn, font
// Item 23 shows the elevation above the current story, 25 the absolute one; 22 names the current
// story; 39 counts the selection; 5 (only with the marquee tool and a marquee drawn) keeps the search
// inside the marquee; 3 selects and 2 deselects.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kCriteriaPaletteId = 1301;

// The tool kind of an entry of the type pop-up (anything else reads as walls), and the entry that
// shows a kind (any other kind shows entry 1).
int16_t CritTypeOfEntry(int16_t entry);
int16_t CritEntryOfType(int16_t kind);
// The text of item 22: text up to its trailing digits (and a hyphen in front of them) with the
// story's shown number appended. out holds 256 bytes.
void StoryLabelText(const char* text, int16_t shownNumber, char* out);

// Opens the palette (or brings it to the front) showing the criteria; count is the selection count
// shown (negative: counted now).
void OpenCriteriaPalette(int32_t count);
// Rewrites items 5, 39, 22 and 23 after tool, story and selection changes.
void UpdSelCritPalette();
void CriteriaPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event);
// Reads the palette into the find criteria and selects (select) or deselects the matching elements.
void ApplyCriteria(tb::WindowPtr window, bool select);
// Reads the items of the current palette dialog into the find criteria.
void ReadCriteria();
// The palette closes: its values are kept in the find criteria.
void CloseCriteriaPalette(tb::WindowPtr window);
// The criteria palette's part of enabling the palette commands (windows/palette_dispatch.h
// EnablePaletteCmds): reads the palette into the find criteria and dims Select and Deselect when
// disabled or when no criterion and no marquee can serve.
void EnableCriteriaPalette(bool enable);
// Fills the dispatcher's seams of the criteria palette and the refresh of the tool palettes.
void InstallCriteriaPalette();
