/*
 * Turns a folder of driver files into sorted lists of plotter or digitizer models the program can
 * use. A scan takes the folder FindDriverFolder returns, opens each file by kind and creator, and
 * walks its 'info' records. CheckInfoOfKind accepts the record and fills in the data ids, and
 * those ids then lead to the model's other records. The order matters: ids before records, and
 * byte swapping before values are tested. A model that fails a required step is skipped and the
 * scan goes on, while missing optional records get defaults.
 */
#include "output/driver_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <cstring>

#include "base/keyed_record_file.h"
#include "output/plotter_settings.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

const char* const kPlotterDriverFolderName = "Plotter Drivers";
const char* const kDigitizerDriverFolderName = "Digitizer Drivers";

namespace {

constexpr int32_t kDriverKind = tb::FourCC("CVPD");
constexpr int32_t kDriverCreator = tb::FourCC("Pldt");
constexpr int32_t kInfoRec = tb::FourCC("info");
constexpr int32_t kCodeRec = tb::FourCC("Plcd");
constexpr int32_t kDgDriverKind = tb::FourCC("CVDD");
constexpr int32_t kDgDriverCreator = tb::FourCC("Dgdt");
constexpr int32_t kDgCodeRec = tb::FourCC("Dgcd");
constexpr int16_t kCodeId = 4;
// Three texts of 32 bytes fill offsets 0 to 95, then come the version at 96 and the id count at
// 98; the ids start at 100.
constexpr int32_t kInfoFixed = 100;

// Positions in a plotter model's dataIds, in the order the 'info' record lists them. A digitizer
// model has its own two: 0 for its 'Dgdt' record and 1 for its switch panel.
enum DataId { kIdPlds = 0, kIdPldt = 1, kIdPlpa = 2, kIdMediaA = 6, kIdMediaB = 7, kIdSwtc = 8, kIdPlpn = 9, kIdPlcr = 10 };

// Goes through unsigned bytes, since a signed low byte of 0x80 or more would spread its sign into
// the high byte. The bytes 01 91 give 401.
int16_t BE16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int16_t>((u[0] << 8) | u[1]);
}

void Swap16(int16_t* v) { RecSwapShort(v); }
void Swap32(int32_t* v) { RecSwapLong(v); }
// Swaps the bits as an integer: bytes in the wrong order may form a NaN, which can change when
// handled as a float.
void SwapF(float* v) {
  int32_t bits = 0;
  std::memcpy(&bits, v, 4);
  RecSwapLong(&bits);
  std::memcpy(v, &bits, 4);
}

// Copies a text field, ending it inside the field.
void CopyText(char* to, const char* from, size_t room) {
  // Reads room bytes from the source whatever the text's length, so the source must be at least
  // that large.
  std::memcpy(to, from, room);
  to[room - 1] = 0;
}

void SwapPlds(PldsRec* d) {
  Swap16(&d->pensPerCarousel);
  Swap16(&d->unused0);
  SwapF(&d->unitsPerMM);
  Swap32(&d->flags);
  Swap32(&d->modelCode);
  SwapF(&d->maxLong);
  SwapF(&d->maxShort);
  for (int i = 0; i < 2; ++i) {
    SwapF(&d->margin1[i]);
    SwapF(&d->margin2[i]);
    SwapF(&d->margin3[i]);
    SwapF(&d->margin4[i]);
  }
  Swap16(&d->paperKinds);
  Swap16(&d->fillDensity);
  SwapF(&d->unused1);
  Swap16(&d->fillParam);
  d->initStr[sizeof d->initStr - 1] = 0;
  d->endStr[sizeof d->endStr - 1] = 0;
  d->xonStr[sizeof d->xonStr - 1] = 0;
  d->hwStr[sizeof d->hwStr - 1] = 0;
}

void SwapPldt(PldtRec* t) {
  for (int16_t* f : {&t->port, &t->baud, &t->parity, &t->stopBits, &t->dataBits, &t->handshake, &t->reserved,
                     &t->mediaB, &t->mediaA}) {
    Swap16(f);
  }
}

void SwapPlpa(PlpaRec* p) {
  Swap16(&p->kind);
  Swap16(&p->index);
  SwapF(&p->longSide);
  SwapF(&p->shortSide);
  SwapF(&p->scale);
  Swap16(&p->orientation);
  Swap16(&p->marginSet);
}

void SwapPlpn(PlpnRec* p) {
  Swap32(&p->unused1);
  SwapF(&p->width);
  for (float& v : p->param) SwapF(&v);
  Swap32(&p->cyan);
  Swap32(&p->magenta);
  Swap32(&p->yellow);
}

