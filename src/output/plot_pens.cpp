/*
 * Maps the logical pens of a drawing to what the driver selects, in one of two ways. With fixed
 * pens, BeginPenPasses and the first NextPenPass set up the tables, a learning pass marks the pens
 * asked for through ActivePen, EndPassDrawing turns them into physical pens, and MorePenPasses
 * steps through those, one drawing pass for each. With direct pens, ActivePen passes on the pen's
 * colour and width as a request. Either way the driver hears of a request when ApplyPendingPen
 * runs, which must be before the geometry it is meant for.
 */
#include "output/plot_pens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/record_store.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"

namespace {

constexpr int16_t kLastLogPen = 99;
constexpr int kMaxSlots = 256;

// Pen-pass state, from BeginPenPasses to EndWholePlot.
bool directPens = false;
bool onePhysPen = false;
bool firstPass = false;
int16_t gPensIn[9] = {};
// The highest carousel number that holds pens, so empty carousels below it are counted too.
int16_t gCarouselCount = 0;
// The pen count of the fullest carousel; it is the stride of the physical pen numbers.
int16_t gMaxPens = 0;
int32_t gTotalPhys = 0;
std::vector<uint8_t> usedPhysPen;
// In the learning pass 1 marks a pen asked for; EndPassDrawing then overwrites each mark with the
// result of AvailPhysPen.
std::vector<int8_t> usedLogPen;
std::string currDrawName;
// 0 during the learning pass, in which nothing is drawn, else the physical pen whose pass is
// running.
int16_t curPhysPass = 0;
int16_t curCarousel = -1;  // carousel last selected in the pass
int16_t curPlace = -1;     // place last selected in it

// The plot's own pen places: read from the pen attributes when the passes begin, and changed only
// for the plot by AssignPlotPens.
int16_t gPenCarousel[kLastLogPen + 1] = {};
int16_t gPenStock[kLastLogPen + 1] = {};

// Pen requests, shared with the plot run.
int32_t gReqPen = 0;
int32_t gReqWidth = 0;  // micrometres
uint16_t gReqColour[3] = {0, 0, 0};
bool gPenChangePending = false;
int32_t gCurPen = 0;  // the plotter pen (or slot) in use; 0 none yet
int16_t gRunCarousel = 1;  // the plot's current carousel

struct PenSlot {
  int16_t next;
  uint16_t rgb[3];
  int32_t width;
};
// A linked list by slot number, most recently used first: gCurPen is its head, and next == 0 ends
// it, so slot 0 is never handed out.
PenSlot gSlots[kMaxSlots + 1] = {};
int16_t gNextFreeSlot = 1;

bool ReadLogPen(int16_t pen, PenRec* rec) {
  const char* p = GetAttrRec(kAttrPen, pen);
  if (p == nullptr) return false;
  std::memcpy(rec, p, sizeof *rec);
  return true;
}

bool PenColours() { return (CurPlds().flags & kPlfPenColours) != 0; }

// The complement of each component: pure red (65535, 0, 0) gives (0, 65535, 65535).
void ToCMY(const uint16_t rgb[3], uint16_t cmy[3]) {
  for (int i = 0; i < 3; ++i) cmy[i] = static_cast<uint16_t>(65535 - rgb[i]);
}

uint16_t GammaComponent(uint16_t c) {
  const double g = 1.0;  // the plot gamma; no setting changes it
  if (std::fabs(g - 1.0) < 0.001) return c;
  return static_cast<uint16_t>(std::lround(std::pow(c / 65535.0, g) * 65535.0));
}

// With force the width is ignored, and on a plotter without definable colours the colour is, so a
// slot is not redefined for a difference that does not count.
bool SlotMatches(const PenSlot& s, bool force) {
  const bool widthOk = force || s.width == gReqWidth;
  const bool colourOk = !PenColours() || std::memcmp(s.rgb, gReqColour, sizeof s.rgb) == 0;
  return widthOk && colourOk;
}

// Gives the slot in use the requested colour and width and sends both. A reused slot keeps its old
// width when force is set; a new one has none yet and takes the request. The slot stores the
// colour before gamma, since SlotMatches compares it with raw requests.
void DefinePenSlot(bool force, bool isNew) {
  PenSlot& s = gSlots[gCurPen];
  if (!force || isNew) s.width = gReqWidth;
  std::memcpy(s.rgb, gReqColour, sizeof s.rgb);
  uint16_t c[3], cmy[3];
  for (int i = 0; i < 3; ++i) c[i] = GammaComponent(s.rgb[i]);
  ToCMY(c, cmy);
  // Buffered segments belong to the pen still selected in the driver, so they must go out before
  // it changes.
  FlushPlotBuffers();
  double scale = CurPlpa().scale;
  if (!(scale > 0.0)) scale = 1.0;
  // Micrometres to millimetres on the paper: 350 at a paper scale of 2 gives 0.175.
  const double widthMM = s.width / scale * 0.001;
  if ((CurPlds().flags & kPlfAttrsFirst) != 0) {
    PlotPenWidth(gCurPen, widthMM);
    PlotPenColour(gCurPen, c, cmy);
    PlotPenUp();
    PlotSelectPen(gCurPen);
  } else {
    PlotPenUp();
    PlotSelectPen(gCurPen);
    PlotPenWidth(gCurPen, widthMM);
    PlotPenColour(gCurPen, c, cmy);
  }
}

// Puts the next unused slot at the head of the list. For the first slot gCurPen is still 0, which
// becomes the end mark.
void NewPenSlot() {
  gSlots[gNextFreeSlot].next = static_cast<int16_t>(gCurPen);
  gCurPen = gNextFreeSlot;
  ++gNextFreeSlot;
}

// Unlinks s, whose predecessor is prev, and makes it the head. With 3, 2, 1 in the list, moving 1
// (prev 2) gives 1, 3, 2.
void PenSlotToFront(int16_t prev, int16_t s) {
  gSlots[prev].next = gSlots[s].next;
  gSlots[s].next = static_cast<int16_t>(gCurPen);
  gCurPen = s;
}

// Looks for a matching slot behind the head, which the caller has already tested. A hit is
// selected without being redefined; otherwise a new slot is taken while the limit allows, and
// after that an old one is reused.
void FindPenSlot(bool force) {
  int16_t prev = static_cast<int16_t>(gCurPen);
  int16_t s = gSlots[gCurPen].next;
  int guard = 0;
  while (s != 0 && guard++ < kMaxSlots) {
    if (SlotMatches(gSlots[s], force)) {
      FlushPlotBuffers();
      PenSlotToFront(prev, s);
      PlotPenUp();
      PlotSelectPen(gCurPen);
      return;
    }
    // Stops on the last slot instead of running past it, so that s and prev still name it and its
    // predecessor for the reuse below.
    if (gSlots[s].next == 0) break;
    prev = s;
    s = gSlots[s].next;
  }
  const int limit = std::min<int>(CurPlds().pensPerCarousel, kMaxSlots);
  if (limit > gNextFreeSlot) {
    NewPenSlot();
    DefinePenSlot(force, true);
    return;
  }
  // The last slot of the list is the least recently used: it is moved to the front and redefined.
  if (s != 0 && s != gCurPen) PenSlotToFront(prev, s);
  // With a single slot in the list s is 0, nothing is moved, and the current slot itself is
  // redefined.
  DefinePenSlot(force, false);
}

// Sends the stored attributes of a place in the current carousel, or nothing when it has no
// record. The record holds cyan, magenta and yellow, so the colour is turned into RGB for the
// gamma step and back again.
void SetPhysPenAttrs(int32_t pen) {
  PlpnRec rec{};
  if (!ReadCarouselPen(gRunCarousel, static_cast<int16_t>(pen), &rec)) return;
  PlotPenWidth(pen, rec.width);
  const uint16_t cmy0[3] = {static_cast<uint16_t>(rec.cyan), static_cast<uint16_t>(rec.magenta),
                            static_cast<uint16_t>(rec.yellow)};
  uint16_t rgb[3], cmy[3];
  for (int i = 0; i < 3; ++i) rgb[i] = GammaComponent(static_cast<uint16_t>(65535 - cmy0[i]));
  ToCMY(rgb, cmy);
  PlotPenColour(pen, rgb, cmy);
  PlotPenParams(pen, rec.param);
}

// Goes upwards through the numbers, which run carousel by carousel, so the passes finish one
// carousel before they turn to the next. 0 means no pen is left.
int16_t FirstUsedPhysPen(int16_t after) {
  for (int32_t p = after + 1; p <= gTotalPhys; ++p) {
    if (usedPhysPen[static_cast<size_t>(p)] != 0) return static_cast<int16_t>(p);
  }
  return 0;
}

}  // namespace

