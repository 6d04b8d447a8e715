/*
 * Runs start-up steps that hand their values to other modules through setters and keep a few
 * results here: folder and file references and a version handle. The steps read string lists and
 * resources, fall back to fixed values where a text is missing, and report missing optional parts
 * as start flags instead of stopping. Until SetUpProgramFolders has run, the reference accessors
 * return 0. Steps that switch the current resource file put the earlier one back before they
 * return. DisposeStartSettings releases what is kept here, so nothing may use the references or
 * the version handle after it.
 */
#include "shell/app/start_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "addons/addon_manager.h"
#include "addons/addon_startup.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "base/story_lookups.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "plandraw/window_redraw.h"
#include "dialogs/dialog_context.h"
#include "dialogs/number_fields.h"
#include "output/font_registry.h"
#include "output/digitizer.h"
#include "output/output_startup.h"
#include "output/plot_text.h"
#include "output/plot_run.h"
#include "output/vector_fonts.h"
#include "planfile/planfile_startup.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/system_info.h"
#include "scripthost/text_3d.h"
#include "plandraw/draw_startup.h"
#include "settings/settings_startup.h"
#include "shell/app/app_main.h"
#include "shell/app/commands/menu_3d.h"
#include "shell/factory_settings.h"
#include "tools/tool_startup.h"
#include "windows/coord_box_window.h"
#include "windows/model_windows.h"
#include "windows/window_startup.h"

namespace {

constexpr int16_t kProgramFolderStr = 999;
constexpr int16_t kFolderNameList = 707;
constexpr int16_t kSharedFolderItem = 3;
constexpr int16_t kSharedSettingsItem = 13;
constexpr int16_t kUnitNameList = 525;
constexpr int16_t kNationalList = 529;
constexpr int16_t kInputKeysStr = 308;
constexpr tb::OSType kDataCreator = tb::FourCC("CVPV");
constexpr tb::OSType kDataType = tb::FourCC("DATA");
constexpr int16_t kFileItem = 3;

// In these four references 0 means there is none; the set-up and DisposeStartSettings both test
// for it.
int16_t gProgDirRef = 0;
int16_t gSharedDirRef = 0;
int16_t gSharedFileRef = 0;
int16_t gDataFileRef = 0;
uint32_t gFoldersTicks = 0;
uint32_t gUnitNamesTime = 0;
uint8_t gFontWord = 0;
uint8_t gDriverByte = 0;
uint8_t gUnitFlag = 0;
uint32_t gUnitTicks = 0;
// Owned here once LoadLocaleSettings has detached it from its file; nullptr while no version
// resource was found.
tb::Handle gVersion = nullptr;
uint8_t gDragSupport = 0;

// Reads the text of a 'STR ' resource into text (at most room - 1 bytes); false when it is missing.
bool GetStrResource(int16_t id, char* text, int32_t room) {
  // The text is emptied before the lookup, so a caller can still read it after a false return, as
  // LoadInputKeys does.
  text[0] = '\0';
  tb::Handle h = tb::GetResource(tb::FourCC("STR "), id);
  if (h == nullptr || tb::GetHandleSize(h) < 1) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(*h);
  // The first byte gives the length, but it is held to the bytes that really follow it and to the
  // room: a length byte of 200 in a 51-byte handle copies at most 50 characters.
  int32_t n = std::min<int32_t>(p[0], tb::GetHandleSize(h) - 1);
  n = std::min<int32_t>(n, room - 1);
  std::memcpy(text, p + 1, static_cast<size_t>(n));
  text[n] = '\0';
  return true;
}

// A missing item gives '\0', which callers have to tell apart from the character '0'.
char FirstChar(int16_t item) {
  char text[256];
  if (!GetIndStr(text, kNationalList, item)) return '\0';
  return text[0];
}

// The shared folder: a sub-folder of the program's folder, else of the folder that holds the shared
// folders of the maker's programs.
int16_t OpenSharedDirRef(const char* name) {
  int16_t ref = 0;
  if (OpenSubDirRef(kDefaultDirRef, name, &ref) == 0) return ref;
  char base[emu::kMaxPathText];
  if (!emu::GetDirectoryName(emu::kSharedProgramsFolderId, base)) return 0;
  std::string path = base;
  // The separator is added only when the base lacks one, so a base ending in a backslash does not
  // get two.
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  // A path as long as kMaxPathText is refused, because a buffer of that size has no byte left for
  // the terminating zero.
  if (path.size() >= static_cast<size_t>(emu::kMaxPathText) || PathToRef(path.c_str(), true, &ref) != 0) return 0;
  return ref;
}

}  // namespace

