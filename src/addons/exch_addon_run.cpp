/*
 * Lets a loaded exchange add-on draw a file of its own kind into a new plan. RunExchAddOn collects
 * the add-on's entry points, hands over the table of host callbacks and leaves the open, options,
 * read and close sequence to ReadWithAddOn. The callbacks get no run argument: those that need one
 * find it through gExchRun, which is set just around that sequence. Points added between
 * BeginExchElem and EndExchElem are joined by ExchLineBetween, while the other shapes go straight
 * to the 2D output. Blocks need ExchBeginBlocks first, then one begin and end pair at a time.
 */
#include "addons/exch_addon_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/drawing_import_driver.h"
#include "attributes/material_colors.h"
#include "base/file_layer.h"
#include "base/pen_colours.h"
#include "library/drawing_import.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "output/font_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/body_build_state.h"
#include "scripthost/body_builder.h"
#include "scripthost/output_levels.h"
#include "shell/main_loop.h"

namespace exch_addon_run {
namespace {

constexpr int16_t kExchRunFailed = -1111;
// The result when the user breaks off a reading that reported no error itself.
constexpr int16_t kExchBroken = -2222;
constexpr int16_t kExchNoMemory = -108;
constexpr int32_t kExchMaxData = 16 * 1024 * 1024;
constexpr int32_t kMaxPoints = 1000000;
constexpr int32_t kMaxPlaceTexts = 256;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSmallestRadius = 0.0001;
// The anchor of a text: the left end of its base line.
constexpr uint8_t kExchTextAnchor = 7;
// Output targets of the script host's 2D output, chosen by the options word.
constexpr int16_t kTarget11 = 11, kTarget12 = 12, kTarget13 = 13;

// A transformed point with its own layer; a line between two points takes the layer of the first.
struct ListPoint {
  int16_t layer;
  double x, y;
};

// The run's state: its call, the point list of the element being built, whether a block is being
// defined and whether a point list is open.
struct ExchRun {
  ExchAddOnCall* call = nullptr;
  std::vector<ListPoint> points;
  bool pointsOpen = false;
  // The script host's body building between BeginExchElem and EndExchElem (the host keeps its state:
  // the add-on's state pointer is not read).
  BodyBuildState build{};
  bool building = false;
  bool inBlock = false;
  bool blocksOpen = false;
  int16_t font = 1;
};
// Points at the ExchRun on RunExchAddOn's stack while the add-on works and is null otherwise,
// which is also how a nested run is recognised.
ExchRun* gExchRun = nullptr;

bool ExchFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Clamped before narrowing to a byte: 0 gives 1 and 300 gives 255, where a bare cast would turn
// 256 into 0.
uint8_t ExchPenOf(int16_t pen) { return static_cast<uint8_t>(std::clamp<int>(pen, 1, 255)); }
int16_t LineTypeOf(int16_t lineType) { return std::max<int16_t>(lineType, 1); }
// Elements of a block go on layer 1; plan elements take the given layer (1 for none).
int16_t ExchLayerOf(int16_t layer) { return gExchRun != nullptr && gExchRun->inBlock ? int16_t{1} : std::max<int16_t>(layer, 1); }

// A name cut to 31 characters.
std::string ExchNameOf(const char* name) { return name == nullptr ? std::string() : std::string(name, strnlen(name, 31)); }

// Applies the first two rows of a row-major 3 by 4 matrix, so z can contribute to x and y but is
// not returned. All twelve entries must be finite, the unused third row included. With t[0] = 2,
// t[3] = 10 and t[1] and t[2] zero, a point at x = 3 lands at 16.
bool Apply(const double* t, const double* p, double* x, double* y) {
  if (t == nullptr || p == nullptr) return false;
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(t[i])) return false;
  if (!ExchFinite({p[0], p[1], p[2]})) return false;
  *x = t[0] * p[0] + t[1] * p[1] + t[2] * p[2] + t[3];
  *y = t[4] * p[0] + t[5] * p[1] + t[6] * p[2] + t[7];
  return std::isfinite(*x) && std::isfinite(*y);
}

// Replaces the data handle held in the call, which CallAddOnByType puts back into the add-on's
// entry after the run. A length of zero or less disposes of the handle and returns -36; a null
// pointer with a positive length is refused and leaves the stored data alone.
int16_t PutExchAddOnData(const void* data, int32_t length) {
  if (gExchRun == nullptr) return kExchRunFailed;
  tb::Handle h = static_cast<tb::Handle>(gExchRun->call->data);
  if (length <= 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    gExchRun->call->data = nullptr;
    return -36;
  }
  if (data == nullptr) return kExchRunFailed;
  if (length > kExchMaxData) return kExchNoMemory;
  if (h == nullptr) {
    h = tb::NewHandle(length);
  } else {
    tb::SetHandleSize(h, length);
    // The size is read back because copying length bytes into a block that failed to grow would
    // overrun it.
    if (tb::GetHandleSize(h) != length) return kExchNoMemory;
  }
  if (h == nullptr || *h == nullptr) return kExchNoMemory;
  // The handle is dereferenced only after the resize, which may have moved the block.
  std::memcpy(*h, data, static_cast<size_t>(length));
  gExchRun->call->data = h;
  return 0;
}

// An element built from points: the point list starts empty. There is a list only while the drawing
// import has a 2D output target.
// Closes the body building of an element, when one is open.
void EndExchBuild(ExchRun& run) {
  // Does nothing without an open building, so it can be called before a new element and at the end
  // of the run alike.
  if (!run.building) return;
  EndBody3D(&run.build);
  run.building = false;
}

int16_t BeginExchElem(void*) {
  if (gExchRun == nullptr || Out2DDepth() == 0) return kExchRunFailed;
  // An element begun again without its end: the open building is closed first.
  EndExchBuild(*gExchRun);
  gExchRun->build = BodyBuildState{};
  if (BeginBody3D(&gExchRun->build) != 0) {
    // The failed begin is still ended here; building stays false, so EndExchBuild will not end it
    // a second time.
    EndBody3D(&gExchRun->build);
    return kExchRunFailed;
  }
  gExchRun->building = true;
  gExchRun->points.clear();
  gExchRun->pointsOpen = true;
  return 0;
}

// Drops the points and closes the building. Lines already drawn stay, since ExchLineBetween passes
// them on at once, and point indices start again at 1 in the next element.
int16_t EndExchElem(void*) {
  if (gExchRun == nullptr || !gExchRun->pointsOpen) return kExchRunFailed;
  gExchRun->points.clear();
  gExchRun->pointsOpen = false;
  EndExchBuild(*gExchRun);
  return 0;
}

int16_t NearestMaterial(const uint16_t colour[3]) {
  if (colour == nullptr) return 1;
  const tb::RGBColor c{colour[0], colour[1], colour[2]};
  // Whatever the search returns, the add-on gets an index from 1 to 99.
  return std::clamp<int16_t>(FindNearestMat(c), 1, 99);
}

int16_t MaterialColour(int16_t index, uint16_t colour[3]) {
  if (colour == nullptr) return kExchRunFailed;
  // The materials' colours are the pens' colours.
  tb::RGBColor c{};
  // The array is written only after the lookup succeeded, so a failure leaves the add-on's colour
  // as it was.
  if (GetPenColor(index, &c) != 0) return kExchRunFailed;
  colour[0] = c.red;
  colour[1] = c.green;
  colour[2] = c.blue;
  return 0;
}

int16_t ExchLayerByName(const char* name, int32_t flags) {
  if (gExchRun == nullptr) return 1;
  const std::string key = ExchNameOf(name);
  if (key.empty()) return 1;
  // Only the two low bits of flags are passed on, and a result below 1 becomes layer 1.
  const int16_t layer = GetImportLayer(key.c_str(), static_cast<int16_t>(flags & 3));
  return layer >= 1 ? layer : int16_t{1};
}

// Appends a transformed point, which ExchLineBetween then names by its one-based position. A
// refused point takes no position, so the next accepted one gets the index it would have had.
int16_t ExchAddPoint(int32_t value, const double t[12], const double p[3]) {
  if (gExchRun == nullptr || !gExchRun->pointsOpen) return kExchRunFailed;
  if (static_cast<int32_t>(gExchRun->points.size()) >= kMaxPoints) return kExchNoMemory;
  double x = 0.0, y = 0.0;
  if (!Apply(t, p, &x, &y)) return kExchRunFailed;
  // value is the point's layer, brought into the positive 16-bit range: 0 gives 1 and 40000 gives
  // 32767.
  const int16_t layer = static_cast<int16_t>(std::clamp<int32_t>(value, 1, 32767));
  gExchRun->points.push_back({layer, x, y});
  return 0;
}

int16_t ExchLineBetween(int16_t pen, int16_t lineType, int32_t first, int32_t second, int32_t flags) {
  // Bit 0 suppresses the line: the call succeeds without drawing and without looking at the
  // indices.
  if ((flags & 1) != 0) return 0;
  if (gExchRun == nullptr || !gExchRun->pointsOpen) return kExchRunFailed;
  const int32_t n = static_cast<int32_t>(gExchRun->points.size());
  // With four points, indices 1 to 4 are accepted; 0 and 5 fail.
  if (first < 1 || first > n || second < 1 || second > n) return kExchRunFailed;
  const ListPoint& a = gExchRun->points[static_cast<size_t>(first - 1)];
  const ListPoint& b = gExchRun->points[static_cast<size_t>(second - 1)];
  return Out2DLine(ExchPenOf(pen), LineTypeOf(lineType), ExchLayerOf(a.layer), a.x, a.y, b.x, b.y);
}

int16_t ExchHotspot(int16_t layer, int16_t pen, double x, double y) {
  if (gExchRun == nullptr) return kExchRunFailed;
  // A shape with a NaN or infinite number is skipped with result 0, so the add-on sees no error
  // for it; the line, circle, arc and text calls do the same.
  if (!ExchFinite({x, y})) return 0;
  return Out2DHotspot(ExchPenOf(pen), ExchLayerOf(layer), x, y);
}

int16_t ExchLine(int16_t layer, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2) {
  if (gExchRun == nullptr) return kExchRunFailed;
  if (!ExchFinite({x1, y1, x2, y2})) return 0;
  return Out2DLine(ExchPenOf(pen), LineTypeOf(lineType), ExchLayerOf(layer), x1, y1, x2, y2);
}

int16_t ExchCircle(int16_t layer, int16_t pen, int16_t lineType, double cx, double cy, double radius) {
  if (gExchRun == nullptr) return kExchRunFailed;
  if (!ExchFinite({cx, cy, radius}) || radius < kSmallestRadius) return 0;
  return Out2DCircle(ExchPenOf(pen), LineTypeOf(lineType), ExchLayerOf(layer), cx, cy, radius);
}

int16_t ExchArc(int16_t layer, int16_t pen, int16_t lineType, double cx, double cy, double bx, double by, double ex,
                double ey) {
  if (gExchRun == nullptr) return kExchRunFailed;
  // The distance from the centre to (bx, by) serves as the radius in this check; the end point's
  // distance is not measured.
  if (!ExchFinite({cx, cy, bx, by, ex, ey}) || std::hypot(bx - cx, by - cy) < kSmallestRadius) return 0;
  return Out2DArc(ExchPenOf(pen), LineTypeOf(lineType), ExchLayerOf(layer), cx, cy, Coord{bx, by}, Coord{ex, ey});
}

int16_t ExchText(int16_t layer, int16_t pen, double x, double y, double size, double angle, const char* text) {
  if (gExchRun == nullptr) return kExchRunFailed;
  if (text == nullptr || !ExchFinite({x, y, size, angle})) return 0;
  const std::string chars(text, strnlen(text, 255));
  if (chars.empty()) return 0;
  // Each CR, LF or CR LF starts a line of its own.
  int32_t lines = 1;
  // In a CR LF pair only the LF counts: A CR LF B makes 2 lines, A CR CR B makes 3, and a break at
  // the very end adds a line too.
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == '\n' || (chars[i] == '\r' && (i + 1 == chars.size() || chars[i + 1] != '\n'))) ++lines;
  }
  const double paper = std::clamp(size, 0.1, 1000.0);
  // fmod keeps the sign, so negative angles get a full turn added: minus a quarter turn becomes
  // three quarters.
  double a = std::fmod(angle, 2.0 * kPi);
  if (a < 0.0) a += 2.0 * kPi;
  // The width is an estimate of 0.6 of the size for each byte, line breaks included: size 2 with
  // 10 bytes gives 12.
  return Out2DText(ExchPenOf(pen), ExchLayerOf(layer), kExchTextAnchor, 0, 0, gExchRun->font, x, y, paper,
                   paper * 0.6 * static_cast<double>(chars.size()), a, kPi / 2.0, chars.c_str(), lines);
}