void BeginPenPasses() {
  firstPass = true;
  directPens = PltOptions(10);
  onePhysPen = PltOptions(6);
  usedPhysPen.clear();
  usedLogPen.clear();
  currDrawName.clear();
  for (int16_t pen = 1; pen <= kLastLogPen; ++pen) {
    PenRec rec{};
    const bool has = ReadLogPen(pen, &rec);
    gPenCarousel[pen] = has ? rec.carousel : 0;
    gPenStock[pen] = has ? rec.stock : 0;
  }
}

// Must follow BeginPenPasses, which refills both tables from the attributes. With n = 8, pen 9
// gets place 1 and pen 99 place 3.
void AssignPlotPens(int16_t n) {
  if (n <= 0) return;
  for (int16_t pen = 1; pen <= kLastLogPen; ++pen) {
    gPenCarousel[pen] = 1;
    gPenStock[pen] = static_cast<int16_t>((pen - 1) % n + 1);
  }
}

// The first call after BeginPenPasses counts the pens and sizes the tables for the learning pass;
// later calls just forget the carousel.
void NextPenPass() {
  if (directPens) return;
  if (firstPass) {
    firstPass = false;
    usedLogPen.assign(kLastLogPen + 1, 0);
    const int16_t look = PltOptions(1) ? 8 : 1;
    gCarouselCount = 0;
    gMaxPens = 0;
    for (int16_t i = 1; i <= 8; ++i) gPensIn[i] = 0;
    for (int16_t i = 1; i <= look; ++i) {
      gPensIn[i] = GetCarouselPenCount(i);
      if (gPensIn[i] > 0) {
        // If carousels 1 and 3 hold 8 and 6 pens, the count becomes 3, the stride 8 and the total
        // 24.
        gCarouselCount = i;
        gMaxPens = std::max(gMaxPens, gPensIn[i]);
      }
    }
    curPhysPass = 0;
    gTotalPhys = static_cast<int32_t>(gMaxPens) * gCarouselCount;
    usedPhysPen.assign(static_cast<size_t>(gTotalPhys) + 1, 0);
    currDrawName.clear();
  }
  // Matches no carousel, so the next SelectPhysPen selects both carousel and place afresh.
  curCarousel = -1;
}

