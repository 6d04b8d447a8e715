/*
 * Reads and writes the settings records of the plotter in use and falls back to the model's own
 * records where the file has none. OpenPlotterFiles and ClosePlotterFiles keep one open file in
 * gSettingsRef, which the record readers and writers share, so callers put their reads and writes
 * between the two. Records with floats or texts are checked before they are handed out. Writers go
 * through EnsureSettingsFile, which can create and open the file in mid-call. The file that
 * remembers the model is opened and closed within FindCurrentDriver and WriteCurrentPlotter and
 * leaves gSettingsRef alone.
 */
#include "output/plotter_settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/keyed_record_file.h"
#include "base/memory_blocks.h"
#include "base/platform_helpers.h"
#include "base/system_utils.h"
#include "output/driver_files.h"
#include "output/plot_models.h"
#include "platform/toolbox/memory.h"

const char* const kCurrentPlotterFileName = "Current Plotter.Prf";
const char* const kCurrentDigitizerFileName = "Current Digitizer.Prf";

namespace {

constexpr int32_t kPlotterSettingsKind = tb::FourCC("CVPP");
constexpr int32_t kDigitizerSettingsKind = tb::FourCC("CVDP");
constexpr int32_t kVersRec = tb::FourCC("vers");
constexpr int32_t kNameRec = tb::FourCC("name");
constexpr int32_t kPldtRec = tb::FourCC("Pldt");
constexpr int32_t kPlpaRec = tb::FourCC("Plpa");
constexpr int32_t kPlcrRec = tb::FourCC("Plcr");
constexpr int32_t kPlpnRec = tb::FourCC("Plpn");
constexpr int32_t kSpalRec = tb::FourCC("spal");
constexpr int32_t kPridRec = tb::FourCC("prid");
constexpr int32_t kNbpaRec = tb::FourCC("nbpa");
constexpr int32_t kCtbcRec = tb::FourCC("ctbc");
constexpr int16_t kNoFile = -43;

// The settings file of the plotter in use while the plotter files are open (0: none).
int16_t gSettingsRef = 0;

bool PrefsFolder(int16_t* volume, int32_t* folderId) { return GetPrefsFolder(volume, folderId) == 0; }

// WriteRec takes a handle, so the bytes are copied into a temporary one, which is disposed here
// whether or not the write succeeded.
int16_t WriteBytes(int16_t file, int32_t type, int16_t id, const void* data, size_t size) {
  tb::Handle h = NewHdl(static_cast<int32_t>(size));
  if (h == nullptr) return -108;
  std::memcpy(*h, data, size);
  const int16_t err = WriteRec(file, type, id, h);
  tb::DisposeHandle(h);
  return err;
}

bool Finite(float v) { return std::isfinite(v); }

void EndText(char* text, size_t room) { text[room - 1] = 0; }

// Opens the plotter's settings file for writing, creating it with the defaults when it is missing.
bool EnsureSettingsFile() {
  if (gSettingsRef == 0) CreatePlotSettingsFile();
  return gSettingsRef != 0;
}

// A record of texts that must end inside the record: count texts and then a final zero (prid), or
// one text (spal).
bool TextsEndInside(tb::Handle h, int texts, bool finalZero) {
  const int32_t size = tb::GetHandleSize(h);
  // The offset just past the last zero found. In a printer record of three one-letter texts the
  // zeros stand at 1, 3 and 5, so it ends at 6; byte 6 must then exist and be zero, which makes 7
  // bytes.
  int32_t at = 0;
  for (int t = 0; t < texts; ++t) {
    const void* end = at < size ? std::memchr(*h + at, 0, static_cast<size_t>(size - at)) : nullptr;
    if (end == nullptr) return false;
    at = static_cast<int32_t>(static_cast<const char*>(end) - *h) + 1;
  }
  return !finalZero || (at < size && (*h)[at] == 0);
}

// Nil without an open file or when a text runs past the record, so callers can use the texts as C
// strings. With texts 0 the bytes go out unchecked.
tb::Handle ReadChecked(int32_t type, int texts, bool finalZero) {
  if (gSettingsRef == 0) return nullptr;
  tb::Handle h = ReadRec(gSettingsRef, type, 1);
  if (h != nullptr && texts > 0 && !TextsEndInside(h, texts, finalZero)) {
    tb::DisposeHandle(h);
    h = nullptr;
  }
  return h;
}

// These records have no default to compare with, so even the first write creates the settings
// file.
int16_t WriteHandleRec(int32_t type, tb::Handle rec) {
  if (rec == nullptr) return 0;
  if (!EnsureSettingsFile()) return kNoFile;
  return WriteRec(gSettingsRef, type, 1, rec);
}

bool PlpaUsable(const PlpaRec& r) {
  // Sides of zero pass, and the scale only has to be finite; a record that fails is replaced by
  // the model's default.
  return Finite(r.longSide) && Finite(r.shortSide) && Finite(r.scale) && r.longSide >= 0 && r.shortSide >= 0;
}
bool PlpnUsable(const PlpnRec& r) {
  return Finite(r.width) && Finite(r.param[0]) && Finite(r.param[1]) && Finite(r.param[2]) && r.width >= 0;
}

}  // namespace