bool AllFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The model's records by the ids of its 'info' record; false when the model cannot be used.
// The model's switch panel record (plotter or digitizer); one that does not hold together is shown
// as none.
void ReadSwitchPanelRec(int16_t file, int16_t id, PlotterModel* m) {
  // A size of 0 stands for no panel, and it stays so unless the record passes the check below.
  m->swtcSize = 0;
  tb::Handle sw = id != 0 ? ReadRec(file, tb::FourCC("swtc"), id) : nullptr;
  if (sw == nullptr) return;
  const int32_t n = tb::GetHandleSize(sw);
  // The copy takes its length from the record, so CheckSwitchPanel must refuse anything larger
  // than the swtc field.
  if (CheckSwitchPanel(reinterpret_cast<const uint8_t*>(*sw), n)) {
    std::memcpy(m->swtc, *sw, static_cast<size_t>(n));
    m->swtcSize = static_cast<int16_t>(n);
  }
  tb::DisposeHandle(sw);
}

// Fills the model from its records. The plotter description and the driver name are required;
// paper, pens, port settings, carousel names, media lists and panel may be missing. The model must
// come in zeroed with its dataIds set, because options that are off leave their mediaValue
// untouched.
bool ReadModelRecords(int16_t file, PlotterModel* m) {
  if (!ReadFixed(file, tb::FourCC("Plds"), m->dataIds[kIdPlds], &m->plds, sizeof m->plds)) return false;
  SwapPlds(&m->plds);
  PldsRec& d = m->plds;
  if (d.pensPerCarousel < 1 || d.pensPerCarousel > 256) return false;
  // Tested after SwapPlds, since the floats mean nothing in file order. Infinity would pass the
  // tests for more than 0, so finiteness is checked as well.
  if (!AllFinite({d.unitsPerMM, d.maxLong, d.maxShort, d.margin1[0], d.margin1[1], d.margin2[0], d.margin2[1],
                  d.margin3[0], d.margin3[1], d.margin4[0], d.margin4[1]}) ||
      !(d.unitsPerMM > 0.0f) || !(d.maxLong > 0.0f) || !(d.maxShort > 0.0f)) {
    return false;
  }
  // The port settings and paper default to COM1 and the first size of kind 1 when missing.
  if (ReadFixed(file, tb::FourCC("Pldt"), m->dataIds[kIdPldt], &m->pldt, sizeof m->pldt)) {
    SwapPldt(&m->pldt);
  } else {
    m->pldt = PldtRec{1, 6, 1, 1, 2, 0, 0, 0, 0, {}, {}};
  }
  if (ReadFixed(file, tb::FourCC("Plpa"), m->dataIds[kIdPlpa], &m->plpa, sizeof m->plpa)) {
    SwapPlpa(&m->plpa);
  } else {
    m->plpa = PlpaRec{1, 1, 0, 0, 1.0f, 1, 1, {}};
  }
  // One bad side clears both, so a half-valid paper size is not kept.
  if (!AllFinite({m->plpa.longSide, m->plpa.shortSide})) m->plpa.longSide = m->plpa.shortSide = 0;
  // Applies to a record that was read too: the scale stored in the driver file is dropped.
  m->plpa.scale = 1.0f;
  if (ReadFixed(file, tb::FourCC("Plpn"), m->dataIds[kIdPlpn], &m->plpn, sizeof m->plpn)) {
    SwapPlpn(&m->plpn);
    if (!AllFinite({m->plpn.width, m->plpn.param[0], m->plpn.param[1], m->plpn.param[2]})) m->plpn = PlpnRec{};
  } else {
    m->plpn = PlpnRec{};
  }
  if (ReadFixed(file, tb::FourCC("Plcr"), m->dataIds[kIdPlcr], &m->plcr, sizeof m->plcr)) {
    for (auto& name : m->plcr.names) name[sizeof name - 1] = 0;
  } else {
    m->plcr = PlcrRec{};
    std::strcpy(m->plcr.names[0], "1");
  }
  // The media option lists: for choice c, item 3c - 2 holds the option's value as decimal text; an
  // empty text (or one that is no number) leaves the option off.
  for (int list = 0; list < 2; ++list) {
    m->mediaSet[list] = 0;
    const int16_t id = m->dataIds[list == 0 ? kIdMediaA : kIdMediaB];
    for (int32_t c = 1; c <= 16 && id != 0; ++c) {
      char text[256] = {};
      // Choice 1 reads item 1, choice 2 item 4 and choice 16 item 46.
      GetRecFileStr(file, id, 3 * c - 2, text);
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an old error would
      // reject a good number.
      errno = 0;
      const long v = std::strtol(text, &end, 10);
      // The whole text must be a number: "12" is taken, "12mm" is not. The range test matters
      // where long has 64 bits, as the value is stored in 32.
      if (text[0] == 0 || end == text || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) continue;
      // Choice c owns bit c - 1, so choices 1 and 3 together give 5; 16 choices just fill the 16
      // bits.
      m->mediaSet[list] = static_cast<uint16_t>(m->mediaSet[list] | (1u << (c - 1)));
      m->mediaValue[list][c - 1] = static_cast<int32_t>(v);
    }
  }
  ReadSwitchPanelRec(file, m->dataIds[kIdSwtc], m);
  // CheckInfoOfKind saw that the code record exists; here its content must also yield a name, or
  // the model is refused.
  return CopyDriverCode(file, m->driverName, sizeof m->driverName) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int16_t CopyDriverCode(int16_t driverFile, char* name, size_t room, bool isPlotter) {
  if (name == nullptr || room == 0) return -2;
  name[0] = 0;
  tb::Handle h = ReadRec(driverFile, isPlotter ? kCodeRec : kDgCodeRec, kCodeId);
  if (h == nullptr) return -2;
  char code[64] = {};
  // At most 63 bytes go into the zeroed buffer, so the text ends even when the record has no
  // terminator.
  std::memcpy(code, *h, static_cast<size_t>(std::min<int32_t>(tb::GetHandleSize(h), sizeof code - 1)));
  tb::DisposeHandle(h);
  // The record names a driver linked into the program; a name that does not end inside the room
  // names none (its bytes are never run, whatever they hold).
  if (code[0] == 0 || std::strlen(code) >= room) return -2;
  // CopyText copies room bytes out of code, so room may be at most 64.
  CopyText(name, code, room);
  return 0;
}

bool ReadFixed(int16_t file, int32_t type, int16_t id, void* out, size_t size) {
  if (file == 0) return false;
  tb::Handle h = ReadRec(file, type, id);
  if (h == nullptr) return false;
  // A longer record is accepted and its tail ignored. On failure out is left as it was, and on
  // success the bytes are still in file order for the caller to swap.
  const bool ok = tb::GetHandleSize(h) >= static_cast<int32_t>(size);
  if (ok) std::memcpy(out, *h, size);
  tb::DisposeHandle(h);
  return ok;
}

namespace {

bool CheckInfoOfKind(bool isPlotter, int16_t driverFile, const char* info, int32_t size, PlotterModel* model) {
  if (info == nullptr || size < kInfoFixed) return false;
  const int16_t version = BE16(info + 96);
  const int16_t n = BE16(info + 98);
  const int16_t wantVersion = isPlotter ? kPlotterDriverVersion : kDigitizerDriverVersion;
  const int16_t wantIds = isPlotter ? kPlotterDataIds : kDigitizerDataIds;
  // Fixing n to the expected count bounds the id loop below. The record must then be exactly 122
  // bytes for a plotter (11 ids) or 104 for a digitizer (2 ids).
  if (version != wantVersion || n != wantIds || size != kInfoFixed + 2 * n) return false;
  if (!HasRec(driverFile, isPlotter ? kCodeRec : kDgCodeRec, kCodeId)) return false;
  CopyText(model->maker, info, 32);
  CopyText(model->model, info + 32, 32);
  CopyText(model->description, info + 64, 32);
  model->version = version;
  for (int16_t i = 0; i < n; ++i) model->dataIds[i] = BE16(info + kInfoFixed + 2 * i);
  // The settings file name is built from the model name, and a model for which that fails is
  // refused.
  return MakeDriverSettingsName(model->model, model->settingsName);
}

// The driver files of a folder (no folders, no hidden files, names of at most 31 characters), sorted.
std::vector<std::string> DriverFileNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str()); dir != nullptr) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.' || name.size() > 31 || IsFolder(folder + "/" + name)) continue;
      names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order; sorting makes the scan repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool ByMakerAndModel(const PlotterModel& a, const PlotterModel& b) {
  const int c = std::strcmp(a.maker, b.maker);
  return c != 0 ? c < 0 : std::strcmp(a.model, b.model) < 0;
}

}  // namespace

