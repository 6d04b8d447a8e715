/*
 * Writes the defaults of a configured program as resource-source text: first one file for the
 * settings texts, then one file per attribute tag. Each text is built up whole in a string and
 * then handed to a single file writer. For the set in use the values come from the running
 * program, and for the other ids they come from the program's resource file. The current resource
 * file and the settings renderer's handle are shared state, so the code that changes them sets
 * them back before it returns. The attribute files are attempted only once the settings file has
 * been written.
 */
#include "attributes/dialogs/defaults_dump.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_dump_text.h"
#include "base/file_layer.h"
#include "dialogs/error_alerts.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "shell/factory_settings.h"
#include "shell/run_settings.h"
#include "shell/run_state.h"

namespace {

constexpr int16_t kDumpFileKind = 75;
constexpr int16_t kDumpFolderRef = 3;
constexpr int16_t kErrorList = 709;
constexpr int16_t kWriteErrorItem = 7;
constexpr int16_t kMetricId = 128;
constexpr int16_t kImperialId = 129;
// The label template of a settings part has the id 900 + part, so part 2 reads 'TMPL' 902.
constexpr int16_t kTemplateBase = 900;

// The order of ids is the order of the resources in the file, and the last id is the one dumped as
// last.
struct DumpEntry {
  AttrKind kind;
  std::vector<int16_t> ids;
};

// Kinds for which the work units choose between 128 and 129. For the others the live block counts
// as 128 even with imperial units.
bool TwoSets(AttrKind kind) {
  return kind == kAttrFill || kind == kAttrPen || kind == kAttrComposite || kind == kAttrCity || kind == kAttrRoomCat;
}

// Takes the high byte first, so 0x43495432 gives "CIT2".
std::string TagText(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return s;
}

// The program's resource of a type and id: its bytes and name; false when it is missing.
bool ProgramRes(uint32_t type, int16_t id, std::string* bytes, std::string* name) {
  // The current resource file is global, so it is saved here and restored on the way out, whether
  // or not the resource was found. Get1Resource searches only that file, so an equal type and id
  // in another open file is not picked up.
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(ProgramResFile());
  tb::Handle h = tb::Get1Resource(type, id);
  bool ok = false;
  if (h != nullptr) {
    tb::Str255 pname{};
    int16_t rid = 0;
    tb::ResType rtype = 0;
    tb::GetResInfo(h, &rid, &rtype, pname);
    if (name != nullptr) name->assign(reinterpret_cast<const char*>(pname + 1), pname[0]);
    // The bytes are copied out, so callers do not depend on the resource's handle, which still
    // belongs to the resource file.
    if (bytes != nullptr) bytes->assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
    ok = true;
  }
  tb::UseResFile(saved);
  return ok;
}

// Writes text into a file of the dump folder named name + the extension of kind 75, through a
// temporary file that replaces it only when complete.
int16_t WriteDumpFile(const std::string& base, const std::string& text) {
  char ext[16] = {};
  int32_t creator = 0, type = 0;
  GetFileKindInfo(kDumpFileKind, nullptr, nullptr, &creator, &type, ext);
  const std::string fileName = base + ext;
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(kDumpFolderRef, &volume, &folder);
  tb::Str255 finalName{}, tempName{};
  // Byte 0 of a Pascal string is its length. Names are cut to 63 bytes, extension included.
  finalName[0] = static_cast<unsigned char>(std::min<size_t>(fileName.size(), 63));
  std::memcpy(finalName + 1, fileName.data(), finalName[0]);
  const std::string temp = base + ".tmp";
  tempName[0] = static_cast<unsigned char>(std::min<size_t>(temp.size(), 63));
  std::memcpy(tempName + 1, temp.data(), tempName[0]);
  tb::FSSpec spec{};
  tb::OSErr err = tb::FSMakeFSSpec(volume, folder, tempName, &spec);
  // fnfErr is the normal answer when no temporary file exists yet.
  if (err != tb::noErr && err != tb::fnfErr) return err;
  int16_t ref = 0;
  err = ReplaceFile(&spec, &ref, type, creator);
  if (err != tb::noErr) return err;
  int32_t count = static_cast<int32_t>(text.size());
  err = tb::FSWrite(ref, &count, text.data());
  // A short write without an error code counts as a failure too and is returned as ioErr. The file
  // is closed before it is deleted.
  if (err != tb::noErr || count != static_cast<int32_t>(text.size())) {
    tb::FSClose(ref);
    tb::FSpDelete(&spec);
    return err != tb::noErr ? err : tb::ioErr;
  }
  err = FinishReplaceFile(&spec, ref, finalName);
  if (err != tb::noErr) tb::FSpDelete(&spec);
  return err;
}

// A settings text value as the dump writes it.
std::string Quote(const std::string& s) { return QuoteDumpText(s); }

// The values of a settings text: zero-terminated texts one after another, bounded by size.
std::vector<std::string> SplitValues(const char* data, int32_t size) {
  std::vector<std::string> out;
  int32_t at = 0;
  while (at < size) {
    const char* start = data + at;
    // strnlen stops at the end of the data, so a last value without its zero is still taken. The
    // five bytes a, b, 0, 0, c give "ab", "" and "c"; empty values are kept because labels are
    // matched by position.
    const size_t n = strnlen(start, static_cast<size_t>(size - at));
    out.emplace_back(start, n);
    at += static_cast<int32_t>(n) + 1;
  }
  return out;
}

// The labels of a 'TMPL' block: a length-prefixed label and a four-character type per value.
std::vector<std::string> SplitLabels(const char* data, int32_t size) {
  std::vector<std::string> out;
  int32_t at = 0;
  while (at < size) {
    const uint8_t len = static_cast<uint8_t>(data[at]);
    // An entry takes 1 + len + 4 bytes, 8 for a three-letter label. One that runs past the end
    // stops the split, and the labels before it are kept.
    if (at + 1 + len + 4 > size) break;
    out.emplace_back(data + at + 1, len);
    at += 1 + len + 4;
  }
  return out;
}

// Value n is paired with label n. A value beyond the labels gets an empty label, and labels beyond
// the values are not written.
void AppendSettingsRes(int16_t part, int16_t id, const std::vector<std::string>& values,
                       const std::vector<std::string>& labels, bool last, std::string* out) {
  char line[128];
  std::snprintf(line, sizeof line, "'MXP%d' %hd ", part, id);
  char name[64];
  std::snprintf(name, sizeof name, "%s Defaults (Part %d)", id == kMetricId ? "Metric" : "Imperial", part);
  *out += line + Quote(name) + " {\r\n";
  for (size_t n = 0; n < values.size(); ++n) {
    if (n > 0) *out += "\r\n";
    std::snprintf(line, sizeof line, "/* [%3d] VarName  */ ", static_cast<int>(n + 1));
    *out += line + Quote(n < labels.size() ? labels[n] : std::string()) + "\r\n";
    std::snprintf(line, sizeof line, "/* [%3d] Value    */ ", static_cast<int>(n + 1));
    *out += line + Quote(values[n]) + "\r\n";
  }
  *out += last ? "}\r\n" : "}\r\n\r\n";
}

}  // namespace

