/*
 * Takes the program from launch through its event loop to quitting. AppMain checks the
 * environment, starts the toolbox and then the application, runs the main loop and quits. The
 * start is cut into numbered steps whose order matters, because later ones use handles, flags and
 * settings made by earlier ones. Problems that allow the program to run are collected as start
 * flags and shown in one warning near the end, while the others lead to FatalStartError. The
 * handles and the offscreen world made on the way stay in file-level variables until
 * DisposeStartRecords.
 */
#include "shell/app/commands/menu_3d.h"
#include "shell/app/app_main.h"

#include <cstring>

#include "addons/addon_manager.h"
#include "addons/addon_startup.h"
#include "addons/exchange_options.h"
#include "planfile/plan_new.h"
#include "addons/linked_views.h"
#include "attributes/attr_list_draw.h"
#include "base/cursors.h"
#include "base/fatal.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "base/startup_services.h"
#include "base/text_styles.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "dialogs/alerts.h"
#include "dialogs/start_alerts.h"
#include "dialogs/start_warning.h"
#include "edit/edit_startup.h"
#include "library/library_startup.h"
#include "settings/lib_default_recs.h"
#include "M/engine_start.h"
#include "M/store/vect_out_opts.h"
#include "M/store/model_store.h"
#include "planfile/planfile_startup.h"
#include "platform/emulation/prog_registry.h"
#include "platform/jpeg/jpeg_dib.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gestalt.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/print.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "platform/zunt/zunt.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "plandraw/selection_marks.h"
#include "primitives/prim_driver.h"
#include "render/picture_files.h"
#include "render/jpeg_files.h"
#include "render/movie_writers.h"
#include "shell/apple_event_handlers.h"
#include "shell/dde_link.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/app/doc_events.h"
#include "shell/app/editor_installs.h"
#include "shell/app/prefs_file.h"
#include "shell/app/quit_sequence.h"
#include "shell/app/service_installs.h"
#include "shell/settings_handover.h"
#include "shell/app/splash_window.h"
#include "shell/app/start_document.h"
#include "shell/app/start_settings.h"
#include "shell/app/start_trace.h"
#include "shell/app/start_windows.h"
#include "shell/temp_folder.h"
#include "tools/tool_startup.h"
#include "walls/wall_outline.h"
#include "walls/wall2_services.h"
#include "windows/pic_viewer.h"
#include "windows/snap_grid.h"
#include "windows/window_startup.h"
#include "windows/view_lists.h"
#include "windows/view_prefs.h"
#include "windows/zoom_history.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kFatalAlert = 604;
constexpr int16_t kSettingsLibraryStr = 4004;
constexpr int32_t kProgramNameSize = 256;

EnvFlags gEnv{};
uint8_t gThirdStartFlag = 0;
uint8_t gModuleFlags[4] = {};
int16_t gRecSizes[kElemTableNum] = {};
tb::GWorldPtr gWorld = nullptr;
tb::Handle gLibDirList = nullptr;
tb::Handle gProgramName = nullptr;
uint32_t gStartDate = 0;

void Step(const char* routine, int16_t number) { TraceStartStep(routine, number); }

// The real call has already run when its result arrives here, and StartFailureForced is asked only
// if it succeeded. Routine and number must match the Step before it, so that a forced failure hits
// the step the trace names.
bool Failed(bool failed, const char* routine, int16_t number) { return failed || StartFailureForced(routine, number); }

// True only if the selector is known and the bit is set. The shift binds tighter than the mask, so
// for value 8 and bit 3 it tests 8 >> 3 = 1.
bool GestaltBit(tb::OSType selector, int bit, int32_t* response = nullptr) {
  int32_t value = 0;
  const bool ok = tb::Gestalt(selector, &value) == tb::noErr;
  if (response != nullptr) *response = value;
  return ok && (value >> bit & 1) != 0;
}

}  // namespace