bool CheckDriverInfo(int16_t driverFile, const char* info, int32_t size, PlotterModel* model) {
  return CheckInfoOfKind(true, driverFile, info, size, model);
}

int16_t ReadDriverFile(int16_t driverFile, const char* fileName, std::vector<PlotterModel>* models) {
  int16_t added = 0;
  const int32_t count = CountRecs(driverFile, kInfoRec);
  // Records count from 1. The limit keeps a file with a huge count from holding up the scan, and
  // an unreadable record is passed over without ending the loop.
  for (int32_t i = 1; i <= count && i <= 1000; ++i) {
    int16_t id = 0;
    tb::Handle h = ReadNthRec(driverFile, kInfoRec, i, &id);
    if (h == nullptr) continue;
    PlotterModel m{};
    const bool ok = CheckDriverInfo(driverFile, *h, tb::GetHandleSize(h), &m);
    tb::DisposeHandle(h);
    if (!ok || !ReadModelRecords(driverFile, &m)) continue;
    std::snprintf(m.fileName, sizeof m.fileName, "%s", fileName);
    models->push_back(m);
    ++added;
  }
  return added;
}

std::string FindDriverFolder(bool isPlotter) {
  // The program's own folder comes first, so a driver folder there hides the one among the
  // resources.
  for (const std::string& base : {tb::GetProgramFolderPath(), tb::GetProgramResourcePath()}) {
    if (base.empty()) continue;
    const std::string path = base + "/" + (isPlotter ? kPlotterDriverFolderName : kDigitizerDriverFolderName);
    if (IsFolder(path)) return path;
  }
  return {};
}