int16_t ExchBeginBlocks() {
  if (gExchRun == nullptr) return kExchRunFailed;
  if (ChooseImportLibFolder() != 0) return kExchRunFailed;
  // Set only once a folder was chosen; ExchBeginBlock is refused without it.
  gExchRun->blocksOpen = true;
  return 0;
}

int16_t ExchEndBlocks() {
  if (gExchRun == nullptr || !gExchRun->blocksOpen) return kExchRunFailed;
  // Cleared before the parts are ended, so the clean-up in ReadWithAddOn does not end them again
  // even if this call fails.
  gExchRun->blocksOpen = false;
  return EndImportParts();
}

int16_t ExchBeginBlock() {
  // A block is written into the folder the user chose; one block at a time.
  if (gExchRun == nullptr || !gExchRun->blocksOpen || gExchRun->inBlock) return kExchRunFailed;
  if (BeginImportPart() != 0) return kExchRunFailed;
  // From here until the block ends, ExchLayerOf sends everything drawn to layer 1.
  gExchRun->inBlock = true;
  return 0;
}

int16_t ExchEndBlock(const char* name, int32_t) {
  if (gExchRun == nullptr || !gExchRun->inBlock) return kExchRunFailed;
  // Cleared whatever the save returns, so the block is not ended a second time after the reading.
  gExchRun->inBlock = false;
  const std::string title = ExchNameOf(name);
  // A part cannot be saved without a name: the block is dropped and the add-on told.
  if (title.empty()) {
    SaveImportPart(nullptr);
    return kExchRunFailed;
  }
  return SaveImportPart(title.c_str()) == 0 ? 0 : kExchRunFailed;
}