void AppMain() {
  Step("AppMain", 1);
  // Must come before CheckEnvironment, which may already set the virtual memory flag.
  ClearStartFlags();
  Step("AppMain", 2);
  // InitToolbox reads the Apple event flag found here when it decides whether to install handlers.
  CheckEnvironment();
  InitToolbox();
  InitApplication();
  Step("AppMain", 3);
  tb::FlushEvents(tb::everyEvent, 0);
  ResetMainLoop();
  Step("AppMain", 4);
  MainEventLoop();
  Step("AppMain", 5);
  QuitApplication(true);
}

void CheckEnvironment() {
  gEnv = EnvFlags{};
  gEnv.appleEvents = GestaltBit(tb::FourCC("evnt"), 0);
  int32_t power = 0;
  // Just the low 16 bits are kept; the field stays 0 when the selector is unknown.
  if (tb::Gestalt(tb::FourCC("powr"), &power) == tb::noErr) gEnv.powerResponse = static_cast<int16_t>(power & 0xFFFF);
  gEnv.osFlag = GestaltBit(tb::FourCC("os  "), 3);
  gEnv.balloonHelp = GestaltBit(tb::FourCC("help"), 0);
  if (GestaltBit(tb::FourCC("vm  "), 0)) SetStartFlag(kStartFlagVirtualMemory);
}

void InitToolbox() {
  Step("InitToolbox", 1);
  // Master pointer blocks cannot move, so they are allocated before other memory is in use and do
  // not split the heap later.
  for (int i = 0; i < 20; ++i) tb::MoreMasters();
  // The zone's limit leaves 100,000 bytes of stack free below it.
  tb::SetApplLimit(reinterpret_cast<void*>(reinterpret_cast<intptr_t>(tb::GetApplLimit()) + tb::StackSpace() - 100000));
  // Grows the heap up to the limit at once, so the limit has to be set first.
  tb::MaxApplZone();

  Step("InitToolbox", 2);
  // The 3D engine's callbacks and buffers; its store starts once the preferences are read.
  if (Failed(StartEngineProcs() < 0, "InitToolbox", 2)) FatalStartError();

  Step("InitToolbox", 3);
  tb::FlushEvents(tb::everyEvent, 0);
  // Lets every event type through, including key-up events, which the default mask leaves out.
  tb::SetEventMask(0xFFFF);

  Step("InitToolbox", 4);
  if (!AllocMenuTable()) FatalStartError();
  RecordStandInCall("NewViewPaletteBlocks");

  Step("InitToolbox", 5);
  // QuickDraw has to be up before the fonts, windows, menus, text editing and dialogs, each of
  // which builds on managers started before it.
  tb::InitGraf(&tb::qd.thePort);
  tb::InitFonts();
  tb::InitWindows();
  tb::InitMenus();
  tb::TEInit();
  tb::InitDialogs(nullptr);
  tb::InitCursorCtl(nullptr);
  tb::InitCursor();

  Step("InitToolbox", 6);
  InitColorLists();
  RegisterAttrListDefs();
  MakeSysPalette();
  UpdAllPalettes();
  StartMovieSupport();

  Step("InitToolbox", 7);
  // EventAvail looks at the queue without removing anything, which gives the system some time
  // while waiting events are kept.
  for (int i = 0; i < 3; ++i) {
    tb::EventRecord event{};
    tb::EventAvail(tb::everyEvent, &event);
  }

  Step("InitToolbox", 8);
  // Without Apple events no handlers are installed, and step 30 of InitApplication opens the start
  // document itself.
  if (gEnv.appleEvents &&
      Failed(InstallAppleEventHandlers() != tb::noErr || InstallDocEventHandlers() != tb::noErr, "InitToolbox", 8)) {
    FatalStartError();
  }

  Step("InitToolbox", 9);
  // A link that cannot register its service (no private folder for its socket) leaves the program
  // without partners but running; only a link that cannot start at all ends the start.
  const int16_t link = InitLinkServer();
  if (Failed(link == -1 || link == -2, "InitToolbox", 9)) FatalStartError();

  Step("InitToolbox", 10);
  const tb::Rect one{0, 0, 1, 1};
  if (gWorld != nullptr) tb::DisposeGWorld(gWorld);
  gWorld = nullptr;
  // A world of one pixel at depth 1. Failing to get it does not end the start; StartupGWorld then
  // returns nil.
  if (tb::NewGWorld(&gWorld, 1, &one, nullptr, nullptr, 0) != tb::noErr) gWorld = nullptr;

  Step("InitToolbox", 11);
  if (!NewWinListRecord()) FatalStartError();

  Step("InitToolbox", 12);
  for (int slot = 0; slot < kElemTableNum; ++slot) gRecSizes[slot] = GetElemTableInfoAt(slot).recSize;
  std::memset(ElemCounts(), 0, sizeof(int32_t) * kElemCountWords);
  // The handles are zeroed and not disposed, so this must run before any element storage exists.
  std::memset(ElemHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);

  Step("InitToolbox", 13);
  InstallLayerServices();
  InstallEditorHooks();
  ClearFreeSlotHints();
  // Each call runs only if the one before it succeeded, and a single test at the end covers the
  // whole group.
  bool ok = NewZoomHistory() && NewPromptTable() && NewStartChoiceRecord();
  KillHandle(&gLibDirList);
  gLibDirList = NewDirList();
  ok = ok && gLibDirList != nullptr && NewPrintRecord();
  if (!ok) FatalStartError();
}

