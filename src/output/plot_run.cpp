/*
 * Turns lines, circles, arcs, polygons and labels into calls of the plotter driver. BeginPlot
 * loads the driver, opens a file or port and installs its writer; each drawing function then
 * applies the pending pen where it needs one, converts to plotter units and sends call blocks;
 * EndPlot flushes, closes and either completes or drops the output. The believed pen state and
 * position are shared by all of them and save needless commands, so code that sends a block moving
 * the pen must update them. Errors are latched below this layer, which is why most results of Send
 * are ignored.
 */
#include "output/plot_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "base/string_lists.h"
#include "dialogs/files/file_dialogs.h"
#include "output/drivers/hpgl_driver.h"
#include "output/font_registry.h"
#include "output/plot_messages.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_pens.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "output/vector_fonts.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/serial_ports.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 57.29577951308232;
constexpr int16_t kPlotSaveTitle = 14;

bool gPlotOpen = false;
// While it is unknown, neither PlotPenUp nor PenDown skips its command.
int32_t gPenState = 2;  // 0 up, 1 down, 2 unknown
int32_t gCurX = 0, gCurY = 0;
// False after circles, arcs and labels, whose final pen position is not tracked here; the next
// line then starts with a real move.
bool gPosKnown = false;
int16_t gCurShade = 100;
// Added after scaling and turning, so it is in paper millimetres.
double gOriginX = 0.0, gOriginY = 0.0;
// Taken when a plot begins and put back when it ends, so changes to the grey and colour options
// last for one plot.
uint32_t gSavedColourBits = 0;
int16_t gOutRef = 0;  // the file reference of a file output

struct Pt {
  int32_t x, y;
};

// Segments kept for the pen-travel optimisation (plot option 0x40), in plotter units.
struct Seg {
  Pt a, b;
};
// PlotterLine flushes when this many are waiting, which also bounds the search in
// FlushPlotBuffers, whose cost grows with the square of the chains.
constexpr size_t kMaxBufferedSegs = 999;
std::vector<Seg> gSegs;
size_t gLastChain = 0;  // where the nearest-chain scan starts

bool gPortOpen = false;

constexpr int16_t kPortTexts = 18005;
constexpr int16_t kDigitizerPortTexts = 18006;
constexpr int16_t kNoPrinterMsg = 8000;
constexpr int16_t kPrinterOpenMsg = 8001;
constexpr int16_t kPrinterWriteMsg = 8003;

int16_t WriteToFile(const char* bytes, int32_t count) { return WriteFileRef(gOutRef, count, bytes); }
// A port that does not take the bytes lets the user give the plot up (Command-period, then the
// wait question). A failed write is said once (the port then drops the rest); a plot the user gave
// up is not a failure to report.
int16_t WriteToPort(const char* bytes, int32_t count) {
  const int16_t err = w32::WritePort(0, bytes, count, KeepWaitingForPort);
  // An error already latched means a failure was met before, so the message is not repeated.
  if (err == -3 && PlotLatchedError() == 0 && CurPldt().port != 8) {
    const std::string name = PortName(CurPldt().port);
    PlotMessageInd(kPortTexts, 6, name.c_str());
  }
  return err;
}

// Shows its own message on failure, so the caller just passes the error on. -3 is also the result
// when the printer is chosen but there is neither a name nor a spooler queue.
int16_t OpenPlotPort() {
  const PldtRec& t = CurPldt();
  w32::PortSettings s{t.port, t.baud, t.parity, t.stopBits, t.dataBits, t.handshake, {}};
  if (t.port == 8) {
    // The printer of the settings' printer record (its second text), else the spooler's first.
    OpenPlotterFiles(1);
    if (tb::Handle prid = ReadPrid(); prid != nullptr) {
      const char* p = *prid;
      s.queue = p + std::strlen(p) + 1;  // the reader checked that the texts end inside
      tb::DisposeHandle(prid);
    }
    ClosePlotterFiles();
  }
  if (t.port == 8 && s.queue.empty() && w32::ListSpoolerQueues().empty()) {
    // No printer to hand the plot to.
    PlotMessageInd(0, kNoPrinterMsg, nullptr);
    return -3;
  }
  const int16_t err = w32::OpenPort(0, s);
  gPortOpen = err == 0;
  if (err != 0) {
    if (t.port == 8) {
      PlotMessageInd(0, kPrinterOpenMsg, s.queue.c_str());
    } else {
      const std::string name = PortName(t.port);
      PlotMessageInd(kPortTexts, 3, name.c_str());
    }
  }
  return err;
}

int16_t Send(PlotCallBlock& b, const char* data = nullptr) { return CallPlotDriver(&b, data); }