// Tells whether the drawing is to be run through now. The done flag matters in the learning pass
// alone, where a drawing already learned is skipped.
bool BeginPassDrawing(const std::string& name, bool* doneFlag) {
  if (directPens || curPhysPass != 0) return true;
  if (doneFlag != nullptr && *doneFlag) return false;
  currDrawName = name.substr(0, 255);
  if (doneFlag != nullptr) *doneFlag = true;
  usedLogPen.assign(kLastLogPen + 1, 0);
  return true;
}

bool EndPassDrawing() {
  if (directPens || curPhysPass != 0 || usedLogPen.empty()) return false;
  for (int16_t i = 1; i <= kLastLogPen; ++i) {
    if (usedLogPen[static_cast<size_t>(i)] == 0) continue;
    const int16_t p = PhysPenOfLogPen(i);
    // Pens without a valid place give 0 and get no pass. The upper check is needed too, because
    // with one physical pen the answer is 1 even when no carousel holds a pen.
    if (p > 0 && p <= gTotalPhys) usedPhysPen[static_cast<size_t>(p)] = 1;
    usedLogPen[static_cast<size_t>(i)] = AvailPhysPen(p);
  }
  // The missing-pens report shows nothing.
  return false;
}

// Moves on to the next used pen. Coming from the learning pass it also reports through the flag
// when no pen needs drawing.
bool MorePenPasses(bool* nothingFlag) {
  if (nothingFlag != nullptr) *nothingFlag = false;
  if (directPens) return false;
  if (curPhysPass == 0) {
    curPhysPass = FirstUsedPhysPen(0);
    if (curPhysPass == 0 && nothingFlag != nullptr) *nothingFlag = true;
    return curPhysPass != 0;
  }
  curPhysPass = FirstUsedPhysPen(curPhysPass);
  return curPhysPass != 0;
}