// Places the library part called name as an object, turned and scaled by t. A part that is not
// found or a non-finite transformation skips the placement with result 0, while malformed
// parameter texts are an error.
int16_t ExchPlaceBlock(int16_t layer, int16_t pen, const char* name, int32_t count, const char* texts,
                       int32_t textBytes, const double t[12]) {
  if (gExchRun == nullptr || t == nullptr) return kExchRunFailed;
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(t[i])) return 0;
  // The parameter texts: count zero-terminated texts within the bytes given.
  if (count < 0 || count > kMaxPlaceTexts || (count > 0 && (texts == nullptr || textBytes <= 0))) return kExchRunFailed;
  std::vector<const char*> values;
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The five bytes A 0 0 B 0 with count 3 give "A", an empty text and "B"; with count 4 the
    // position has reached 5 and the call fails.
    if (at >= textBytes) return kExchRunFailed;
    const void* end = std::memchr(texts + at, 0, static_cast<size_t>(textBytes - at));
    if (end == nullptr) return kExchRunFailed;
    // The pointers lead into the add-on's own buffer, which must stay unchanged until the object
    // is placed.
    values.push_back(texts + at);
    at = static_cast<int32_t>(static_cast<const char*>(end) - texts) + 1;
  }
  const std::string title = ExchNameOf(name);
  const int32_t part = FindLibPartByName(title.c_str(), 3, false);
  if (part <= 0) return 0;
  char parName[256] = "";
  int16_t type = 0;
  double a = 0.0, b = 0.0;
  // The values of the part's first two parameters are its own sizes, multiplied below by the
  // transformation's scales.
  GetLibPartParByIndex(part, 1, parName, &type, &a, nullptr, nullptr);
  GetLibPartParByIndex(part, 2, parName, &type, &b, nullptr, nullptr);
  // The transformation's columns give the scales and the turn; a mirrored one (negative
  // determinant) is the part mirrored in x and turned by pi more.
  const double sx = std::hypot(t[0], t[4]), sy = std::hypot(t[1], t[5]);
  // For a plain mirroring in x, t[0] is -1 and t[5] is 1: the determinant is -1, atan2 gives pi,
  // and the added pi makes a full turn, leaving only the negative first size.
  const bool mirrored = t[0] * t[5] - t[1] * t[4] < 0.0;
  double angle = std::atan2(t[4], t[0]);
  if (mirrored) angle += kPi;
  const int16_t r = PlaceImportObject(ExchPenOf(pen), ExchLayerOf(layer), title.c_str(), t[3], t[7], angle, 0.0,
                                      (mirrored ? -1.0 : 1.0) * std::fabs(a * sx), std::fabs(b * sy), count,
                                      values.empty() ? nullptr : values.data());
  // A placement refused with kExchRunFailed counts as skipped; other errors reach the add-on.
  return r == 0 || r == kExchRunFailed ? 0 : r;
}

