/*
 * Holds one live table of writer functions per export target and keeps each entry callable, so a
 * drawer can call through a table without testing for null. The tables start as copies of constant
 * defaults. A Set call overwrites the live table entry by entry, with the default standing in for
 * a null, and a Reset call copies the defaults back whole. The getters hand out the live tables
 * themselves, so whatever was installed last is what the drawers reach.
 */
#include "plandraw/export_sinks.h"

namespace {

// Every writer's default: nothing is written.
template <typename... Args>
void WriteNothing(Args...) {}

// Zero reads as the bracket option being off. WriteNothing cannot stand in here because it returns
// void, so each entry with a result needs a default of its own.
uint8_t NoElemBracket() { return 0; }
// Without an export that makes blocks, a drawer draws the contents as they are.
bool NoExpBlock(int16_t) { return true; }
// The empty braces zero every option byte, so labels and dimensions are not handed over whole.
DxfExportOptsRec NoExportOpts() { return DxfExportOptsRec{}; }
// Of the three possible answers, -1 says that the element has no block, which makes the symbol
// drawer draw the contents; 0 would suppress them.
int16_t NoLibPartInsert(int16_t, int32_t) { return -1; }

// Naming WriteNothing without arguments lets the compiler deduce its parameter list from each
// entry's pointer type. An entry left out of this list would be null, and Take would then have no
// fallback to give, so a new struct member needs a line here as well.
constexpr DxfSinks kDxfDefaults = {
    .begExpElem = WriteNothing,
    .endExpElem = WriteNothing,
    .dxfLine = WriteNothing,
    .dxfArc = WriteNothing,
    .dxfPutPolyline = WriteNothing,
    .dxfSolid = WriteNothing,
    .dxfHotspot = WriteNothing,
    .dxfNewFillBlock = WriteNothing,
    .dxfSolidPoly = WriteNothing,
    .dxfPolyArcs = WriteNothing,
    .dxfPoly = WriteNothing,
    .dxfPutText = WriteNothing,
    .dxfPutLabel = WriteNothing,
    .begExpBlock = NoExpBlock,
    .endExpBlock = WriteNothing,
    .dxfPutWinDim = WriteNothing,
    .dxfElemBracket = NoElemBracket,
    .dxfExportOpts = NoExportOpts,
    .dxfLibPartInsert = NoLibPartInsert,
    .dxfSeqEnd = WriteNothing,
};

// No entry of this table returns a value, so the one template serves them all.
constexpr PagemondeSinks kPagemondeDefaults = {
    .putPQBegGroup = WriteNothing,
    .putPQBegAutoGroup = WriteNothing,
    .putPQEndAutoGroup = WriteNothing,
    .putPQLineRec = WriteNothing,
    .putPQMarkerLine = WriteNothing,
    .putPQArc = WriteNothing,
    .putPQCircle = WriteNothing,
    .pqPutPolyFill = WriteNothing,
    .putPQSpline = WriteNothing,
    .putPQHotspot = WriteNothing,
    .putPQPicture = WriteNothing,
    .putPQNoteText = WriteNothing,
    .putPQText = WriteNothing,
    .pqSetDerivedLayer = WriteNothing,
    .pqResetLayer = WriteNothing,
};

constexpr LibMakerSinks kLibMakerDefaults = {
    .writeLineToPlanFile = WriteNothing,
};

constexpr QzlSinks kQzlDefaults = {
    .qzlPutLine = WriteNothing,
    .qzlPutPolyline = WriteNothing,
    .qzlPutArc = WriteNothing,
    .qzlPutCircle = WriteNothing,
    .qzlPutSpline = WriteNothing,
    .qzlPutPolyFill = WriteNothing,
    .qzlPutPolygon = WriteNothing,
    .qzlPutPicture = WriteNothing,
    .qzlPutNoteText = WriteNothing,
    .qzlPutTextBlock = WriteNothing,
    .qzlPutSymbol = WriteNothing,
};

constexpr PlanDumpSinks kPlanDumpDefaults = {
    .dumpWallHead = WriteNothing,
    .dumpLibPartElem = WriteNothing,
};

// Copying constexpr tables is constant initialisation, so these hold their defaults before any
// start-up code runs, and installing from another file's static initialiser cannot be undone by a
// later one here.
DxfSinks gDxf = kDxfDefaults;
PlanDumpSinks gPlanDump = kPlanDumpDefaults;
PagemondeSinks gPagemonde = kPagemondeDefaults;
LibMakerSinks gLibMaker = kLibMakerDefaults;
QzlSinks gQzl = kQzlDefaults;

// All three arguments must have the same pointer type, so an entry paired with a default of
// another signature fails to compile.
template <typename F>
void Take(F& to, F from, F fallback) {
  // The fallback is the default and not the value already in the table: installing a table that
  // sets only dxfLine puts every other entry back to its default, even if an earlier call had
  // filled it.
  to = from != nullptr ? from : fallback;
}

}  // namespace