// The resource is looked up even when the live block will replace its bytes, because the name
// comes from there. A live block without a stored resource is still dumped, with an empty name.
bool DumpAttrRes(AttrKind kind, int16_t id, bool last, std::string* out) {
  const uint32_t tag = AttrKindTag(kind);
  if (tag == 0 || out == nullptr) return false;
  std::string bytes, name;
  const bool haveRes = ProgramRes(tag, id, &bytes, &name);
  const int16_t inUse = TwoSets(kind) && ImperialWorkUnits() ? kImperialId : kMetricId;
  if (id == inUse) {
    tb::Handle live = GetAttrBlockHdl(kind);
    if (live == nullptr) return false;
    bytes.assign(*live, static_cast<size_t>(tb::GetHandleSize(live)));
  } else if (!haveRes) {
    return false;
  }
  return AttrDumpResource(kind, id, name, bytes.data(), static_cast<int32_t>(bytes.size()), last, out);
}

bool DumpSettingsTexts(std::string* out) {
  const bool imperial = ImperialWorkUnits();
  for (int16_t part = 0; part <= 2; ++part) {
    tb::Handle text = tb::NewHandle(1024);
    if (text == nullptr) return false;
    SetParamHandle(text, 0);
    ClearParamError();
    RenderParamRes(part);
    const int32_t length = GetParamLength();
    // The renderer is detached before the handle is disposed of, so it does not keep a handle that
    // is gone.
    if (ParamError() || length < 0) {
      SetParamHandle(nullptr, 0);
      tb::DisposeHandle(text);
      return false;
    }
    text = GetParamHandle();
    // The rendered length is bounded by the handle's size, and the values are copied into strings
    // before the handle is released.
    const std::vector<std::string> live = SplitValues(*text, std::min(length, tb::GetHandleSize(text)));
    SetParamHandle(nullptr, 0);
    tb::DisposeHandle(text);
    std::string other, tmpl;
    const uint32_t type = tb::FourCC(part == 0 ? "MXP0" : part == 1 ? "MXP1" : "MXP2");
    // A missing resource leaves its string empty, which gives no values or labels instead of an
    // error.
    ProgramRes(type, imperial ? kMetricId : kImperialId, &other, nullptr);
    ProgramRes(tb::FourCC("TMPL"), static_cast<int16_t>(kTemplateBase + part), &tmpl, nullptr);
    const std::vector<std::string> labels = SplitLabels(tmpl.data(), static_cast<int32_t>(tmpl.size()));
    const std::vector<std::string> stored = SplitValues(other.data(), static_cast<int32_t>(other.size()));
    // With imperial units 128 gets the stored values and 129 the live ones; with metric units it
    // is the other way round.
    AppendSettingsRes(part, kMetricId, imperial ? stored : live, labels, false, out);
    AppendSettingsRes(part, kImperialId, imperial ? live : stored, labels, part == 2, out);
  }
  return true;
}

