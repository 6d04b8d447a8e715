// The settings sections of plan and settings files: the working settings of the tools, the plan, the
// page setup, the views, listings, rendering and 3D, and the counters that continue from one run to
// the next. Each is one section of fixed id and (mostly) fixed length.
//
// The settings belong to the modules that use them. Where such a module exists the section takes its
// values from it and gives them back on reading (the unique-id counters, the current camera set, the
// current tool, the drawing scale, the plan fonts, the 3D colour block, the print record, the add-on
// data). The rest are kept here as the section images, in the layouts the file format gives them, for
// their modules to take over; they are written and read back unchanged.
//
// Data of the other byte order are swapped field by field where the layout is known. Module records
// kept whole whose field layout belongs to a module not built yet cannot be swapped: from a file of
// the other byte order they are left as they were (never taken half-converted).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/toolbox/types.h"
#include "planfile/view_keyframes.h"

// The fixed length of a settings section; 0 for an id that is not a fixed-size settings section
// (310, 332, 303, 300 and 156 are variable).
// The element listing's settings that a plan keeps in section 460 (88 bytes): gathered into the
// section when a plan is saved and taken from it when one is read (false: refused, the settings
// stay). Installed at start-up; without them the section's bytes are kept as read. The room
// listing's settings (48 bytes) go likewise into the first record of section 458.
struct ListSettingsSectHooks {
  void (*gather)(uint8_t* img);
  bool (*take)(const uint8_t* img);
  void (*gatherRooms)(uint8_t* img);
  bool (*takeRooms)(const uint8_t* img);
};
void SetListSettingsSectHooks(const ListSettingsSectHooks& hooks);

// The plan's 3D projection record (the 3D views own it), the first 176 bytes of section 311: gathered
// into the section when a plan or settings file is written, taken from it when one is read (false:
// refused, the record stays), and set back to a new plan's record when the settings are reset.
// Installed at start-up; without them the record's bytes are kept as read.
struct ProjSettingsSectHooks {
  void (*gather)(uint8_t* rec);
  bool (*take)(const uint8_t* rec);
  void (*reset)();
};
void SetProjSettingsSectHooks(const ProjSettingsSectHooks& hooks);

int32_t SettingSectSize(int16_t id);
bool IsSettingSect(int16_t id);

// The image of a fixed-size section as it would be written now (the module values filled in).
// False for an id that is not one; buf holds SettingSectSize(id) bytes.
bool GetSettingSect(int16_t id, uint8_t* buf);
// Takes an image in this machine's order as if it had been read (the module values set).
bool PutSettingSect(int16_t id, const uint8_t* buf);

// Writes the settings sections to PlanRefNum in their order; with sectionWindowOnly section 313
// alone. The first failing code; 1 when the counted list 310 has a negative count.
int16_t WriteSettingSects(bool sectionWindowOnly);

// Reads the body of settings section id (its head already read) of the given stored length through
// the stream, swaps it when SwapOnRead, and stores it. A fixed-size section whose stored length is
// not its size is stepped over. Codes: 0, -1 for a damaged counted list, the read errors.
// inSettingsFile: the settings-file loader reads (some counters and the scale are kept then).
int16_t ReadSettingSect(int16_t id, int32_t length, bool inSettingsFile);

// The plan's library part list (sections 156 and 465): int32 a, int32 b, a bytes of names, b bytes
// of int32 offsets of the name entries. Kept as read for writing back; nil handles when none.
void GetPlanLibPartList(tb::Handle* names, tb::Handle* index);
// Takes the two handles (owned from then on; the previous ones are disposed).
void SetPlanLibPartList(tb::Handle names, tb::Handle index);
// Whether the placed doors, windows, objects, lamps and rooms name parts of the loaded library (set
// by the binding and for a new plan) or still the indices of the list last read (cleared by
// ReadLibPartList). While bound and a library part is loaded, the list written is the loaded
// library's; otherwise the list as read.
void SetPlanPartsBound(bool bound);
bool PlanPartsBound();
int16_t WriteLibPartList(int16_t id);
int16_t ReadLibPartList(int32_t length);

// The view keyframe list of section 332 in its stored form (planfile/view_keyframes.h holds the
// list): the 40-byte state whose int32 at 0 counts the 120-byte records after it.
constexpr int32_t kViewEntrySize = 120;
// A block in that form (state, then records) becomes the keyframe list, its state checked against
// the records it holds; the block is taken over. False, and the list as it was, without memory.
bool TakeStoredViewList(tb::Handle block);

// Replaces the counted list of section 310 (an 8-byte head whose int16 at 6 counts the 80-byte
// entries) with a list made elsewhere (taken over; nil: none).
void SetCountedList(tb::Handle list);

// The 56-byte 3D colour and light block (section 312) from the other byte order into this one.
void Swap3DColorBlock(uint8_t* block);

// An element id counter read from a file, kept within 1 .. kMaxIdCounter so that counting it up
// can never overflow.
constexpr int32_t kMaxIdCounter = 0x7FFF0000;
int32_t BoundIdCounter(int32_t counter);

// Everything the settings sections hold, module values included, parked while a plan is read so
// that a read that fails can put it all back.
struct SettingSectsState {
  std::map<int16_t, std::vector<uint8_t>> images;
  tb::Handle handles[4];  // copies: list 310, the view keyframes, the library part list
  ViewKeyList viewKeyList;
  std::vector<uint8_t> env;  // the 3D environment record
  std::vector<uint8_t> libTools;  // the object and lamp tools' settings, which old plans set
  bool partsBound;
};
void SaveSettingSects(SettingSectsState* state);
void RestoreSettingSects(SettingSectsState* state);
void DropSettingSects(SettingSectsState* state);

// The settings back to their starting values (empty images and lists).
void ResetSettingSects();