// All arguments start as 0, so a caller fills in just those its selector uses.
PlotCallBlock Block(int32_t selector) {
  PlotCallBlock b{};
  b.selector = selector;
  return b;
}

// Moves with the pen as it is: a travel when up, a stroke when down. The callers set the pen
// first.
void SendPlotTo(Pt p) {
  PlotCallBlock b = Block(9);
  b.args[0] = p.x;
  b.args[1] = p.y;
  Send(b);
  gCurX = p.x;
  gCurY = p.y;
  gPosKnown = true;
}

void PenDown() {
  if (gPenState == 1) return;
  PlotCallBlock b = Block(8);
  Send(b);
  gPenState = 1;
}

bool AtPos(Pt p) { return gPosKnown && gCurX == p.x && gCurY == p.y; }

// Drawing lengths are divided by this to get paper millimetres: with a plot scale of 50 and a
// paper scale of 2, 5000 becomes 50.
double Divisor() {
  double p = CurPlpa().scale;
  if (!(p > 0.0)) p = 1.0;  // a stored paper scale of 0 or less counts as 1
  double s = PlotOpts().scale;
  if (!(s > 0.0)) s = 1.0;
  return s * p;
}

// The printable width and height of the paper (long side across).
void PrintableSides(double* w, double* h) {
  const PlpaRec& pa = CurPlpa();
  const PldsRec& d = CurPlds();
  const int set = pa.marginSet == 2 ? 1 : 0;
  *w = pa.longSide - d.margin3[set] - d.margin1[set];
  *h = pa.shortSide - d.margin4[set] - d.margin2[set];
}

Pt Units(double x, double y) {
  const double u = CurPlds().unitsPerMM;
  return Pt{PlotRound(x * u), PlotRound(y * u)};
}

Pt ToUnits(double x, double y) {
  PlotTransform(&x, &y);
  return Units(x, y);
}

// A dot where the pen is, or at p.
void Dot(Pt p) {
  if (!AtPos(p)) {
    PlotPenUp();
    SendPlotTo(p);
  }
  PenDown();
  // Plotting to the point the pen already stands on is what makes the mark.
  SendPlotTo(p);
}