void EndWholePlot() {
  usedPhysPen.clear();
  usedLogPen.clear();
  currDrawName.clear();
  curPhysPass = 0;
  gTotalPhys = 0;
  firstPass = false;
}

// Numbers pens as (carousel - 1) * stride + place: with a stride of 8, carousel 2 and place 3 give
// 11. 0 means the pen has no usable place.
int16_t PhysPenOfLogPen(int16_t pen) {
  if (onePhysPen) return 1;
  if (pen < 1 || pen > kLastLogPen) return 0;
  const int16_t c = gPenCarousel[pen], s = gPenStock[pen];
  if (c >= 1 && c <= gCarouselCount && s >= 1 && s <= gPensIn[c]) return static_cast<int16_t>((c - 1) * gMaxPens + s);
  return 0;
}

// Undoes that numbering and looks for the record: 0 when it exists, 1 when it is missing, -1 when
// there is no pen to look for.
int8_t AvailPhysPen(int16_t p) {
  if (p <= 0 || gMaxPens <= 0) return -1;
  const int16_t carousel = static_cast<int16_t>((p - 1) / gMaxPens + 1);
  const int16_t place = static_cast<int16_t>((p - 1) % gMaxPens + 1);
  return ReadCarouselPen(carousel, place, nullptr) ? 0 : 1;
}

bool ActivePen(int16_t pen, double widthMM) {
  if (pen <= 0) return false;
  if (pen >= 100) {
    // These two numbers draw in every pass and leave the pen request as it is.
    if (pen == 123 || pen == 124) return true;
    WriteDebugMsg("Pen Number >= 100 in ActivePen");
    return false;
  }
  if (directPens) {
    PenRec rec{};
    if (!ReadLogPen(pen, &rec)) return false;
    SetPlotColour(rec.rgb, widthMM < 0.0001 ? rec.width : widthMM);
    return true;
  }
  if (curPhysPass == 0) {
    if (!usedLogPen.empty()) usedLogPen[static_cast<size_t>(pen)] = 1;
    return false;
  }
  if (PhysPenOfLogPen(pen) != curPhysPass) return false;
  SelectPhysPen(curPhysPass);
  return true;
}

void SelectPhysPen(int16_t p) {
  if (p <= 0 || gMaxPens <= 0) return;
  const int16_t carousel = static_cast<int16_t>((p - 1) / gMaxPens + 1);
  if (carousel != curCarousel) {
    if (PLTSelectCarousel(carousel) != 0) WriteDebugMsg("PLTSelectCarousel error in SelectPhysPen");
    curCarousel = carousel;
    // The same place in another carousel is a different pen, so the place has to be asked for
    // again.
    curPlace = -1;
  }
  const int16_t place = static_cast<int16_t>((p - 1) % gMaxPens + 1);
  if (place != curPlace) {
    if (PLTPenSelect(place) != 0) WriteDebugMsg("PLTPenSelect error in SelectPhysPen");
    curPlace = place;
  }
}