int16_t ScanDrivers(const std::string& folder, std::vector<PlotterModel>* models) {
  models->clear();
  if (folder.empty()) return 0;
  int16_t volume = 0;
  int32_t dirId = 0;
  // OpenRecFile takes a volume and directory id, so the host path is converted once for all the
  // files.
  if (tb::HostPathToDirID(folder, &volume, &dirId) != tb::noErr) return 0;
  for (const std::string& name : DriverFileNames(folder)) {
    int16_t ref = 0;
    if (OpenRecFile(volume, dirId, name.c_str(), kDriverKind, kDriverCreator, 1, &ref) != 0) continue;
    ReadDriverFile(ref, name.c_str(), models);
    CloseRecFile(ref);
    // Tested between files, so the last one may overshoot: 999 models plus 1000 more make 1999,
    // which still fits the 16-bit result.
    if (models->size() >= 1000) break;
  }
  // Stable, so models with equal maker and model stay in order of file name and then of record.
  std::stable_sort(models->begin(), models->end(), ByMakerAndModel);
  return static_cast<int16_t>(models->size());
}

void SwapDgdt(DgdtRec* d) {
  for (int16_t* f : {&d->unused0, &d->baud, &d->unused1, &d->parity, &d->unused2, &d->stopBits, &d->unused3,
                     &d->dataBits, &d->framing, &d->divisor, &d->unused4}) {
    Swap16(f);
  }
  // The mask is unsigned while Swap16 takes a signed field, so it is swapped in a copy that keeps
  // the same bits.
  int16_t mask = static_cast<int16_t>(d->framingMask);
  Swap16(&mask);
  d->framingMask = static_cast<uint16_t>(mask);
  for (int32_t& v : d->values) Swap32(&v);
}

int16_t ScanDigitizerDrivers(const std::string& folder, std::vector<PlotterModel>* models,
                             std::vector<DgdtRec>* settings) {
  models->clear();
  settings->clear();
  if (folder.empty()) return 0;
  int16_t volume = 0;
  int32_t dirId = 0;
  if (tb::HostPathToDirID(folder, &volume, &dirId) != tb::noErr) return 0;
  // Each model is paired with its settings until after the sort, so one index fits both result
  // lists.
  std::vector<std::pair<PlotterModel, DgdtRec>> found;
  for (const std::string& name : DriverFileNames(folder)) {
    int16_t ref = 0;
    if (OpenRecFile(volume, dirId, name.c_str(), kDgDriverKind, kDgDriverCreator, 1, &ref) != 0) continue;
    const int32_t count = CountRecs(ref, kInfoRec);
    // Unlike the plotter scan, the total is tested before each record, so the list stops at
    // exactly 1000.
    for (int32_t i = 1; i <= count && i <= 1000 && found.size() < 1000; ++i) {
      int16_t id = 0;
      tb::Handle h = ReadNthRec(ref, kInfoRec, i, &id);
      if (h == nullptr) continue;
      PlotterModel m{};
      const bool ok = CheckInfoOfKind(false, ref, *h, tb::GetHandleSize(h), &m);
      tb::DisposeHandle(h);
      DgdtRec d{};
      if (!ok || !ReadFixed(ref, tb::FourCC("Dgdt"), m.dataIds[0], &d, sizeof d)) continue;
      SwapDgdt(&d);
      // Must follow SwapDgdt, as framing is compared in machine order.
      if (d.packetLength == 0 || (d.framing != 1 && d.framing != 2)) continue;
      if (CopyDriverCode(ref, m.driverName, sizeof m.driverName, false) != 0) continue;
      ReadSwitchPanelRec(ref, m.dataIds[1], &m);
      std::snprintf(m.fileName, sizeof m.fileName, "%s", name.c_str());
      found.emplace_back(m, d);
    }
    CloseRecFile(ref);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return ByMakerAndModel(a.first, b.first); });
  for (const auto& [m, d] : found) {
    models->push_back(m);
    settings->push_back(d);
  }
  return static_cast<int16_t>(models->size());
}