// Draws the arc as chords. A full circle of radius 15 mm has a chord angle of 4 degrees and so 90
// chords. The count is at least 1 and at most a million, and a negative sweep gives a negative
// step, which runs the other way round.
void PlotArcPolyline(double cx, double cy, double r, double start, double sweep) {
  const double chord = ChordAngle(r);
  const int32_t n = std::max<int32_t>(1, PlotRound(std::min(std::fabs(sweep) * kDegPerRad / chord, 1e6)));
  const double step = sweep / n;
  const Pt first = Units(cx + r * std::cos(start), cy + r * std::sin(start));
  if (!AtPos(first)) {
    PlotPenUp();
    SendPlotTo(first);
  }
  for (int32_t i = 1; i <= n; ++i) {
    // Computed from the start each time, so rounding errors do not add up along the arc.
    const double a = start + i * step;
    PenDown();
    SendPlotTo(Units(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
}

// The media options of the model in use for the port settings' choices: whether each is set and
// its value.
bool MediaOption(int list, int16_t choice, int32_t* value) {
  const PlotterModel* m = CurPlotter();
  *value = 0;
  // Choices count from 1 while bits and values count from 0, hence the range check before the
  // shift.
  if (m == nullptr || choice < 1 || choice > 16 || ((m->mediaSet[list] >> (choice - 1)) & 1u) == 0) return false;
  *value = m->mediaValue[list][choice - 1];
  return true;
}

// Selector 18 when a media option is set: the two flags and the two values.
void SendMediaOptions() {
  int32_t a = 0, b = 0;
  const bool setA = MediaOption(0, CurPldt().mediaA, &a);
  const bool setB = MediaOption(1, CurPldt().mediaB, &b);
  if (!setA && !setB) return;
  PlotCallBlock block = Block(18);
  block.args[0] = setA ? 1 : 0;
  block.args[1] = setB ? 1 : 0;
  block.args[2] = a;
  block.args[3] = b;
  Send(block);
}

// Selector 1 opens the plot: whether the driver makes the copies and how many, the printable size
// in plotter units, the pens per carousel and the six port options, with the start strings as
// data.
void SendPlotOpening() {
  const PldsRec& d = CurPlds();
  PlotCallBlock b = Block(1);
  const bool copies = (d.flags & kPlfCopies) != 0;
  b.args[0] = copies ? 1 : 0;
  b.args[1] = PlotOpts().copies;
  double w = 0, h = 0;
  PrintableSides(&w, &h);
  b.args[2] = PlotRound(w * d.unitsPerMM);
  b.args[3] = PlotRound(h * d.unitsPerMM);
  b.args[4] = d.pensPerCarousel;
  for (int i = 0; i < 6; ++i) b.args[5 + i] = static_cast<int8_t>(CurPldt().options[i]);
  // The handshake string goes first for a serial port, then the initialisation string.
  char data[sizeof d.initStr + sizeof d.hwStr + 1] = {};
  const PldtRec& t = CurPldt();
  if (PlotOpts().outputMode == kPlotToPort && t.port >= 1 && t.port <= 4) {
    const char* hs = t.handshake == 1 ? d.hwStr : (t.handshake == 2 ? d.xonStr : "");
    std::strncat(data, hs, strnlen(hs, sizeof d.hwStr - 1));
  }
  // The lengths are bounded because a full field may lack its ending null. Each piece is cut one
  // short of a field size, so both fit into data together with the null.
  std::strncat(data, d.initStr, strnlen(d.initStr, sizeof d.initStr - 1));
  Send(b, data);
  SendMediaOptions();
}

// The drawing name made safe for a file name.
std::string SafePlotName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // An asterisk becomes '#', and any other character not allowed becomes '_': "A/B*" gives
    // "A_B#".
    if (c == '*') {
      out += '#';
    } else if (!IsFileNameChar(c) || c == '/' ) {
      out += '_';
    } else {
      out += static_cast<char>(c);
    }
  }
  // These two would name directories.
  if (out == "." || out == "..") return std::string(1, '_');
  return out;
}

// Opens the plot's file of that name in the folder: a file of its own that takes the place of an old
// one only when the plot is whole.
int16_t OpenPlotFileIn(int16_t vol, int32_t dirID, char* cname) {
  int16_t dirRef = 0;
  int16_t err = NewDirRef(vol, dirID, &dirRef);
  if (err != 0) return err;
  err = CreateSaveFileRef(dirRef, cname, &gOutRef);
  // Released whether or not the file could be made.
  FreeDirRef(dirRef);
  if (err == 0) {
    err = OpenFileRef(gOutRef, tb::fsWrPerm);
    // The file was just created for this plot, so a failed open removes it again.
    if (err != 0) DeleteFileRef(&gOutRef);
  }
  // EndPlot takes a reference of 0 to mean that there is no file to close.
  if (err != 0) gOutRef = 0;
  return err;
}

// The name travels as a length byte followed by up to 31 characters. Without asking, the file goes
// to the location held for the plot file kind.
int16_t OpenChosenFile(const std::string& name, bool askFile) {
  unsigned char pname[64] = {};
  const size_t n = std::min<size_t>(name.size(), 31);
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, name.data(), n);
  if (askFile && !PutFileDlg(kPlotFileKind, pname, kPlotSaveTitle)) return kPlotCancelled;
  // Checked after the dialog, which may have changed the name; a longer one would not fit cname
  // with its ending null.
  if (pname[0] == 0 || pname[0] > 31) return -37;
  char cname[32] = {};
  std::memcpy(cname, pname + 1, pname[0]);
  int16_t vol = 0;
  int32_t dirID = 0;
  GetDirRefLoc(kPlotFileKind, &vol, &dirID);
  return OpenPlotFileIn(vol, dirID, cname);
}

// A plot into the output folder of the plotter's settings: the first free name of "<name>.PLT",
// "<name>1.PLT" ... "<name>9999.PLT". -43 without an output folder, -48 when every name is taken.
int16_t OpenFolderFile(const std::string& name) {
  std::string folder;
  OpenPlotterFiles(1);
  if (tb::Handle spal = ReadSpal(); spal != nullptr) {
    folder = *spal;  // the reader gives a text ended inside the record
    tb::DisposeHandle(spal);
  }
  ClosePlotterFiles();
  int16_t vol = 0;
  int32_t dirID = 0;
  struct stat st {};
  // An empty setting, a missing path and a path that is no directory all count as no output
  // folder.
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      tb::HostPathToDirID(folder, &vol, &dirID) != tb::noErr) {
    return -43;
  }
  // The name is cut so that the longest numbered name fits 31 characters.
  const std::string base = name.substr(0, 31 - 8);
  for (int i = 0; i <= 9999; ++i) {
    const std::string candidate = base + (i == 0 ? std::string() : std::to_string(i)) + ".PLT";
    if (stat((folder + "/" + candidate).c_str(), &st) == 0) continue;
    char cname[32] = {};
    std::memcpy(cname, candidate.data(), candidate.size());
    return OpenPlotFileIn(vol, dirID, cname);
  }
  return -48;
}

}  // namespace

