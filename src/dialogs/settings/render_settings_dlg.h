// The rendering settings dialog (751): four pages on one pair of OK and Cancel buttons and a page
// pop-up (item 3): 1 rendering options (items 4-36), 2 picture size and background (37-75), 3 the
// rendered range, brightness and colour mode (98-117), 4 the memory estimate (76-97). The pages edit
// a working copy of the 3D environment's rendering settings (EnvSettings, M/store/env_record.h),
// written back only on OK (or item 112, which then continues the rendering).
#pragma once

#include <cstdint>

#include "M/store/env_record.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// What the dialog asks of the 3D engine and the renderer, which sit above it (filled at start-up;
// the defaults answer as a program without them).
struct RenderSettingsSources {
  // The JPEG library is loaded: JPEG pictures are offered as backgrounds.
  bool (*hasJPEGLib)();
  // The 3D model holds what the sources' options need.
  bool (*modelReadyForOptions)(bool optionA, bool optionB);
  // The renderer's memory need in bytes for the settings (negative: not known) and a further count.
  int32_t (*estimateMemory)(int16_t width, int16_t height, int16_t rangeTop, int16_t rangeBottom, int16_t flag2,
                            int16_t method, int16_t level, bool sourceOption, bool option1, bool option7,
                            int32_t* further);
  // Shows the last rendered picture again with the exposure just applied (item 112).
  void (*showLastRenderImage)();
  // The 3D view option word (bit 0x80: shadows shown).
  int32_t (*getView3DFlags)();
  void (*setView3DFlags)(int32_t flags);
  // The installed picture add-ons' kinds (the engine pop-up offers them after the built-in engine)
  // and a kind's name (64 bytes).
  const int16_t* (*pictureAddOns)(int16_t* count);
  bool (*addOnName)(int16_t kind, char* name);
  // The chosen rendering add-on's kind (-1: the built-in engine), kept where the plan and the
  // preferences store it.
  int16_t (*curRenderAddOn)();
  void (*setCurRenderAddOn)(int16_t kind);
};
RenderSettingsSources& GetRenderSettingsSources();
void ResetRenderSettingsSources();

// The chosen rendering engine: the chosen add-on's index in the picture add-ons' list, -1 the
// built-in one.
int16_t RenderEngineIndex();
// The chosen picture add-on's kind; -1 for the built-in engine or a kind the list no longer holds.
int16_t ChosenRenderAddOn();

// Opens the dialog on page startPage (1 to 4).
void DoRenderSettingsDlg(int16_t startPage);

// ---- The pages (each runs its modal loop; returns 1 OK, 2 Cancel, 112, or 3 for another page) ----
int16_t RenderOptionsPage();
int16_t RenderSizePage();
int16_t RenderRangePage();
int16_t RenderMemoryPage();

// Page 2. The working copy, and the proportion (height / width) and rectangle of the 3D window.
bool SetupRenderSizePage(EnvSettings* work, double aspect, const tb::Rect& winRect);
void ApplyRenderSizePage(EnvSettings* work);
// Releases the background picture read for the page.
void DisposeRenderSizePage();
// Reads the picture file named by ref (kind 0: recognised from the file) as the page's background
// picture; a picture whose frame is empty or larger than 32000 pixels is refused. On failure, with
// report, note alert 'STR ' 603. True when a picture was read.
bool ReadBgPicture(const EnvFileRef& ref, char kind, bool report);
// The Open dialog for the picture kinds; on a choice ref names the file and the picture is read.
bool ChooseBgPicture(EnvFileRef* ref);
// The largest rectangle of the proportions width : height centred in box; empty when box is empty or
// a size is below 1.
tb::Rect FitRectInRect(double width, double height, const tb::Rect& box);

// The brightness item's value (0 to 200) of a stored brightness b (255 neutral), and back.
int16_t BrightnessItemOf(int32_t b);
int32_t BrightnessOfItem(int16_t c);

// The process memory: partition and free bytes from the process's information, free bytes of the
// scratch volume. True when the process information was had. With writeReport (and the information
// had) four report lines: the program's folder and name, then the partition and the free memory in
// kilobytes and the scratch volume's free space in megabytes (string list 2016, entries 3 to 5).
bool GetMemoryInfo(uint32_t* partition, uint32_t* freeBytes, uint32_t* diskFree, bool withProcessInfo,
                   bool writeReport = false);
// The memory lines with which a report window opened anew begins.
void ReportMemory();