// Works out whether QuickTime can be used and starts the movie writers for both sets of settings.
// They are started even without it, with 0 as argument, and set 1 is left selected.
void StartMovieSupport() {
  tb::SysEnvRec world{};
  int32_t qt = 0;
  int32_t version = 0;
  if (tb::SysEnvirons(2, &world) == tb::noErr && tb::Gestalt(tb::FourCC("qtim"), &qt) == tb::noErr) {
    // The version is the upper half of the response: 0x02508000 gives 0x0250, which passes the
    // limit below, while 0x01008000 gives 0x0100 and counts as none.
    version = static_cast<int32_t>((static_cast<uint32_t>(qt) >> 16) & 0xFFFF);
  }
  if (version < 0x010A) version = 0;
  SelectMovieSettings(1);
  // A failure here sets the version to 0, so the second set is then started without QuickTime too.
  if (InitMovieWriters(version > 0 ? 1 : 0) < 0) version = 0;
  SelectMovieSettings(2);
  if (InitMovieWriters(version > 0 ? 1 : 0) < 0) version = 0;
  SelectMovieSettings(1);
  if (version == 0) SetStartFlag(kStartFlagNoQuickTime);
}

// The common end for start failures: one alert, then the program stops with code 3.
void FatalStartError() {
  StopStartAlert(kFatalAlert);
  EndProgram(3);
}