void SetUpProgramFolders() {
  char name[256];
  gProgDirRef = 0;
  if (GetStrResource(kProgramFolderStr, name, sizeof name) && name[0] != '\0') {
    if (OpenSubDirRef(kSysDirRef, name, &gProgDirRef) != 0) gProgDirRef = 0;
  }
  gSharedDirRef = 0;
  gSharedFileRef = 0;
  if (GetIndStr(name, kFolderNameList, kSharedFolderItem) && name[0] != '\0') gSharedDirRef = OpenSharedDirRef(name);
  // The settings file is looked up only inside a shared folder that was found; otherwise its
  // reference stays 0.
  if (gSharedDirRef != 0 && GetIndStr(name, kFolderNameList, kSharedSettingsItem)) {
    if (MakeFileRef(gSharedDirRef, name, &gSharedFileRef) != 0) gSharedFileRef = 0;
  }
  gDataFileRef = 0;
  StartDirEnum(kDefaultDirRef);
  ItemInfo info{};
  while (NextDirItem(kDefaultDirRef, &info) == 0) {
    // MakeFileRef stands last in the condition, so a reference is made only for an item whose
    // kind, creator and type all match. The first such file ends the search.
    if (info.kind == kFileItem && info.creator == static_cast<int32_t>(kDataCreator) &&
        info.type == static_cast<int32_t>(kDataType) && MakeFileRef(kDefaultDirRef, info.name, &gDataFileRef) == 0) {
      break;
    }
    // Clears whatever a failed MakeFileRef may have left, so that running out of items ends with 0
    // and the test below sets the start flag.
    gDataFileRef = 0;
  }
  SetFontModuleResFile(ProgramResFile());
  gFoldersTicks = tb::TickCount();
  if (gDataFileRef == 0) SetStartFlag(kStartFlagNoDataFile);
}

int16_t ProgramSubDirRef() { return gProgDirRef; }
int16_t SharedDirRef() { return gSharedDirRef; }
int16_t SharedSettingsFileRef() { return gSharedFileRef; }
int16_t DataFileRef() { return gDataFileRef; }

void LoadUnitNames() {
  SetUnitSpecialChars(UnitSpecialChars{'\'', '-', ' ', '/', '"'});
  for (int16_t i = 1; i <= kUnitNameCount; ++i) {
    char text[256];
    // A missing item still sets its slot, with an empty name, so no unit keeps an earlier one.
    if (!GetIndStr(text, kUnitNameList, i)) text[0] = '\0';
    BlankCtrlChars(text, 0, 0, 0);
    // Names are cut to three characters: "inch" becomes "inc". A shorter name such as "m" already
    // ends before this byte and is unchanged.
    text[3] = '\0';
    SetUnitName(i, text);
  }
  tb::GetDateTime(&gUnitNamesTime);
}

void InitTextDelimiters() {
  TextDelimiters d{};
  // The byte counts include the terminating zero: 4 + 1 here, 10 + 1 for the brackets and 6 + 1
  // for the specials. Changing a string means changing its count. In the brackets each mark
  // follows its own 0x1B byte.
  std::memcpy(d.words, "\r \t\n", 5);
  std::memcpy(d.brackets, "\x1B{\x1B}\x1B(\x1B)\x1B,", 11);
  std::memcpy(d.specials, "#_|&\xA7\xAB", 7);
  SetTextDelimiters(d);
}