bool MakeDriverSettingsName(const char* model, char* name) {
  char text[80];
  // The suffix is cut with the rest: a model of 26 characters fills the 31 exactly with blank and
  // suffix, while one of 30 keeps only the blank.
  std::snprintf(text, sizeof text, "%.40s %s", model != nullptr ? model : "", ".Prf");
  text[31] = 0;
  std::memcpy(name, text, 32);
  bool chars = text[0] != 0 && std::strstr(text, "..") == nullptr;
  for (const char* p = text; chars && *p != 0; ++p) {
    // A slash is refused on its own account, because the name must stay a single file directly in
    // the preferences folder.
    chars = *p != '/' && IsFileNameChar(static_cast<unsigned char>(*p));
  }
  if (!chars) name[0] = 0;
  return chars;
}

int16_t CreateDriverSettings(bool isPlotter, const char* name) {
  int16_t volume = 0;
  int32_t folder = 0;
  if (!PrefsFolder(&volume, &folder)) return kNoFile;
  const int32_t kind = isPlotter ? kPlotterSettingsKind : kDigitizerSettingsKind;
  // An old file of that name goes first, so none of its records carry over into the new one.
  DeleteFileC(volume, folder, name);
  int16_t err = CreateFileC(volume, folder, name, kind, kind);
  if (err != 0) return err;
  err = CreateRecFile(volume, folder, name, kind, kind);
  int16_t file = 0;
  if (err == 0) err = OpenRecFile(volume, folder, name, kind, kind, 3, &file);
  if (err == 0) {
    const int16_t version = isPlotter ? kPlotterSettingsVersion : kDigitizerSettingsVersion;
    err = WriteBytes(file, kVersRec, 1, &version, sizeof version);
    const int16_t cerr = CloseRecFile(file);
    // The first error wins, but a failed close also counts as failure and leads to the file being
    // deleted below.
    if (err == 0) err = cerr;
  }
  if (err != 0) DeleteFileC(volume, folder, name);
  return err;
}

// On every failure file is 0 and nothing stays open, so the caller has a file to close only when
// the result is 0.
int16_t OpenDriverSettings(bool isPlotter, const char* name, int16_t permission, int16_t* file) {
  *file = 0;
  int16_t volume = 0;
  int32_t folder = 0;
  if (name == nullptr || name[0] == 0 || !PrefsFolder(&volume, &folder)) return kNoFile;
  const int32_t kind = isPlotter ? kPlotterSettingsKind : kDigitizerSettingsKind;
  int16_t ref = 0;
  const int16_t err = OpenRecFile(volume, folder, name, kind, kind, permission, &ref);
  if (err != 0) return err;
  int16_t version = 0;
  if (!ReadFixed(ref, kVersRec, 1, &version, sizeof version) ||
      version != (isPlotter ? kPlotterSettingsVersion : kDigitizerSettingsVersion)) {
    CloseRecFile(ref);
    return kNoFile;
  }
  *file = ref;
  return 0;
}

int16_t WriteDriverNameRec(int16_t file, const char* maker, const char* model) {
  char rec[64] = {};
  std::snprintf(rec, 32, "%s", maker);
  std::snprintf(rec + 32, 32, "%s", model);
  return WriteBytes(file, kNameRec, 1, rec, sizeof rec);
}