// Sets up everything plots rely on and picks the plotter in use. -108 means the buffers could not
// be set up, -1 that no plotter model was loaded.
int16_t InitPlotter() {
  ResetPlotOptions();
  gOriginX = gOriginY = 0.0;
  RegisterHpglDriver();
  // The font substitution's defaults ask whether the plotter in use fills polygons.
  VectFontHooks fonts{};
  fonts.driverFillsPolygons = [] { return PltOptions(5); };
  fonts.scanVectFonts = [] { ScanVectFonts(); };
  fonts.findVectFontForName = FindVectFontForName;
  fonts.getVectWidthFactor = GetVectWidthFactor;
  fonts.findVectFontByName = FindVectFontByName;
  fonts.vectFontName = VectFontName;
  SetVectFontHooks(fonts);
  if (!InitPlotBuffers()) return -108;
  if (LoadPlotterModels() <= 0) return -1;
  // The model chosen in the last run, else the first.
  const int16_t chosen = FindCurrentDriver(true, PlotterModelCount(), GetPlotterModel(0));
  SetCurPlotter(chosen >= 0 ? chosen : 0);
  return 0;
}

void ExitPlotter() {
  // A plot still open is finished and its output kept, unlike in BeginPlot, which drops a leftover
  // plot.
  if (gPlotOpen) EndPlot(false);
  FreePlotBuffers();
}

bool PlotIsOpen() { return gPlotOpen; }

// On any error gPlotOpen stays false, so the drawing functions and EndPlot return at once. Ending
// a leftover plot comes first, because that restores the colour options about to be saved here.
int16_t BeginPlot(const std::string& name, bool askFile) {
  if (gPlotOpen) EndPlot(true);
  LatchPlotError(0);
  gSavedColourBits = PlotOpts().flags & (kPlotGrey | kPlotColour);
  if (!InitPlotBuffers()) return -108;
  int16_t err = LoadPlotDriver();
  if (err != 0) return err;
  const std::string safe = SafePlotName(name);
  const uint8_t mode = PlotOpts().outputMode;
  PlotWriter writer{WriteToFile, false};
  int32_t bufSize = kPlotWriteBufSize;
  if (mode == kPlotToChosenFile) {
    err = OpenChosenFile(safe, askFile);
  } else if (mode == kPlotToPort) {
    writer = PlotWriter{WriteToPort, true};
    bufSize = kPlotPortBufSize;
    ResetCancelKeyTicks();
    err = CurPldt().port >= 1 && CurPldt().port <= 8 ? OpenPlotPort() : -3;
  } else {
    err = OpenFolderFile(safe.empty() ? std::string("Plot") : safe);
  }
  // Covers the user's cancel as well as real failures; the driver is already loaded and must be
  // let go.
  if (err != 0) {
    UnloadPlotDriver();
    return err;
  }
  gPlotOpen = true;
  gPenState = 2;
  gPosKnown = false;
  gCurShade = 100;
  gSegs.clear();
  gLastChain = 0;
  // Comes before any drawing, so that the first ApplyPendingPen selects a pen afresh.
  ResetPlotPens();
  BeginPlotOutput(bufSize, writer);
  SendPlotOpening();
  // Nothing is assumed about the pen after the opening call, so the first pen-up and move are
  // really sent.
  gPenState = 2;
  gPosKnown = false;
  return PlotLatchedError();
}

// Flushes while the driver is still loaded, then closes the file or port. The first error wins:
// later steps set err only while it is 0, and any error, like deleteOutput, makes the output be
// dropped instead of completed.
int16_t EndPlot(bool deleteOutput) {
  if (!gPlotOpen) return 0;
  FlushPlotOutput(CurPlotPen());
  int16_t err = PlotLatchedError();
  if (gOutRef != 0) {
    const int16_t closeErr = CloseFileRef(gOutRef);
    if (err == 0) err = closeErr;
    // Completing the file is skipped after an error, so a broken plot does not take the place of
    // an older file.
    if (err == 0 && !deleteOutput) {
      int32_t creator = 0, type = 0;
      GetFileKindInfo(kPlotFileKind, nullptr, nullptr, &creator, &type, nullptr);
      err = FinishSaveFileRef(gOutRef, creator, type);
    }
    if (err == 0 && !deleteOutput) {
      FreeFileRef(&gOutRef);
    } else {
      DeleteFileRef(&gOutRef);
    }
    gOutRef = 0;
  }
  if (gPortOpen) {
    // The port is given time to take the remaining bytes before it is closed; the user can break
    // off the wait.
    const int16_t waitErr = w32::WaitPortOutput(0, KeepWaitingForPort);
    if (err == 0) err = waitErr;
    // A whole plot to the spooler is handed to it now; a broken one is dropped.
    if (err == 0 && !deleteOutput) {
      err = w32::SubmitSpoolerJob(0);
      if (err != 0) PlotMessageInd(0, kPrinterWriteMsg, nullptr);
    }
    w32::ClosePort(0);
    gPortOpen = false;
  }
  UnloadPlotDriver();
  gPlotOpen = false;
  PlotOpts().flags = (PlotOpts().flags & ~(kPlotGrey | kPlotColour)) | gSavedColourBits;
  LatchPlotError(err);
  return err != 0 ? err : PlotLatchedError();
}