void InitModuleDefaults() {
  int16_t decimal = '.', thousands = ',';
  if (tb::Handle itl0 = tb::GetIntlResource(0); itl0 != nullptr && tb::GetHandleSize(itl0) >= 2) {
    // The casts keep characters above 127 positive: byte 0xA0 becomes 160, not -96.
    decimal = static_cast<unsigned char>((*itl0)[0]);
    thousands = static_cast<unsigned char>((*itl0)[1]);
  }
  SetIntlSeparators(decimal, thousands);
  tb::Rect screen{0, 0, 480, 640};
  if (tb::GDHandle dev = tb::GetMainDevice(); dev != nullptr && *dev != nullptr) screen = (*dev)->gdRect;
  // The fallback screen is 480 high and so takes 78; a height of exactly 360 still takes 30.
  SetDlgPosition(78, screen.bottom - screen.top > 360 ? 78 : 30);
  ClearToolDefaultRecs();
  gDragSupport = 0;
  StartBreakTimer();
}

void InitOutputDrivers() {
  // Both drivers are started before either result is tested, so a failing digitizer does not keep
  // the plotter from starting.
  const int16_t digitizer = InitDigitizer();
  const int16_t plotter = InitPlotter();
  if (digitizer != 0 || plotter != 0) SetStartFlag(kStartFlagDriverFailed);
  gDriverByte = 0;
}

void LoadFontSettings() {
  // The registry of the installed fonts and the plotter's substitution table of the preferences.
  InitFonts();
  ReadFontSubstFile();
  // The script host's 3D texts are outlined by the plotter text's outline module.
  SetTextOutliner(TextToOutlinePolygons);
  if (!CheckOutlineFonts()) SetStartFlag(kStartFlagNoOutlineFonts);
  const int16_t save = tb::CurResFile();
  SetDefaultFontName("");
  const int16_t national = tb::GetNationalResFile();
  if (national != 0) {
    tb::UseResFile(national);
    // Only the font's name is wanted, so the resource is found without loading its data. Loading
    // must be switched on again at once, because the setting is global and later resource calls
    // would return empty handles.
    tb::SetResLoad(tb::kFalse);
    tb::Handle fond = tb::Get1IndResource(tb::FourCC("FOND"), 1);
    tb::SetResLoad(tb::kTrue);
    if (fond != nullptr) {
      int16_t id = 0;
      tb::ResType type = 0;
      tb::Str255 fontName{};
      tb::GetResInfo(fond, &id, &type, fontName);
      char name[64];
      // The name is a Pascal string with its length in byte 0; a 70-character name keeps its first
      // 63.
      const size_t n = std::min<size_t>(fontName[0], sizeof name - 1);
      std::memcpy(name, fontName + 1, n);
      name[n] = '\0';
      SetDefaultFontName(name);
    }
  }
  gFontWord = 0;
  tb::UseResFile(save);
}

void StartAddOns() {
  // Each session's add-on log starts empty: it holds the reports of this session's operations.
  ClearAddOnLog();
  // The result is held until after the converters have started; they have no say in the start
  // flag.
  const int16_t loaded = InitAddOns();
  InitOldConverters();
  if (loaded == 0) SetStartFlag(kStartFlagNoAddOns);
}

void ApplyUnitSettings() {
  ApplyColourSettings();
  const UnitPrefs& units = GetWorkingUnits();
  if (units.lengthUnit < 5) {
    double factor = 1.0;
    // Two decimals give a factor of 100; zero decimals leave it at 1.
    for (int16_t i = 0; i < units.lengthDecimals; ++i) factor *= 10.0;
    SetLengthRoundFactor(factor);
  } else {
    // There are 39.37 inches in a metre, so a denominator of 8 gives about 314.96 eighths of an
    // inch per metre.
    SetLengthRoundFactor(units.fracDenom * 39.37007874015748);
  }
  // Unit 5 takes the inch factor above but still passes its decimals to the dialogs; only 6 and 7
  // pass the denominator.
  const bool fractional = units.lengthUnit == 6 || units.lengthUnit == 7;
  SetDlgUnits(units.lengthUnit, fractional ? units.fracDenom : units.lengthDecimals, units.angleDecimals);
  SetUpSnapDirections();
  gUnitFlag = 1;
  gUnitTicks = tb::TickCount();
  Set3DModeForKind(nullptr, 27);
  // The plan's 3D view handed to the 3D view: projection and environment both taken.
  Set3DViewFromCam(nullptr, View3DWin().planViewRec, false, true, true);
  CheckDarkBackColor();
}