void ReadDriverNameRec(int16_t file, char* maker, char* model) {
  char rec[64] = {};
  maker[0] = model[0] = 0;
  if (!ReadFixed(file, kNameRec, 1, rec, sizeof rec)) return;
  // A zero is forced into byte 31 of each half, since the record comes from a file and is used as
  // two C strings.
  EndText(rec, 32);
  EndText(rec + 32, 32);
  std::memcpy(maker, rec, 32);
  std::memcpy(model, rec + 32, 32);
}

int16_t OpenPlotterFiles(int16_t permission) {
  // Only one settings file is held at a time, so one still open from an earlier call is closed
  // before the reference is overwritten.
  ClosePlotterFiles();
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return -1;
  char name[32];
  if (!MakeDriverSettingsName(m->model, name)) return 0;
  // Without a settings file the model's defaults stand in for it.
  if (OpenDriverSettings(true, name, permission, &gSettingsRef) != 0) gSettingsRef = 0;
  return 0;
}

void ClosePlotterFiles() {
  if (gSettingsRef != 0) CloseRecFile(gSettingsRef);
  gSettingsRef = 0;
}

bool PlotterSettingsOpen() { return gSettingsRef != 0; }

bool ReadPlds(PldsRec* out) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return false;
  *out = m->plds;
  return true;
}

bool ReadPldtDefault(PldtRec* out) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return false;
  *out = m->pldt;
  return true;
}

bool ReadPldt(PldtRec* out) {
  // Reading into a local record leaves out untouched until the whole record has been read; the
  // other readers work the same way.
  PldtRec r{};
  if (ReadFixed(gSettingsRef, kPldtRec, 1, &r, sizeof r)) {
    *out = r;
    return true;
  }
  return ReadPldtDefault(out);
}

bool ReadPlpaDefault(PlpaRec* out) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return false;
  *out = m->plpa;
  // The sides of a paper of the table come from the table, at scale 1.
  float l = 0, s = 0;
  GetPaperSize(out->kind, out->index, &l, &s);
  // Kinds 1 to 6 take the table's sides, so kind 1 with index 3 becomes 594 x 420 whatever the
  // model says. Kind 7 is not in the table and keeps the model's sides.
  if (out->kind >= 1 && out->kind <= 6) {
    out->longSide = l;
    out->shortSide = s;
  }
  out->scale = 1.0f;
  return true;
}

bool ReadPlpa(PlpaRec* out) {
  PlpaRec r{};
  if (ReadFixed(gSettingsRef, kPlpaRec, 1, &r, sizeof r) && PlpaUsable(r)) {
    *out = r;
    return true;
  }
  return ReadPlpaDefault(out);
}

bool ReadPlcrDefault(PlcrRec* out) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return false;
  *out = m->plcr;
  return true;
}

bool ReadPlcr(PlcrRec* out) {
  PlcrRec r{};
  if (ReadFixed(gSettingsRef, kPlcrRec, 1, &r, sizeof r)) {
    for (auto& name : r.names) EndText(name, sizeof name);
    *out = r;
    return true;
  }
  return ReadPlcrDefault(out);
}

bool ReadPlpnDefault(PlpnRec* out) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return false;
  *out = m->plpn;
  return true;
}

bool ReadPlpnById(int16_t id, PlpnRec* out) {
  PlpnRec r{};
  if (ReadFixed(gSettingsRef, kPlpnRec, id, &r, sizeof r) && PlpnUsable(r)) {
    *out = r;
    return true;
  }
  // Only pen 1 has a default to fall back on; for another id the result is false when the file
  // gives no usable record.
  return id == 1 && ReadPlpnDefault(out);
}

int16_t WritePldt(const PldtRec& rec) {
  if (gSettingsRef == 0) {
    PldtRec def{};
    if (!ReadPldtDefault(&def)) return -1;
    // All 32 bytes are compared, the unused ones too, so a difference there also creates the file.
    if (std::memcmp(&def, &rec, sizeof rec) == 0) return 0;
  }
  if (!EnsureSettingsFile()) return kNoFile;
  return WriteBytes(gSettingsRef, kPldtRec, 1, &rec, sizeof rec);
}