// Starts everything above the toolbox. The preferences header is read in step 14 and the rest in
// step 22, because the modules that receive the settings must exist by then.
void InitApplication() {
  const char* const kRoutine = "InitApplication";
  Step(kRoutine, 1);
  RegisterClipTypes();

  Step(kRoutine, 2);
  if (Failed(emu::DCVersionCheck(5, 1, 4, 0) == 0, kRoutine, 2)) {
    StopStartAlertStr(kSettingsLibraryStr);
    EndProgram(3);
  }

  Step(kRoutine, 3);
  if (Failed(InitFileRefs() != 0, kRoutine, 3)) FatalStartError();

  Step(kRoutine, 4);
  ResetWorkRefs();
  KillHandle(&gProgramName);
  // Without memory for the name the start goes on, and ProgramFileName has no name to give.
  if (NewHandleClearErr(&gProgramName, kProgramNameSize) == 0) {
    char name[kProgramNameSize];
    GetFileRefName(kAppFileRef, name);
    std::memcpy(*gProgramName, name, std::strlen(name) + 1);
  }

  Step(kRoutine, 5);
  int16_t appRes = 0;
  GetFileRefResRefNum(kAppFileRef, &appRes);
  // A resource file set earlier is kept; the program's own is the fallback. The locale settings in
  // the next step are read from it.
  if (ProgramResFile() == 0) SetProgramResFile(appRes);

  Step(kRoutine, 6);
  RegisterProgSounds(true, 0);
  LoadLocaleSettings(ProgramResFile());

  Step(kRoutine, 7);
  ClearAlertShown();
  SetMessagesOff(false);
  gThirdStartFlag = 0;
  SetStartupRunning(true);

  Step(kRoutine, 8);
  tb::WindowPtr splash = nullptr;
  // Opened early to cover the long start, and closed in step 27 before a warning dialog or the
  // start windows can appear.
  OpenSplashWindow(&splash, false);

  Step(kRoutine, 9);
  tb::MenuHandle special = GetSpecialMenu();
  int16_t defaultVol = 0;
  int32_t defaultDir = 0;
  GetDirRefLoc(kDefaultDirRef, &defaultVol, &defaultDir);
  SetUpProgramFolders();

  Step(kRoutine, 10);
  InitLibMakerWork();
  std::memset(gModuleFlags, 0, sizeof gModuleFlags);
  InitCursorStack();
  LoadUnitNames();
  NewSnapGridMap();
  InitSelMarkShapes();
  InstallSelFeedbackProcs();
  InitTextDelimiters();
  // The current text style that library part scripts set and their texts take their font and size
  // from; without it every script text came out in the default style's 5 millimetres.
  InitCurStyle();
  SetBreakTestLevel(-1);
  InitCursorStack();

  Step(kRoutine, 11);
  InstallMenuBar(special);
  // The picture guides' file with its series table goes with the Help menu's guide items.
  OpenPicSeriesFile();
  Mark3DMethodItems();  // the 3D menu shows the drawing method with its check mark
  InitViewStateModule();
  InitModuleDefaults();
  InitLinkedViews();
  InitPlanFileLayer(true);
  InitInputFeedback(LoadInputKeys);
  InitExtentsModule();

  Step(kRoutine, 12);
  DrawSplashEdition(true);
  InitQuickViews();
  InitPrimDriver();
  ResetBreakTest();

  Step(kRoutine, 13);
  ResetCursor(2);

  Step(kRoutine, 14);
  int16_t prefsRef = 0;
  // After a good header prefsRef stays open through steps 17 to 22, where the remaining
  // preferences are read and the file is closed.
  const bool headerRead = ReadPrefsHeader(&prefsRef);

  Step(kRoutine, 15);
  ChooseTempFolder();

  Step(kRoutine, 16);
  ResetDocDefaults(1);

  Step(kRoutine, 17);
  InitAttrDefaultsAndZunt(prefsRef, headerRead);

  Step(kRoutine, 18);
  InitOutputDrivers();
  LoadFontSettings();

  Step(kRoutine, 19);
  InitLibTables();
  InstallPictFileWriters();
  // The JPEG library is linked into the program: it becomes loadable under its name first.
  w32::RegisterJPEGLibrary();
  LoadJPEGLib();
  // A missing JPEG library does not end the start; it becomes one of the flags for the warning in
  // step 28.
  if (!HasJPEGLib()) SetStartFlag(kStartFlagNoJPEG);

  Step(kRoutine, 20);
  StartAddOns();

  Step(kRoutine, 21);
  InitExchangeOptions();
  // Each new plan with the factory settings gives the exchange dialogs their defaults again.
  SetNewPlanDefaultsHook(InitExchangeOptions);
  if (Failed(Init3DEnv() != 0, kRoutine, 21)) FatalStartError();
  ResetVectOut3D();

  Step(kRoutine, 22);
  int32_t savedFlags = 0;
  bool prefsRead = false;
  if (headerRead) {
    // savedFlags receives the warning flags kept in the preferences. It stays 0 when nothing is
    // read, so any warning then counts as new.
    prefsRead = ReadPrefsFile(&savedFlags) == 0;
    // Closed whether or not the read succeeded, since the header alone decided that the file was
    // open.
    CloseFileRef(prefsRef);
    CloseResFileRef(prefsRef);
    if (prefsRead) RecordStandInCall("TakeViewSettingsFromPrefs");
  }

  Step(kRoutine, 23);
  // Without usable preferences each setting they would have supplied gets its factory value here,
  // including after a read that failed partway.
  if (!prefsRead) {
    ResetViewState();
    // Emptied so that LoadStartupLibrary falls back to the default library folder.
    ClearDirList(&gLibDirList);
    ResetLight3DSettings();
    ApplyPrefColors3D(false);
    UnpackAddOnData(nullptr);
    ResetEnv3D();
    // The work units choose between two sets of tool defaults: 129 for imperial, 128 otherwise.
    InitToolDefaults(ImperialWorkUnits() ? 129 : 128);
    // PrintDefault needs the printing manager open, hence the pair of calls around it.
    tb::PrOpen();
    tb::PrintDefault(reinterpret_cast<tb::THPrint>(PrintRecordHandle()));
    tb::PrClose();
  }

  // The part kinds that tool add-ons registered take the settings of their base kind's tool, as the
  // preferences or the factory settings gave them.
  InheritLibDefaultSettings();

  // The library of the preferences' folder list, else the default library folder beside the program
  // (until the start-up document's step loads it).
  LoadStartupLibrary(gLibDirList);

  Step(kRoutine, 24);
  InitEditDefaults();
  ResetDocDefaults(2);

  Step(kRoutine, 25);
  if (Failed(StartEngine(EngineArraysInMemory()) != 0, kRoutine, 25)) FatalStartError();

  Step(kRoutine, 26);
  ResetDocDefaults(3);
  UpdStampTime();
  gModuleFlags[0] = gModuleFlags[1] = 0;
  tb::SetFractEnable(tb::kFalse);
  tb::SetOutlinePreferred(tb::kFalse);
  InitTextWins();
  ApplyUnitSettings();
  InitAddOnServices(true);

  Step(kRoutine, 27);
  CloseSplashWindow(splash);
  InitToolControls();
  tb::GetDateTime(&gStartDate);

  Step(kRoutine, 28);
  const int32_t warned = StartWarningFlags(GetStartFlags());
  // The reduced flags are stored back, so later readers of the start flags see only those that can
  // cause a warning.
  SetStartFlags(warned);
  if (NeedStartWarning(warned, savedFlags)) {
    SetArrowCursor();
    if (Failed(ShowStartWarningDlg(false, warned), kRoutine, 28)) {
      // The temporary folder was chosen in step 15, so it is removed before the program ends here.
      DeleteTempFolder(true);
      EndProgram(3);
    }
  }

  Step(kRoutine, 29);
  OpenStartWindows();

  Step(kRoutine, 30);
  // With Apple events the first document is left to the handlers installed in InitToolbox; opening
  // one here as well would do the work twice.
  if (!gEnv.appleEvents) {
    OpenStartDocument(-1, 0, nullptr);
    UpdMenusAtStart();
  }

  Step(kRoutine, 31);
  ResetCursor(1);
}