void LoadLocaleSettings(int16_t resFile) {
  const int16_t save = tb::CurResFile();
  tb::UseResFile(resFile);
  // A second call replaces the version of the first, which no resource file owns any more.
  if (gVersion != nullptr) tb::DisposeHandle(gVersion);
  gVersion = tb::Get1Resource(tb::FourCC("vers"), 1);
  bool imperial = false;
  if (gVersion != nullptr) {
    // Detaching keeps the handle valid after its resource file is closed, and makes this code
    // responsible for disposing of it.
    tb::DetachResource(gVersion);
    if (tb::GetHandleSize(gVersion) >= 6) {
      const auto* p = reinterpret_cast<const unsigned char*>(*gVersion);
      // Bytes 4 and 5 hold the region, high byte first: 0x00 0x03 is region 3 and leaves imperial
      // off, as does a missing or short resource.
      imperial = ((p[4] << 8) | p[5]) == 0;
    }
  }
  SetImperialWorkUnits(imperial);
  // The present characters are read first, so fields not set below keep their values.
  LocaleChars chars = GetLocaleChars();
  chars.closedWinMark = FirstChar(1);
  SetStoryNumbering(FirstChar(2) != '0' && FirstChar(2) != '\0');
  // A missing item counts differently in these two settings: it turns story numbering off, but
  // selects 2 here.
  chars.mode3 = FirstChar(3) == '0' ? 0 : 2;
  chars.listMark = FirstChar(12);
  chars.truncMark = FirstChar(13);
  chars.zeroSign = FirstChar(14);
  chars.groupMark = FirstChar(15);
  SetLocaleChars(chars);
  SetDoubleByteSystem(w32::GetSystemMetrics(w32::SM_DBCSENABLED) != 0);
  tb::UseResFile(save);
}

tb::Handle LocaleVersion() { return gVersion; }

void LoadInputKeys(int16_t positions[7]) {
  static constexpr int16_t kStartPositions[7] = {7, 16, 6, 15, 0, 47, 65};
  std::memcpy(positions, kStartPositions, sizeof kStartPositions);
  char text[256];
  int16_t letters[kInputKeyLetters] = {};
  if (GetStrResource(kInputKeysStr, text, sizeof text)) {
    // Letters beyond the end of the text stay 0. Characters above 127 become negative: 0xE9 is
    // stored as -23.
    for (int i = 0; i < kInputKeyLetters && text[i] != '\0'; ++i) letters[i] = static_cast<int16_t>(static_cast<signed char>(text[i]));
  }
  SetInputKeyLetters(letters);
  // The coordinate box selects its fields by the same letters as the coordinate lock.
  SetCoordFieldLetters(text[0] != '\0' ? text : nullptr);
  MapInputKeys(positions);
}

void DisposeStartSettings() {
  KillHandle(&gVersion);
  DisposeToolDefaultList();
  if (gDataFileRef != 0) FreeFileRef(&gDataFileRef);
  if (gSharedFileRef != 0) FreeFileRef(&gSharedFileRef);
  // Numbers up to kLastFixedDirRef are the fixed folders and are not given back.
  if (gSharedDirRef > kLastFixedDirRef) FreeDirRef(gSharedDirRef);
  if (gProgDirRef > kLastFixedDirRef) FreeDirRef(gProgDirRef);
  // Cleared by hand, since FreeDirRef gets only the value; a second call then frees no folder
  // twice.
  gSharedDirRef = 0;
  gProgDirRef = 0;
}