int16_t WritePlpa(const PlpaRec& rec) {
  if (gSettingsRef == 0) {
    PlpaRec def{};
    if (!ReadPlpaDefault(&def)) return -1;
    if (std::memcmp(&def, &rec, sizeof rec) == 0) return 0;
  }
  if (!EnsureSettingsFile()) return kNoFile;
  PlpaRec r = rec;
  PlpaRec stored{};
  // The scale passed in is replaced by the stored one: with 50 in the file and 1 in rec, 50 is
  // written back. A file just created holds scale 1 here, so the passed scale counts only when no
  // finite one is stored.
  if (ReadFixed(gSettingsRef, kPlpaRec, 1, &stored, sizeof stored) && Finite(stored.scale)) r.scale = stored.scale;
  return WriteBytes(gSettingsRef, kPlpaRec, 1, &r, sizeof r);
}

tb::Handle ReadSpal() { return ReadChecked(kSpalRec, 1, false); }
tb::Handle ReadPrid() { return ReadChecked(kPridRec, 3, true); }
int16_t WriteSpal(tb::Handle rec) { return WriteHandleRec(kSpalRec, rec); }
int16_t WritePrid(tb::Handle rec) { return WriteHandleRec(kPridRec, rec); }
tb::Handle ReadNbpa() { return ReadChecked(kNbpaRec, 0, false); }
tb::Handle ReadCtbc() { return ReadChecked(kCtbcRec, 0, false); }

void CreatePlotSettingsFile() {
  const PlotterModel* m = CurPlotter();
  char name[32];
  if (m == nullptr || !MakeDriverSettingsName(m->model, name)) return;
  // CreateDriverSettings deletes a file of this name, so it must not still be open through
  // gSettingsRef.
  ClosePlotterFiles();
  if (CreateDriverSettings(true, name) != 0) return;
  if (OpenDriverSettings(true, name, 3, &gSettingsRef) != 0) {
    gSettingsRef = 0;
    return;
  }
  PldtRec pldt{};
  PlpaRec plpa{};
  PlcrRec plcr{};
  PlpnRec plpn{};
  ReadPldtDefault(&pldt);
  ReadPlpaDefault(&plpa);
  ReadPlcrDefault(&plcr);
  ReadPlpnDefault(&plpn);
  WriteBytes(gSettingsRef, kPldtRec, 1, &pldt, sizeof pldt);
  WriteBytes(gSettingsRef, kPlpaRec, 1, &plpa, sizeof plpa);
  WriteBytes(gSettingsRef, kPlcrRec, 1, &plcr, sizeof plcr);
  WriteBytes(gSettingsRef, kPlpnRec, 1, &plpn, sizeof plpn);
  WriteDriverNameRec(gSettingsRef, m->maker, m->model);
}

void GetDefaultDriverName(bool isPlotter, char* name) {
  std::snprintf(name, 32, "%s", isPlotter ? kCurrentPlotterFileName : kCurrentDigitizerFileName);
}

int16_t FindCurrentDriver(bool isPlotter, int16_t count, const PlotterModel* list) {
  if (list == nullptr || count <= 0) return -1;
  char current[32];
  GetDefaultDriverName(isPlotter, current);
  int16_t file = 0;
  if (OpenDriverSettings(isPlotter, current, 1, &file) != 0) return -1;
  char maker[32], model[32];
  ReadDriverNameRec(file, maker, model);
  CloseRecFile(file);
  for (int16_t i = 0; i < count; ++i) {
    // Maker and model must both match exactly. A missing name record leaves both texts empty, and
    // the search then ends in -1 unless an entry has empty names.
    if (std::strcmp(list[i].maker, maker) == 0 && std::strcmp(list[i].model, model) == 0) return i;
  }
  return -1;
}

int16_t WriteCurrentPlotter() {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return -1;
  char current[32];
  GetDefaultDriverName(true, current);
  int16_t file = 0;
  int16_t err = OpenDriverSettings(true, current, 3, &file);
  // A file that is missing or of another version is made anew; a usable one is kept and only its
  // name record replaced.
  if (err != 0) {
    err = CreateDriverSettings(true, current);
    if (err == 0) err = OpenDriverSettings(true, current, 3, &file);
  }
  if (err != 0) return err;
  err = WriteDriverNameRec(file, m->maker, m->model);
  const int16_t cerr = CloseRecFile(file);
  return err != 0 ? err : cerr;
}