int32_t StartWarningFlags(int32_t flags) { return flags & kStartWarningMask; }

// Warns when there is something to warn about and it differs from what was saved: kept flags 4
// against saved 4 stay silent, against 0 or 6 they warn.
bool NeedStartWarning(int32_t flags, int32_t savedFlags) {
  const int32_t kept = StartWarningFlags(flags);
  return kept != 0 && kept != savedFlags;
}

const EnvFlags& GetEnvFlags() { return gEnv; }
const int16_t* ElemRecSizes() { return gRecSizes; }
// Gives the address of the variable and not the handle, so a caller can replace the list itself.
tb::Handle* LibraryFolderListVar() { return &gLibDirList; }
void* StartupGWorld() { return gWorld; }
tb::Handle ProgramFileName() { return gProgramName; }

// Releases what the start created. The world and the two handles are reset as well as freed, so
// the accessors above do not return stale pointers afterwards.
void DisposeStartRecords() {
  if (gWorld != nullptr) tb::DisposeGWorld(gWorld);
  gWorld = nullptr;
  DisposePrintRecord();
  KillHandle(&gLibDirList);
  KillHandle(&gProgramName);
  DisposeMenuTable();
  DisposeWinStartRecords();
  DisposeStartChoiceRecord();
  DisposeSnapGridMap();
  FreeWallGeomWork();
  FreeWall2Work();
  DisposeLibMakerWork();
  DisposeAllLibPartData();
  DisposeLibDefaultRecs();
  DisposeStartSettings();
  DisposeAddOns();
}