double GetPlotScale() { return PlotOpts().scale; }

// Multiplied by the paper scale but not by the plot scale. Sides of 297 and 210 at scale 1 give
// 210 by 297 in orientation 2. Either pointer may be null.
void GetPlotPaperSize(double* w, double* h) {
  const PlpaRec& pa = CurPlpa();
  double p = pa.scale > 0.0f ? pa.scale : 1.0;
  const bool across = pa.orientation == 1 || pa.orientation == 3;
  if (w != nullptr) *w = (across ? pa.longSide : pa.shortSide) * p;
  if (h != nullptr) *h = (across ? pa.shortSide : pa.longSide) * p;
}

void GetPlotMargins(double m[4]) {
  const PlpaRec& pa = CurPlpa();
  const PldsRec& d = CurPlds();
  const int set = pa.marginSet == 2 ? 1 : 0;
  const double p = pa.scale > 0.0f ? pa.scale : 1.0;
  double v[4] = {d.margin1[set] * p, d.margin2[set] * p, d.margin3[set] * p, d.margin4[set] * p};
  // Each quarter turn shifts the margins by one place: orientation 2 gives margins 2, 3, 4, 1. An
  // orientation out of range counts as 1.
  const int turn = pa.orientation >= 1 && pa.orientation <= 4 ? pa.orientation - 1 : 0;
  for (int i = 0; i < 4; ++i) m[i] = v[(i + turn) % 4];
}

void SetPlotOrigin(double x, double y) {
  gOriginX = x;
  gOriginY = y;
}