int16_t PLTSelectCarousel(int16_t c) {
  if (c < 1 || c > 8) {
    WriteDebugMsg("Invalid carousel number!");
    return 0;
  }
  // Telling the user to put the carousel in needs a port plot on a plotter that cannot change
  // carousels itself; the program's plotters change them.
  gRunCarousel = c;
  // Makes the pen number differ from any real request; otherwise ApplyPendingPen would see the
  // same number and skip the selection.
  gCurPen = 0;
  return 0;
}

int16_t PLTPenSelect(int32_t pen) {
  gReqPen = pen;
  gPenChangePending = true;
  return PlotLatchedError();
}

int16_t SetPlotColour(const uint16_t rgb[3], double widthMM) {
  gPenChangePending = true;
  gReqWidth = PlotRound(widthMM * 1000.0);
  const uint32_t o = PlotOpts().flags;
  if ((o & kPlotColour) != 0 && PenColours()) {
    std::memcpy(gReqColour, rgb, sizeof gReqColour);
  } else if ((o & kPlotGrey) != 0 && PenColours()) {
    // The weights add up to 1 and the fraction is cut off: pure red gives 19594.
    const auto grey = static_cast<uint16_t>(0.114 * rgb[2] + 0.587 * rgb[1] + 0.299 * rgb[0]);
    gReqColour[0] = gReqColour[1] = gReqColour[2] = grey;
  } else {
    // Without colour or grey, everything except pure white is drawn black.
    const bool white = rgb[0] == 65535 && rgb[1] == 65535 && rgb[2] == 65535;
    gReqColour[0] = gReqColour[1] = gReqColour[2] = white ? 65535 : 0;
  }
  return PlotLatchedError();
}

void SetPlotColourOnly(const uint16_t rgb[3]) { SetPlotColour(rgb, 0.0); }

// For fixed pens it selects the requested number if that differs from the pen in use. For
// programmable pens it keeps the current slot if it matches, else finds or defines one.
void ApplyPendingPen(bool force) {
  if (!PltOptions(10)) {
    if (gReqPen == gCurPen) return;
    FlushPlotBuffers();
    gCurPen = gReqPen;
    const bool sendAttrs = (PlotOpts().flags & kPlotPhysPens) != 0;
    const bool first = (CurPlds().flags & kPlfAttrsFirst) != 0;
    if (sendAttrs && first) SetPhysPenAttrs(gReqPen);
    PlotPenUp();
    PlotSelectPen(gReqPen);
    if (sendAttrs && !first) SetPhysPenAttrs(gReqPen);
    gPenChangePending = false;
    return;
  }
  if (gCurPen == 0) {
    NewPenSlot();
    DefinePenSlot(force, true);
  } else if (!SlotMatches(gSlots[gCurPen], force)) {
    FindPenSlot(force);
  }
  gPenChangePending = false;
}

// Zeroing the slots also ends every list, and with no pen in use the first request of the plot is
// really sent.
void ResetPlotPens() {
  gReqPen = 0;
  gReqWidth = 0;
  gReqColour[0] = gReqColour[1] = gReqColour[2] = 0;
  gPenChangePending = false;
  gCurPen = 0;
  gRunCarousel = 1;
  gNextFreeSlot = 1;
  std::memset(gSlots, 0, sizeof gSlots);
}

void GetReqColour(uint16_t rgb[3]) { std::memcpy(rgb, gReqColour, sizeof gReqColour); }
void SetReqColour(const uint16_t rgb[3]) { std::memcpy(gReqColour, rgb, sizeof gReqColour); }
int32_t CurPlotPen() { return gCurPen; }
