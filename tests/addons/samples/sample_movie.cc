// A recording movie add-on (a rendering add-on with movie options), built against the published
// add-on header alone: every entry the host calls is written as one line into "<add-on>.calls"
// beside it, so that a test reads back what it was handed. A fixture "<add-on>.fixture" gives its
// answers: "start N" the result of entry 0, "finish N" of entries 4, 6 and 7 (entry 6 writes a line into the scene file when 0), "region t l b r code"
// (repeatable) the regions entry 5 returns, "count N" a region count to claim instead of theirs.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "murvidax_addon.h"

namespace {

// Takes the host's environment record and rendering table, hands back five entries, and logs each
// call to an entry as text. Start reloads the fixture state that the later entries answer from, so
// a call made before it sees only zeros and no regions. GetRegions also depends on the environment
// record, whose block function allocates the array it returns.
AddOnEnvRec gEnvCopy;
const RenderModelTable* gTable = nullptr;
int16_t gStart = 0, gFinish = 0;
MXRegionRect gRegions[16];
int gRegionCount = 0;
int gClaimedCount = 0;
// Kept apart from the number so that "count 0" differs from a fixture with no count line.
bool gClaimed = false;

// Looks up the loaded module holding this function's own address, so the path follows the add-on
// wherever it lies. A result that would not fit with its terminator gives false.
bool BesideMe(const char* suffix, char* path, size_t size) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&BesideMe), &info) == 0 || info.dli_fname == nullptr) return false;
  return snprintf(path, size, "%s%s", info.dli_fname, suffix) < static_cast<int>(size);
}

// Resets everything before looking for the file, so a missing fixture means zero results and no
// regions, not the answers of an earlier run.
void ReadFixture() {
  gStart = gFinish = 0;
  gRegionCount = 0;
  gClaimedCount = 0;
  gClaimed = false;
  char path[4096];
  if (!BesideMe(".fixture", path, sizeof path)) return;
  FILE* f = fopen(path, "r");
  if (f == nullptr) return;
  char line[128];
  while (fgets(line, sizeof line, f) != nullptr) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    if (sscanf(line, "start %d", &a) == 1) gStart = static_cast<int16_t>(a);
    if (sscanf(line, "finish %d", &a) == 1) gFinish = static_cast<int16_t>(a);
    if (sscanf(line, "count %d", &a) == 1) gClaimedCount = a, gClaimed = true;
    // All five numbers must parse; regions past the sixteenth are dropped. For the other keywords
    // the last matching line wins.
    if (sscanf(line, "region %d %d %d %d %d", &a, &b, &c, &d, &e) == 5 && gRegionCount < 16)
      gRegions[gRegionCount++] = MXRegionRect{static_cast<int16_t>(a), static_cast<int16_t>(b),
                                              static_cast<int16_t>(c), static_cast<int16_t>(d),
                                              static_cast<int16_t>(e)};
  }
  fclose(f);
}

