// The 3D-model build driver: the primitive driver whose slots turn the conversion's primitives into
// bodies of the current 3D model through the script host's body builders (walls, slabs, roofs,
// prisms, free-form bodies, library parts run by their 3D scripts), with a stack of transformation
// steps and cutting planes, and its five entries: the plan's 3D window, a section window, the plan
// window's model for the add-on service, a list of elements, and a fly-through frame.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/transformations.h"
#include "platform/toolbox/windows.h"

struct PrimDriver;

// Builds the model of the plan's 3D window; varValue goes to the scripts as N_ (-1: not a frame),
// extraLevels are progress levels the caller adds after the build. Nil when there is no plan window,
// nothing to convert, or no 3D window could be opened.
tb::WindowPtr Build3DModelPrims(int16_t varValue, int32_t extraLevels);
// The model of a section or elevation window: every story and type of the plan, doors and windows
// when doorsWindowsSetting is positive, the 3D filter put back afterwards. The window, or nil.
tb::WindowPtr BuildSectionModelPrims(tb::WindowPtr window, int32_t extraLevels, std::vector<int32_t>* changedIds,
                                     int16_t doorsWindowsSetting);
// The plan window's model for the add-on service (a filtered pass into the given window).
tb::WindowPtr BuildPlanWinModelPrims(tb::WindowPtr window, int32_t extraLevels);
// The listed elements (type codes and indexes) into a model built from scratch; true when the pass
// was not aborted.
bool BuildListModelPrims(int32_t count, const int16_t* types, const int32_t* indexes);
// A fly-through frame: the library parts of a filtered pass into the plan window's model, each part
// run only when PartKindWanted gives one of kPartKind3DBits for its element. 0.
int16_t BuildMovieFramePrims(int16_t varValue, int32_t extraLevels);

// Which library parts a placed element shows in a 3D model, the element's kind (1 door, 2 window,
// 3 object, 4 lamp) against the part's library kind: 0x4 a door part on a door, 0x8 a window part
// on a window, 0x10 an object part on an object, 0x10000 a lamp part on a lamp; any other pair (a
// macro, a room stamp or a property part among them) 0.
uint32_t PartKindWanted(int16_t elemKind, int16_t partType);
constexpr uint32_t kPartKind3DBits = 0x1001C;

// Current pen 1, layer 1, material 0, no transformation steps, no instance in the model.
void ResetPrimState();
// The 3D build's table (slots 0-22, 24-31).
PrimDriver Make3DBuildDriver();


// A report line: item of string list listId (listId 0: the 'STR ' resource of that id), with text
// appended as " (text)" when given; as a note alert with asAlert, else to the report channel.
void ReportPrimMsg(int16_t item, int16_t listId, const char* text, bool asAlert);

// What the driver holds during a build, for tests.
struct Prim3DState {
  int16_t pen, layer, material;
  int32_t stepCount;         // transformation steps in effect
  int32_t resolution;        // arc resolution
  int16_t ownerKind;
  int32_t ownerIndex, ownerSub, ownerUnId;
  bool buildUnderway;        // between a pass's begin and end
};
const Prim3DState& Get3DBuildState();
// One transformation step (code 1..9, value) of the list, 0-based; false outside it.
bool Get3DBuildStep(int32_t i, int16_t* code, double* value);
// The transformation of the steps in effect.
const Transf* Get3DBuildTransf();
// What the last build made and refused.
struct Prim3DCounts {
  int32_t walls;            // wall bodies built
  int32_t partRuns;         // library-part scripts run
  int32_t failedRuns;       // library-part scripts that failed
  int32_t refusedPolygons;  // slab, roof and prism polygons refused by the check
  int32_t refusedBodies;    // bodies a builder refused
  int32_t partsSkipped;     // library parts whose 3D script draws nothing (not run)
  int32_t cachedParts;      // library-part instances placed from the instance cache
};
const Prim3DCounts& Get3DBuildCounts();

// Places the bodies of instance-cache record entry into the model with tr: a copy sharing the
// topology of the record's bodies placed earlier in this model when tr mirrors as they were placed,
// else (or when sharing fails) rebuilt from the stored data; the first placement in the model becomes
// the one later copies share. 0, or -1111 with nothing appended.
int16_t PlaceCachedInstance(int32_t entry, const Transf* tr);