// The id in the first font slot that has one of at least 1, or 1 when no slot does.
int16_t FirstFont() {
  for (int16_t slot = 1; slot <= CountInstalledFonts(); ++slot) {
    if (InstalledFontId(slot) >= 1) return InstalledFontId(slot);
  }
  return 1;
}

std::string DocumentPath(int16_t document) {
  tb::FSSpec spec{};
  FileRefToSpec(document, &spec);
  std::string host;
  // The spec starts zeroed, so a reference that yields no name ends here with an empty path.
  if (spec.name[0] == 0 || tb::DirIDToHostPath(spec.vRefNum, spec.parID, spec.name, &host) != tb::noErr) return {};
  return host;
}

// Takes the add-on through one reading. AddOnClose is called on each path, given the error so far,
// and the first error is what the caller gets.
int16_t ReadWithAddOn(ExchRun& run, const ExchAddOnFuncs& f) {
  ExchAddOnCall* call = run.call;
  const std::string path = DocumentPath(call->document);
  int16_t err = f.AddOnOpen(path.c_str(), call->document);
  if (err != 0) {
    f.AddOnClose(err);
    return err;
  }
  int32_t options = 0;
  const void* data = call->data != nullptr ? *static_cast<tb::Handle>(call->data) : nullptr;
  err = f.AddOnReadOptions(call, &options, data);
  // Options left at 0 mean there is nothing to read: no plan is opened and the add-on is just
  // closed.
  if (err == 0 && options != 0) {
    // The plan windows close and the new plan opens only after the add-on opened and checked the
    // file: a file it refuses leaves the open plan as it was.
    err = OpenImportPlan();
    // With both bits set target 12 wins; with neither, target 11 is used.
    const int16_t target = (options & MX_EXCH_TARGET_12) != 0   ? kTarget12
                           : (options & MX_EXCH_TARGET_13) != 0 ? kTarget13
                                                                : kTarget11;
    if (err == 0) err = PushQZLOutputLevel(target);
    if (err == 0) {
      err = f.AddOnRead();
      // A break is reported only if the reading itself succeeded, so the add-on's own error is not
      // hidden.
      if (err == 0 && IsUserBreak()) err = kExchBroken;
      // Popped whatever AddOnRead returned, but only where the push succeeded, to keep the levels
      // balanced.
      PopQZLOutputLevel();
    }
    // A block left open by a failed reading is dropped, and the folder released.
    if (run.inBlock) SaveImportPart(nullptr);
    run.inBlock = false;
    // The open block goes first, because it belongs to the folder being released here.
    if (run.blocksOpen) EndImportParts();
    run.blocksOpen = false;
  }
  const int16_t closed = f.AddOnClose(err);
  return err != 0 ? err : closed;
}

}  // namespace
}  // namespace exch_addon_run