// Each entry of the table in use takes the installed one, or its default when that is null.
#define TAKE_SINK(table, defaults, entry) Take(table.entry, sinks.entry, defaults.entry)

// The reference stays valid for the whole run and shows later Set and Reset calls; a caller that
// copies the struct keeps the old entries.
const DxfSinks& GetDxfSinks() { return gDxf; }

// Replaces the whole table and does not merge with the previous one. Each member needs its own
// line: one missing here would silently keep its old value when a new table is installed.
void SetDxfSinks(const DxfSinks& sinks) {
  TAKE_SINK(gDxf, kDxfDefaults, begExpElem);
  TAKE_SINK(gDxf, kDxfDefaults, endExpElem);
  TAKE_SINK(gDxf, kDxfDefaults, dxfLine);
  TAKE_SINK(gDxf, kDxfDefaults, dxfArc);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPutPolyline);
  TAKE_SINK(gDxf, kDxfDefaults, dxfSolid);
  TAKE_SINK(gDxf, kDxfDefaults, dxfHotspot);
  TAKE_SINK(gDxf, kDxfDefaults, dxfNewFillBlock);
  TAKE_SINK(gDxf, kDxfDefaults, dxfSolidPoly);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPolyArcs);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPoly);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPutText);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPutLabel);
  TAKE_SINK(gDxf, kDxfDefaults, begExpBlock);
  TAKE_SINK(gDxf, kDxfDefaults, endExpBlock);
  TAKE_SINK(gDxf, kDxfDefaults, dxfPutWinDim);
  TAKE_SINK(gDxf, kDxfDefaults, dxfElemBracket);
  TAKE_SINK(gDxf, kDxfDefaults, dxfExportOpts);
  TAKE_SINK(gDxf, kDxfDefaults, dxfLibPartInsert);
  TAKE_SINK(gDxf, kDxfDefaults, dxfSeqEnd);
}

void ResetDxfSinks() { gDxf = kDxfDefaults; }

const PagemondeSinks& GetPagemondeSinks() { return gPagemonde; }

// As with the DXF table, a member added to the struct must be added both here and to
// kPagemondeDefaults.
void SetPagemondeSinks(const PagemondeSinks& sinks) {
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQBegGroup);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQBegAutoGroup);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQEndAutoGroup);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQLineRec);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQMarkerLine);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQArc);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQCircle);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, pqPutPolyFill);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQSpline);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQHotspot);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQPicture);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQNoteText);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, putPQText);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, pqSetDerivedLayer);
  TAKE_SINK(gPagemonde, kPagemondeDefaults, pqResetLayer);
}

void ResetPagemondeSinks() { gPagemonde = kPagemondeDefaults; }

const LibMakerSinks& GetLibMakerSinks() { return gLibMaker; }

// With a single entry, passing an empty table has the same effect as the reset below.
void SetLibMakerSinks(const LibMakerSinks& sinks) { TAKE_SINK(gLibMaker, kLibMakerDefaults, writeLineToPlanFile); }

void ResetLibMakerSinks() { gLibMaker = kLibMakerDefaults; }

const PlanDumpSinks& GetPlanDumpSinks() { return gPlanDump; }

// Either dump entry may be installed alone; the other then writes nothing.
void SetPlanDumpSinks(const PlanDumpSinks& sinks) {
  TAKE_SINK(gPlanDump, kPlanDumpDefaults, dumpWallHead);
  TAKE_SINK(gPlanDump, kPlanDumpDefaults, dumpLibPartElem);
}

void ResetPlanDumpSinks() { gPlanDump = kPlanDumpDefaults; }

const QzlSinks& GetQzlSinks() { return gQzl; }

// The argument is only read during the call, so the caller's table may be a temporary.
void SetQzlSinks(const QzlSinks& sinks) {
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutLine);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutPolyline);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutArc);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutCircle);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutSpline);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutPolyFill);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutPolygon);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutPicture);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutNoteText);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutTextBlock);
  TAKE_SINK(gQzl, kQzlDefaults, qzlPutSymbol);
}

// Assigns the struct whole, so unlike the Set function it needs no change when an entry is added.
void ResetQzlSinks() { gQzl = kQzlDefaults; }

#undef TAKE_SINK