// Scales to paper millimetres, turns within the printable area, adds the origin and, where the
// plotter has its zero point in the centre, shifts by half the area. With a printable height of
// 200, the scaled point (50, 30) becomes (30, 150) in orientation 2.
void PlotTransform(double* x, double* y) {
  const double k = Divisor();
  double px = *x / k, py = *y / k;
  double w = 0, h = 0;
  PrintableSides(&w, &h);
  switch (CurPlpa().orientation) {
    case 2: {
      const double t = px;
      px = py;
      py = h - t;
      break;
    }
    case 3:
      px = w - px;
      py = h - py;
      break;
    case 4: {
      const double t = px;
      px = w - py;
      py = t;
      break;
    }
    default:
      break;
  }
  px += gOriginX;
  py += gOriginY;
  if ((CurPlds().flags & kPlfCentreOrigin) != 0) {
    px -= w / 2;
    py -= h / 2;
  }
  *x = px;
  *y = py;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3 and mirrored shapes stay
// symmetric. Infinities and NaN give 0, and large values are clamped before the cast, which would
// otherwise be undefined.
int32_t PlotRound(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -2147483647.0, 2147483647.0);
  return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// The angle in degrees that one chord spans for a radius in millimetres: 1 from 30 mm up, growing
// to at most 10 as the radius shrinks. At 30 both formulas give 1, so there is no jump.
double ChordAngle(double r) {
  if (r >= 30.0) return 1.0;
  if (!(r > 0.0)) return 10.0;
  return std::min(10.0, 900.0 / (r * r));
}

void PlotPenUp() {
  if (gPenState == 0) return;
  PlotCallBlock b = Block(7);
  Send(b);
  gPenState = 0;
}

void PlotSelectPen(int32_t pen) {
  PlotCallBlock b = Block(3);
  b.args[0] = pen;
  Send(b);
}

void PlotPenWidth(int32_t pen, double widthMM) {
  if ((CurPlds().flags & kPlfPenWidths) == 0) return;
  PlotCallBlock b = Block(4);
  b.args[0] = pen;
  SetCallFloat(&b, 1, static_cast<float>(widthMM));
  Send(b);
}

// Sends the colour in both forms, RGB in arguments 1 to 3 and CMY in 4 to 6.
void PlotPenColour(int32_t pen, const uint16_t rgb[3], const uint16_t cmy[3]) {
  if ((CurPlds().flags & kPlfPenColours) == 0) return;
  PlotCallBlock b = Block(5);
  b.args[0] = pen;
  for (int i = 0; i < 3; ++i) {
    b.args[1 + i] = rgb[i];
    b.args[4 + i] = cmy[i];
  }
  Send(b);
}

void PlotPenParams(int32_t pen, const float params[3]) {
  const int32_t f = CurPlds().flags;
  if ((f & (kPlfPenParam1 | kPlfPenParam2 | kPlfPenParam3)) == 0) return;
  PlotCallBlock b = Block(6);
  b.args[0] = pen;
  const int32_t bits[3] = {kPlfPenParam1, kPlfPenParam2, kPlfPenParam3};
  for (int i = 0; i < 3; ++i) {
    // Each parameter takes two arguments, a flag that is nonzero when the plotter uses it and then
    // the value.
    b.args[1 + 2 * i] = f & bits[i];
    SetCallFloat(&b, 2 + 2 * i, params[i]);
  }
  Send(b);
}

// Draws the buffered segments in an order that shortens pen-up travel: it joins them into chains,
// then repeatedly takes the chain with an end nearest to the pen and draws it from that end. It
// must run before the pen changes, since the segments do not record their pen.
void FlushPlotBuffers() {
  if (gSegs.empty()) return;
  // Chains: runs of buffered segments each starting where the one before ended.
  struct Chain {
    size_t first, last;
    bool done;
  };
  std::vector<Chain> chains;
  for (size_t i = 0; i < gSegs.size(); ++i) {
    // A chain exists from the second segment on, so index i - 1 is valid whenever it is read.
    const bool joins = !chains.empty() && gSegs[i - 1].b.x == gSegs[i].a.x && gSegs[i - 1].b.y == gSegs[i].a.y;
    if (joins) {
      chains.back().last = i;
    } else {
      chains.push_back(Chain{i, i, false});
    }
  }
  auto dist = [](Pt p, Pt q) {
    // The sum of the x and y distances, in 64 bits because the difference of two 32-bit
    // coordinates can overflow.
    return std::abs(static_cast<int64_t>(p.x) - q.x) + std::abs(static_cast<int64_t>(p.y) - q.y);
  };
  size_t left = chains.size();
  // Starts at the chain drawn last in the previous flush, if that number still exists.
  size_t from = gLastChain < chains.size() ? gLastChain : 0;
  while (left > 0) {
    const Pt pen = gPosKnown ? Pt{gCurX, gCurY} : Pt{0, 0};
    size_t best = chains.size();
    bool backwards = false;
    int64_t bestDist = 0;
    for (size_t k = 0; k < chains.size(); ++k) {
      const size_t c = (from + k) % chains.size();
      if (chains[c].done) continue;
      const int64_t ds = dist(gSegs[chains[c].first].a, pen);
      const int64_t de = dist(gSegs[chains[c].last].b, pen);
      if (best == chains.size() || ds < bestDist) {
        best = c;
        backwards = false;
        bestDist = ds;
      }
      // Strictly smaller, so on a tie the chain is drawn forwards.
      if (de < bestDist) {
        best = c;
        backwards = true;
        bestDist = de;
      }
      // Nothing can be nearer than 0, so the scan stops early.
      if (gPosKnown && bestDist == 0) break;
    }
    Chain& ch = chains[best];
    ch.done = true;
    --left;
    from = best;
    const Pt start = backwards ? gSegs[ch.last].b : gSegs[ch.first].a;
    if (!AtPos(start)) {
      PlotPenUp();
      SendPlotTo(start);
    }
    PenDown();
    if (backwards) {
      // Going backwards, each segment ends at its a. The test compares before it decrements, so
      // the unsigned index also works when first is 0: for segments 4 to 6 it visits 6, 5, 4.
      for (size_t i = ch.last + 1; i-- > ch.first;) SendPlotTo(gSegs[i].a);
    } else {
      for (size_t i = ch.first; i <= ch.last; ++i) SendPlotTo(gSegs[i].b);
    }
  }
  gLastChain = from;
  gSegs.clear();
}

// The order matters: the waiting segments, pen up, selector 2 with the end string, and last the
// bytes still in the write buffer.
int16_t FlushPlotOutput(int32_t) {
  FlushPlotBuffers();
  PlotPenUp();
  PlotCallBlock b = Block(2);
  b.args[0] = (CurPlds().flags & kPlfCopies) != 0 ? 1 : 0;
  b.args[1] = PlotOpts().copies;
  Send(b, CurPlds().endStr);
  return WritePlotBufferRest();
}

int16_t PlotterLine(double x1, double y1, double x2, double y2) {
  if (!gPlotOpen) return PlotLatchedError();
  // Goes before the buffering below, because a pen change flushes the segments of the old pen.
  ApplyPendingPen(false);
  const Pt a = ToUnits(x1, y1), b = ToUnits(x2, y2);
  if ((PlotOpts().flags & kPlotOptimise) != 0) {
    if (gSegs.size() >= kMaxBufferedSegs) FlushPlotBuffers();
    gSegs.push_back(Seg{a, b});
    return PlotLatchedError();
  }
  if (AtPos(a)) {
    PenDown();
    // The pen already stands at the far end, so drawing the line in reverse saves a travel.
    SendPlotTo(b);
  } else if (AtPos(b)) {
    PenDown();
    SendPlotTo(a);
  } else {
    PlotPenUp();
    SendPlotTo(a);
    PenDown();
    SendPlotTo(b);
  }
  return PlotLatchedError();
}

// Without circle support the circle is drawn as chords. A radius that rounds to 0 plotter units
// becomes a dot, and otherwise selector 10 gets the centre, the radius and a chord angle in whole
// degrees.
int16_t PlotterCircle(double cx, double cy, double r) {
  if (!gPlotOpen) return PlotLatchedError();
  ApplyPendingPen(false);
  PlotTransform(&cx, &cy);
  r /= Divisor();
  if ((CurPlds().flags & kPlfCircles) == 0) {
    PlotArcPolyline(cx, cy, r, 0.0, 2.0 * kPi);
    return PlotLatchedError();
  }
  const Pt c = Units(cx, cy);
  const int32_t ru = PlotRound(r * CurPlds().unitsPerMM);
  if (ru == 0) {
    Dot(c);
  } else {
    PlotPenUp();
    PlotCallBlock b = Block(10);
    b.args[0] = c.x;
    b.args[1] = c.y;
    b.args[2] = ru;
    SetCallFloat(&b, 3, static_cast<float>(PlotRound(ChordAngle(ru / CurPlds().unitsPerMM))));
    Send(b);
    // The driver draws the circle on its own, so neither pen position nor pen state is known
    // afterwards.
    gPosKnown = false;
    gPenState = 2;
  }
  return PlotLatchedError();
}

int16_t PlotterArc(double cx, double cy, double sx, double sy, double sweep) {
  if (!gPlotOpen) return PlotLatchedError();
  ApplyPendingPen(false);
  PlotTransform(&cx, &cy);
  PlotTransform(&sx, &sy);
  // The radius is measured after the transformation and so is already in paper millimetres. The
  // turns never mirror, so the sweep keeps its sign.
  const double r = std::hypot(sx - cx, sy - cy);
  const double start = r >= 0.001 ? std::atan2(sy - cy, sx - cx) : 0.0;
  if ((CurPlds().flags & kPlfArcs) == 0) {
    PlotArcPolyline(cx, cy, r, start, sweep);
    return PlotLatchedError();
  }
  Pt c = Units(cx, cy), s = Units(sx, sy);
  Pt e = Units(cx + r * std::cos(start + sweep), cy + r * std::sin(start + sweep));
  // The driver gets the sweep without its sign, so a negative arc is sent from its other end.
  if (sweep < 0) std::swap(s, e);
  const int32_t ru = PlotRound(r * CurPlds().unitsPerMM);
  // Equal ends mean a tiny arc when the sweep is below half a turn, but a full circle when it is
  // large; only the tiny one becomes a dot.
  if (ru == 0 || (s.x == e.x && s.y == e.y && std::fabs(sweep) < kPi)) {
    Dot(s);
    return PlotLatchedError();
  }
  PlotPenUp();
  PlotCallBlock b = Block(11);
  const int32_t v[7] = {c.x, c.y, s.x, s.y, e.x, e.y, ru};
  for (int i = 0; i < 7; ++i) b.args[i] = v[i];
  SetCallFloat(&b, 7, static_cast<float>(std::fabs(sweep) * kDegPerRad));
  SetCallFloat(&b, 8, static_cast<float>(PlotRound(ChordAngle(ru / CurPlds().unitsPerMM))));
  Send(b);
  gPosKnown = false;
  gPenState = 2;
  return PlotLatchedError();
}

// Fills a polygon of one or more contours. Both handles leave entry 0 unused: points holds pairs
// of doubles, and contourEnds holds the number of each contour's last point. Ends of 4 and 7 mean
// points 1 to 4 and 5 to 7.
int16_t PlotterPolygon(int32_t contourCount, tb::Handle points, tb::Handle contourEnds, int16_t percent) {
  if (!gPlotOpen) return PlotLatchedError();
  if (points == nullptr || contourEnds == nullptr || contourCount < 1) return PlotLatchedError();
  const int64_t endsSize = tb::GetHandleSize(contourEnds);
  const int64_t pointCount = tb::GetHandleSize(points) / 16 - 1;
  if (endsSize < static_cast<int64_t>(contourCount + 1) * 4 || pointCount < 1) return PlotLatchedError();
  const PldsRec& d = CurPlds();
  uint16_t saved[3];
  GetReqColour(saved);
  if ((d.flags & kPlfShades) != 0) {
    if (percent != gCurShade) {
      PlotCallBlock b = Block(17);
      b.args[0] = percent;
      Send(b);
      gCurShade = percent;
    }
  } else {
    uint16_t c[3];
    // Without driver shades the colour is mixed towards white: black at 25 percent gives 49151 in
    // each component.
    for (int i = 0; i < 3; ++i) c[i] = static_cast<uint16_t>(65535 + (saved[i] - 65535.0) * percent * 0.01);
    SetReqColour(c);
  }
  // A fill accepts any pen width, so no slot is redefined for its width alone.
  ApplyPendingPen(true);
  int32_t first = 1;
  for (int32_t j = 1; j <= contourCount; ++j) {
    int32_t last = 0;
    std::memcpy(&last, *contourEnds + j * 4, 4);
    // An end beyond the stored points is cut back, so the loop does not read past the handle.
    if (last > pointCount) last = static_cast<int32_t>(pointCount);
    for (int32_t i = first; i <= last; ++i) {
      double xy[2];
      std::memcpy(xy, *points + static_cast<int64_t>(i) * 16, 16);
      const Pt p = ToUnits(xy[0], xy[1]);
      if (i == first) {
        // Selector 14 starts the polygon, 15 each further contour, and 16 closes it after the
        // loop.
        PlotCallBlock b = Block(j == 1 ? 14 : 15);
        b.args[0] = p.x;
        b.args[1] = p.y;
        Send(b);
        gCurX = p.x;
        gCurY = p.y;
        gPosKnown = true;
        if (j == 1) gPenState = 1;
      } else {
        SendPlotTo(p);
      }
    }
    // An empty contour leaves the start where it was for the next one.
    if (last >= first) first = last + 1;
  }
  PlotCallBlock end = Block(16);
  Send(end);
  gPenState = 0;
  // Undoes the shade mixed in above, so later geometry does not inherit the lighter colour.
  SetReqColour(saved);
  return PlotLatchedError();
}

// Converts the text settings to the paper and sends them with selector 12. The direction is turned
// back by the paper's orientation; for one of at least 0 a single full turn brings it back to 0 or
// more. Sizes go both in plotter units and in millimetres, with the sine, cosine and tangent
// worked out ready for the driver.
int16_t PlotterTextAttr(double direction, double slant, double size, double charWidth) {
  if (!gPlotOpen) return PlotLatchedError();
  const double k = Divisor();
  size /= k;
  charWidth /= k;
  const int16_t o = CurPlpa().orientation;
  if (o == 2) direction -= kPi / 2;
  if (o == 3) direction -= kPi;
  if (o == 4) direction -= 3 * kPi / 2;
  if (direction < 0) direction += 2 * kPi;
  const double u = CurPlds().unitsPerMM;
  PlotCallBlock b = Block(12);
  b.args[0] = PlotRound(size * u);
  b.args[1] = PlotRound(charWidth * u);
  SetCallFloat(&b, 2, static_cast<float>(size));
  SetCallFloat(&b, 3, static_cast<float>(charWidth));
  SetCallFloat(&b, 4, static_cast<float>(direction));
  SetCallFloat(&b, 5, static_cast<float>(slant));
  SetCallFloat(&b, 6, static_cast<float>(std::sin(direction)));
  SetCallFloat(&b, 7, static_cast<float>(std::cos(direction)));
  SetCallFloat(&b, 8, static_cast<float>(std::tan(slant)));
  Send(b);
  return PlotLatchedError();
}

int16_t PlotterLabel(const char* text, double x, double y) {
  if (!gPlotOpen) return PlotLatchedError();
  ApplyPendingPen(false);
  const Pt p = ToUnits(x, y);
  PlotPenUp();
  PlotCallBlock b = Block(13);
  b.args[0] = p.x;
  b.args[1] = p.y;
  // Sent along as the character that ends the label text, widened as a signed byte.
  b.args[2] = static_cast<int8_t>(CurPlds().labelTerm);
  Send(b, text != nullptr ? text : "");
  gPosKnown = false;
  gPenState = 2;
  return PlotLatchedError();
}

// Ports 1 to 4 are serial and 5 to 7 parallel, so with the built-in texts port 6 is "LPT2". These
// texts step in when the resource text is missing or lacks "%d". Port 8 is the printer, and any
// other number gives an empty name.
std::string PortName(int16_t port, bool digitizer) {
  char format[256] = {};
  if (port >= 1 && port <= 7) {
    const bool serial = port <= 4;
    if (!GetIndStr(format, digitizer ? kDigitizerPortTexts : kPortTexts, serial ? 1 : 2) ||
        std::strstr(format, "%d") == nullptr) {
      std::strcpy(format, serial ? "COM%d" : "LPT%d");
    }
    // Only the number goes into the text: any other directive is left out.
    const char* at = std::strstr(format, "%d");
    return std::string(format, static_cast<size_t>(at - format)) + std::to_string(serial ? port : port - 4) + (at + 2);
  }
  return port == 8 ? std::string("Printer") : std::string();
}