void FillExchAddOnTable(ExchAddOnTable* table) {
  using namespace exch_addon_run;
  if (table == nullptr) return;
  std::memset(table, 0, sizeof *table);
  table->PutExchAddOnData = PutExchAddOnData;
  table->BeginExchElem = BeginExchElem;
  table->EndExchElem = EndExchElem;
  table->NearestMaterial = NearestMaterial;
  table->MaterialColour = MaterialColour;
  table->ExchLayerByName = ExchLayerByName;
  table->ExchAddPoint = ExchAddPoint;
  table->ExchLineBetween = ExchLineBetween;
  table->ExchHotspot = ExchHotspot;
  table->ExchLine = ExchLine;
  table->ExchCircle = ExchCircle;
  table->ExchArc = ExchArc;
  table->ExchText = ExchText;
  table->ExchBeginBlocks = ExchBeginBlocks;
  table->ExchEndBlocks = ExchEndBlocks;
  table->ExchBeginBlock = ExchBeginBlock;
  table->ExchEndBlock = ExchEndBlock;
  table->ExchPlaceBlock = ExchPlaceBlock;
}

int16_t RunExchAddOn(ExchAddOnCall* call) {
  using namespace exch_addon_run;
  if (call == nullptr || call->getExported == nullptr || call->setImported == nullptr) return kExchRunFailed;
  if (gExchRun != nullptr || !DrawingImportOpen()) return kExchRunFailed;
  ExchAddOnFuncs funcs;
  // Zeroed so that an entry the add-on does not fill in stays null and is caught by the check
  // below.
  std::memset(&funcs, 0, sizeof funcs);
  int16_t err = call->getExported(&funcs);
  if (err != 0) return err;
  if (funcs.AddOnOpen == nullptr || funcs.AddOnReadOptions == nullptr || funcs.AddOnRead == nullptr ||
      funcs.AddOnClose == nullptr)
    return kExchRunFailed;
  ExchAddOnTable table;
  FillExchAddOnTable(&table);
  err = call->setImported(&table);
  if (err != 0) return err;
  ExchRun run;
  run.call = call;
  run.font = FirstFont();
  gExchRun = &run;
  err = ReadWithAddOn(run, funcs);
  // An element the add-on left open is closed with the run.
  EndExchBuild(run);
  // run ends with this function, so the pointer must be cleared before returning; it would
  // otherwise dangle and block the next run.
  gExchRun = nullptr;
  return err;
}