bool DumpAttrDefaults() {
  const std::vector<DumpEntry> entries = {
      {kAttrCity, {128, 129}},    {kAttrComposite, {128, 129}}, {kAttrFill, {128, 129}},
      {kAttrLayer, {128, 130, 131}}, {kAttrLayerComb, {128}},   {kAttrLineType, {128}},
      {kAttrMaterial, {128}},     {kAttrPen, {128, 129}},       {kAttrRoomCat, {128, 129}},
      {kAttrDimStandard, {128}},
  };
  for (const DumpEntry& e : entries) {
    std::string text;
    for (size_t i = 0; i < e.ids.size(); ++i) DumpAttrRes(e.kind, e.ids[i], i + 1 == e.ids.size(), &text);
    // The first file that cannot be written ends the run, and the files already finished stay.
    const int16_t err = WriteDumpFile(TagText(AttrKindTag(e.kind)), text);
    if (err != tb::noErr) {
      ErrorAlert(kErrorList, kWriteErrorItem, err);
      return false;
    }
  }
  return true;
}

void WriteDefaultsDump() {
  std::string text;
  if (!DumpSettingsTexts(&text)) {
    // DumpSettingsTexts returns no error code, so each of its failures is reported as memFullErr.
    ErrorAlert(kErrorList, kWriteErrorItem, tb::memFullErr);
    return;
  }
  const int16_t err = WriteDumpFile("MXPS", text);
  if (err != tb::noErr) {
    ErrorAlert(kErrorList, kWriteErrorItem, err);
    return;
  }
  // The result is not needed here, since a write error has already been shown in an alert.
  DumpAttrDefaults();
}

void BeepCommand() { tb::SysBeep(1); }