void Put(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens in append mode and closes again for every line, so lines keep call order and earlier ones
// stay. If the file cannot be opened, the line is silently lost.
void Put(const char* format, ...) {
  char path[4096];
  if (!BesideMe(".calls", path, sizeof path)) return;
  FILE* f = fopen(path, "a");
  if (f == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

// Gives -1 for a null path or a failed stat, which keeps a missing file distinct from an empty one
// (0).
long FileSize(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

int16_t Start(int32_t value) {
  ReadFixture();
  // Shows whether the table had arrived and had this slot filled by the time of the call.
  Put("Start %d table %s", value,
      gTable != nullptr && gTable->slots[MX_RENDER_SLOT_SHADOWS_WITH_HOOK] != nullptr ? "served" : "missing");
  return gStart;
}

int16_t FinishMovie(const char* path, int16_t, const char* name, int16_t tracks, int16_t width, int16_t height,
                    int16_t value, int16_t frames, int16_t viewWidth, int16_t viewHeight, int16_t angle,
                    int16_t regionCount, const MXRegionRect*) {
  Put("FinishMovie %s %s tracks %d %dx%d value %d frames %d view %dx%d angle %d regions %d size %ld", path, name,
      tracks, width, height, value, frames, viewWidth, viewHeight, angle, regionCount, FileSize(path));
  return gFinish;
}

int16_t GetRegions(int32_t links, const MXHotLink*, float, int32_t node, int16_t width, int16_t height,
                   int16_t* count, MXRegionRect** regions, int32_t) {
  Put("GetRegions node %d links %d %dx%d", node, links, width, height);
  // The claimed count changes only the number reported: two region lines with "count 5" give a
  // block of two and a count of 5.
  const int n = gClaimed ? gClaimedCount : gRegionCount;
  auto newBlock = reinterpret_cast<MXNewBlockProc>(gEnvCopy.NewBlock);
  // This path still succeeds: "count 3" without region lines reports 3 with a null array.
  if (newBlock == nullptr || gRegionCount == 0) {
    *count = static_cast<int16_t>(n);
    *regions = nullptr;
    return 0;
  }
  auto* block = static_cast<MXRegionRect*>(newBlock(static_cast<int32_t>(gRegionCount * sizeof(MXRegionRect))));
  // Returns before either output is written.
  if (block == nullptr) return -108;
  memcpy(block, gRegions, gRegionCount * sizeof(MXRegionRect));
  *count = static_cast<int16_t>(n);
  *regions = block;
  return 0;
}

int16_t PanoScene(const char* folder, const char* scenePath, int32_t nodes, int32_t links, const MXHotLink* table,
                  int16_t width, int16_t height, int16_t frames, int16_t viewWidth, int16_t viewHeight, float angle,
                  float viewAngle, int16_t flag, int16_t value, MXHostProc, MXHostProc, MXHostProc, MXHostProc,
                  MXHostProc, MXHostProc) {
  // The first link's ends print as 0-0 when there are no links or no table.
  Put("PanoScene %s nodes %d links %d first %d-%d %dx%d frames %d view %dx%d angle %.1f %.1f flag %d value %d", folder,
      nodes, links, links > 0 && table != nullptr ? table[0].from : 0, links > 0 && table != nullptr ? table[0].to : 0,
      width, height, frames, viewWidth, viewHeight, angle, viewAngle, flag, value);
  // A non-zero fixture result leaves the scene file untouched.
  if (gFinish == 0) {
    FILE* f = fopen(scenePath, "w");
    if (f == nullptr) return -36;
    fprintf(f, "scene of %d nodes\n", nodes);
    fclose(f);
  }
  return gFinish;
}

int16_t ObjectMovie(const char* path, const char* name, const char* temp, double low, double high, double az,
                    double el, int16_t rows, int16_t columns, int16_t value, int16_t width, int16_t height,
                    int16_t depth, int16_t) {
  Put("ObjectMovie %s %s %s low %.1f high %.1f az %.1f el %.1f rows %d columns %d value %d %dx%d depth %d size %ld",
      path, name, temp, low, high, az, el, rows, columns, value, width, height, depth, FileSize(path));
  return gFinish;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  // Copies the record, so later calls do not need the host's pointer to stay valid.
  gEnvCopy = *env;
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return -1111;
  auto* f = static_cast<MovieAddOnProcs*>(exported);
  // Clears the whole record first, so entries not set below are null.
  memset(f, 0, sizeof *f);
  f->Start = Start;
  f->FinishMovie = FinishMovie;
  f->GetRegions = GetRegions;
  f->PanoScene = PanoScene;
  f->ObjectMovie = ObjectMovie;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  // Only the pointer is kept, so the table must outlive the calls that read it.
  gTable = static_cast<const RenderModelTable*>(imported);
  return gTable != nullptr ? 0 : -1111;
}

}  // extern "C"
