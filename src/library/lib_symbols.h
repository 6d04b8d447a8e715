// The library parts' services of their 2D symbols (symbol data: plandraw/symbol_data.h), which the
// program installs as the plan drawing's table (plandraw/lib_part_symbols.h).
//
// A part's data come from its part file (library/lib_part_data.h). Its stored 2D symbol data are
// turned into the drawing's symbol layout record by record; a part with a 2D script is drawn by
// running the script for each placed instance, with the instance's parameter list (its own values,
// its sizes as A and B: library/part_eval.h) and the script globals filled for it, under an
// instruction budget. A part made by the program
// itself (no file) draws each instance through a routine of its own.
#pragma once

#include <cstdint>

#include "geom/transformations.h"

#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/types.h"

// The part services, each the entry of the drawing's table of the same name (LoadLibPartData:
// library/lib_part_data.h).
uint16_t GetLibPartFlags(int32_t libInd);
double GetLibPartNominalWidth(int32_t libInd);
uint8_t GetLibPartBoxHotspots(int32_t libInd);
tb::Handle CopyLibPartSymbol(int32_t libInd);
// A 2D script that spends its instruction budget or its run's ceilings stops: nil (the drawing then
// shows the part's stored symbol), nothing is kept in the evaluated-data cache, and the report window
// names the part once ("2D script of Door1 stopped: it ran too long") until ForgetRunawayReports.
// Without an element (index 0) params, when given, is the parameter list to run with (A and B
// first; the caller keeps it); else the part's own list.
tb::Handle RunLibPart2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params);
// The symbol of a placed instance of a scripted part (element kind and index; index 0: the part for
// the tool's defaults): from the evaluated-data cache (library/eval_cache.h) through the element's
// slot or a record of equal inputs, else from a run of the part's 2D script, whose result is stored
// and the element bound to it. Without an element, params (when given; the caller keeps it) is the
// parameter list to run with. A new handle, or nil.
tb::Handle GetLibPartInst2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params = nullptr);
// A settings dialog's preview: the part's 2D script run with a copy of params and the script globals
// as the caller set them, outside every cache; the box is the stored symbol's. mask1 and mask2 (may
// be nil) receive the globals the run read. A part drawn by the program draws its default for the kind. A new
// handle, or nil when the run failed or ran too long.
tb::Handle RunLibPartPreview2D(int32_t libInd, int16_t kind, tb::Handle params, int32_t unId, const char* idText,
                               uint32_t* mask1, uint32_t* mask2);
// A settings dialog's 3D preview: the part's 3D script built, with params (nil: the part's own) and
// the script globals as the caller set them, into the current model (the caller selects and
// releases it), under an instruction budget. masks (two words, may be nil) receive the globals the
// run read. 0, or -1111 when the part has no file or the run failed.
int16_t RunLibPartPreview3D(int32_t libInd, tb::Handle params, int16_t pen, int16_t material, int32_t unId,
                            const char* idText, uint32_t* masks);
// A part's properties script run with the parameter list (nil: the part's own) and the script
// globals as they are, under the symbol runs' instruction budget; its DESCRIPTOR and COMPONENT output
// goes to the properties slots (the listing's collection). allowOutput: the script may write to its
// file channels. 0, or -1111 when the part has no file or the run failed.
int16_t RunLibPartProps(int32_t libInd, tb::Handle params, int32_t unId, bool allowOutput);
// The surface and volume of the part's 3D model built with the parameter list (nil: the part's own),
// under the model runs' instruction budget. 0, or -1111 (both 0) when the part has no file or the
// run failed.
int16_t CalcLibPartSurfVol(int32_t libInd, tb::Handle params, double* surface, double* volume);
// A placed part's 3D model: the part's 3D script run under tr (nil: none) with the parameter list
// (nil: the part's own) and the caller's 52 global values, its bodies built into the current model
// under the same instruction budget as a preview, so that a runaway script stops with its error and
// the build goes on. flagsOut (may be nil) receives the run's flag word. 0, or -1111 when the part
// has no file or the run failed.
int16_t RunLibPartModel3D(int32_t libInd, tb::Handle params, double* globals, const Transf* tr, int16_t pen,
                          int16_t material, int32_t unId, const char* idText, uint32_t* flagsOut);
// The traits of the part's 3D script (scripthost/run_drivers.h InspectQZL3D) and the two masks of
// the letter variables it reads, each with kPartTraitsValid (library/loaded_lib.h); the script is
// inspected once and the words kept with the part's data. With paramScript (nil: none) the masks
// also name the letters the part's parameter script (RunQZLParamMasks) reads, run once with that
// instance's parameters and globals; when that run fails the masks lose their valid mark. 0, or
// -1111 when the part has no file or its 3D script does not compile (nothing is kept, and the next
// call inspects it again).
struct ParamScriptRun {
  tb::Handle params;       // the instance's parameter records (nil: the part's own)
  const double* globals;   // the 52 global values
};
int16_t GetLibPart3DTraits(int32_t libInd, const ParamScriptRun* paramScript, uint32_t* traits, uint32_t* mask1,
                           uint32_t* mask2);
// Runs the part's 2D script with the parameter list and the script globals as they are: true with the
// new symbol data in *out. mask1 and mask2 (may be nil) receive the globals the run read (globals 0..17
// and 26..51), requestLog (may be nil) a new handle with the run's request answers (nil for none).
bool RunPart2DScript(int32_t libInd, tb::Handle params, tb::Handle* out, int32_t unId, const char* idText,
                     uint32_t* mask1, uint32_t* mask2, tb::Handle* requestLog);
// Drops the element's 2D (or 3D) cache entry: only that entry when its slot also holds the other
// store's, else the element's whole slot (*slotVar becomes 0).
void DropElemBin2D(int32_t* slotVar, int16_t kind, int32_t elemInd);
void DropElemBin3D(int32_t* slotVar, int16_t kind, int32_t elemInd);
void ForgetRunawayReports();

// Makes an entry a part drawn by the program (kind, element index -> a new symbol handle or nil): it
// loads without a file and counts as scripted. False for an index outside the list.
using LibInstanceDrawer = tb::Handle (*)(int16_t kind, int32_t elemInd);
bool SetLibPartInstanceDrawer(int32_t libInd, LibInstanceDrawer drawer);
