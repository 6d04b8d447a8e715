// The emulation's start: the version check, the start-up Apple event from the arguments, the
// termination signal and the host window's close turned into 'quit', the application interface's
// slots at the layer's moments, and the small settings and answers of the platform.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/display.h"
#include "platform/backend/headless.h"
#include "platform/emulation/app_interface.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/print_state.h"
#include "platform/emulation/run_folder.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gestalt.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/modules.h"
#include "platform/win32/print_dialogs.h"

namespace emulation_test {

namespace {

using namespace tb;

// The event a handler saw: its class and id, and the documents of its direct object.
struct Seen {
  // These defaults are values that no handled event leaves behind. A count of -1 means the event
  // carried no direct object list, while a list with no entries would give 0.
  AEEventID id = 0;
  int32_t count = -1;
  std::vector<FSSpec> docs;
  // Starts at 1, which is neither noErr nor errAEDescNotFound, so a test can tell "the handler
  // never ran" from either real answer.
  OSErr missBefore = 1;
  OSErr missAfter = 1;
};
// The handler is a plain function without access to the fixture, so it reports through this
// global. SetUp clears it, and so does each handled event.
Seen gSeen;

// Installed for all four core events. It asks for the missed-keyword attribute twice, once before
// and once after it reads the direct object, because that attribute only says whether a required
// parameter is still unread. Reading the list in between is what changes the answer from noErr to
// errAEDescNotFound.
OSErr RecordHandler(const AppleEvent* event, AppleEvent*, int32_t) {
  gSeen = Seen{};
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &gSeen.id, 4, nullptr);
  gSeen.missBefore = AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr);
  AEDescList list;
  if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) == noErr) {
    AECountItems(&list, &gSeen.count);
    // Apple event lists count from 1, so the last entry is at index count itself.
    for (int32_t i = 1; i <= gSeen.count; ++i) {
      FSSpec spec{};
      Size actual = 0;
      DescType type = 0;
      AEKeyword key = 0;
      // An entry is kept only when it comes back as a file specification of 72 bytes. One that
      // fails is left out of docs but still counted, which is why tests check both count and
      // docs.size().
      if (AEGetNthPtr(&list, i, typeFSS, &key, &type, &spec, sizeof spec, &actual) == noErr && actual == 72) {
        gSeen.docs.push_back(spec);
      }
    }
    // AEGetParamDesc hands over a descriptor that the caller owns, so it is released here, and
    // only on the branch where it was obtained.
    AEDisposeDesc(&list);
  }
  gSeen.missAfter = AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr);
  return noErr;
}

// Gives each test its own temporary folder with two plan files and the recording handler for the
// core events. It doesn't start the emulation: tests call Start themselves, because several must
// set arguments or an application interface first.
class Emulation : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/mx_emu_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::ofstream(root_ + "/House.pln") << "plan";
    std::ofstream(root_ + "/Garden.pln") << "plan";
    for (AEEventID id : {kAEOpenApplication, kAEOpenDocuments, kAEPrintDocuments, kAEQuitApplication}) {
      ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, id, RecordHandler, 0, kFalse), noErr);
    }
    gSeen = Seen{};
  }
  void TearDown() override {
    // Runs after every test, including those where the start ended early and nothing is running,
    // or where the test has already shut the emulation down.
    emu::DestroyMACEmulation();
    emu::ClearApplicationInterface();
    ResetAppleEvents();
    emu::RemoveHostTree(root_);
  }
  // Starts headless with these arguments (argv[0] first).
  void Start(std::vector<std::string> args) {
    args.insert(args.begin(), "murvidax");
    args.push_back("--headless");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so args must be complete before this loop.
    // Adding a string afterwards could move them and leave argv dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    emu::SetProgramArguments(static_cast<int>(argv.size()), argv.data());
    int32_t result = -1;
    // A nonzero return means the program should go on to its main loop. The assertion leaves only
    // Start, so a calling test continues even if it fails.
    ASSERT_NE(emu::InitMacEmulation(emu::hInst, "", 1, &result), 0);
    EXPECT_EQ(result, 0);
    tb::SetWatchdogLimit(1000);  // a test never waits for ever
  }
  // Polls as a main loop does and runs the Apple event that arrives; the id handled, or 0.
  AEEventID NextAppleEvent() {
    // Twenty polls without sleep bound the wait, so a test that expects no event ends soon. Events
    // of other kinds met on the way are taken from the queue and dropped.
    for (int i = 0; i < 20; ++i) {
      EventRecord e;
      if (WaitNextEvent(everyEvent, &e, 0, nullptr) && e.what == kHighLevelEvent) {
        EXPECT_EQ(AEProcessAppleEvent(&e), noErr);
        // RecordHandler filled gSeen while AEProcessAppleEvent ran, so the id belongs to the event
        // just dispatched.
        return gSeen.id;
      }
    }
    return 0;
  }
  std::string root_;
};

TEST(EmulationVersion, OnlyTheVersionTheProgramWasMadeFor) {
  EXPECT_NE(emu::MacVersionCheck(5, 1, 4, 0), 0);
  // The first four rows each differ from 5, 1, 4, 0 in exactly one place: the third, fourth,
  // second and first number in turn. A check that skipped one of the numbers would accept one of
  // these rows.
  const int16_t others[][4] = {{5, 1, 3, 0}, {5, 1, 4, 1}, {5, 2, 4, 0}, {4, 1, 4, 0}, {0, 0, 0, 0}};
  for (const auto& v : others) EXPECT_EQ(emu::MacVersionCheck(v[0], v[1], v[2], v[3]), 0) << v[2];
}

TEST_F(Emulation, TwoPlansGiveOneOpenDocumentsEventWithBothFiles) {
  Start({root_ + "/House.pln", root_ + "/Garden.pln"});
  ASSERT_EQ(CountPendingAppleEvents(), 1);
  // The start-up event waits for the program's polling, even when events are flushed before.
  FlushEvents(everyEvent, 0);
  EXPECT_EQ(NextAppleEvent(), kAEOpenDocuments);
  EXPECT_EQ(gSeen.count, 2);
  ASSERT_EQ(gSeen.docs.size(), 2u);
  std::string path;
  // The second entry is checked, which shows that the documents keep the order of the arguments.
  // The expected path is made canonical because the temporary folder may be reached through a
  // symbolic link.
  ASSERT_EQ(DirIDToHostPath(gSeen.docs[1].vRefNum, gSeen.docs[1].parID, gSeen.docs[1].name, &path), noErr);
  EXPECT_EQ(path, std::filesystem::canonical(root_).string() + "/Garden.pln");
  EXPECT_EQ(gSeen.missBefore, noErr) << "'----' not read yet";
  EXPECT_EQ(gSeen.missAfter, errAEDescNotFound) << "every required parameter read";
  EXPECT_EQ(CountPendingAppleEvents(), 0);
}

TEST_F(Emulation, StartUpEventsByArguments) {
  struct Case {
    std::vector<std::string> args;
    AEEventID id;
    int32_t count;
  };
  const std::string plan = "House.pln";  // relative to the working folder
  // Options aren't taken for documents: the German case still counts one file, and "--size" alone
  // gives a plain open event with no list, hence -1. "-p" turns the same file into a print
  // request.
  const Case cases[] = {
      {{}, kAEOpenApplication, -1},
      {{"-p", root_ + "/House.pln"}, kAEPrintDocuments, 1},
      {{"--language=German", root_ + "/House.pln"}, kAEOpenDocuments, 1},
      {{"--size"}, kAEOpenApplication, -1},
  };
  for (const Case& c : cases) {
    Start(c.args);
    EXPECT_EQ(NextAppleEvent(), c.id) << c.args.size();
    EXPECT_EQ(gSeen.count, c.count);
    // Ends this run so that the next case starts afresh with its own arguments and start-up event.
    emu::DestroyMACEmulation();
  }
  // A relative path is taken from the working folder.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  Start({plan});
  // The folder is put back before the event is polled, so the relative name has to be resolved
  // during Start.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(NextAppleEvent(), kAEOpenDocuments);
  ASSERT_EQ(gSeen.docs.size(), 1u);
  // The name is a Pascal string: byte 0 holds the length, here 9, and the text begins at byte 1
  // with no closing zero to rely on.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(gSeen.docs[0].name + 1), gSeen.docs[0].name[0]), "House.pln");
}

TEST_F(Emulation, TerminationSignalAndHostCloseGiveQuit) {
  Start({});
  EXPECT_EQ(NextAppleEvent(), kAEOpenApplication);
  // Must come after Start, since the default action of SIGTERM would end the test process.
  std::raise(SIGTERM);  // only a flag: the process goes on
  EXPECT_EQ(NextAppleEvent(), kAEQuitApplication);
  EXPECT_EQ(NextAppleEvent(), 0u) << "one quit per signal";
  // Without an application interface the host window's close is a quit event too.
  ScriptHostClose();
  EXPECT_EQ(NextAppleEvent(), kAEQuitApplication);
}

// The slots take plain function pointers, so the lambda can't capture, and its results go into
// globals.
int32_t gQuitAsked = 0;
bool gPolledInside = false;

TEST_F(Emulation, HostCloseAsksTheInterfaceWhereInputCanBePolled) {
  Start({});
  EXPECT_EQ(NextAppleEvent(), kAEOpenApplication);
  gQuitAsked = 0;
  emu::SetApplicationInterface(nullptr, nullptr, nullptr, nullptr,
                               [] {
                                 ++gQuitAsked;
                                 // A quit request may ask the user: input keeps coming.
                                 EventRecord e;
                                 // Stops at the first mouse-down, so the scripted click is
                                 // consumed once. Five tries leave room for other turns without
                                 // hanging if input never arrives.
                                 for (int i = 0; i < 5 && !gPolledInside; ++i) {
                                   gPolledInside = GetNextEvent(mDownMask, &e) && e.what == mouseDown;
                                 }
                                 return int32_t{1};
                               },
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ScriptHostClose();
  // Scripted after the close, so the click is still waiting when the quit slot polls for it. Both
  // are worked off inside the NextAppleEvent call below.
  ScriptClick(Point{10, 10});
  EXPECT_EQ(NextAppleEvent(), 0u) << "no quit event when the program decides";
  EXPECT_EQ(gQuitAsked, 1);
  EXPECT_TRUE(gPolledInside);
}

int gRegistered = -1;

TEST_F(Emulation, RegisterOptionsCallTheInterfaceAndEndTheStart) {
  // The registration slot is the last of thirteen; the twelve before it stay empty.
  emu::SetApplicationInterface(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, [](uint8_t flag) { gRegistered = flag; });
  for (const char* option : {"--register", "--unregister"}) {
    const char* argv[] = {"murvidax", option};
    emu::SetProgramArguments(2, argv);
    int32_t result = -1;
    // Here 0 means the start is finished and no main loop should follow, while result 0 reports
    // success.
    EXPECT_EQ(emu::InitMacEmulation(emu::hInst, "", 1, &result), 0);
    EXPECT_EQ(result, 0);
    // The third character tells the options apart: 'r' in "--register" expects flag 1, 'u' in
    // "--unregister" expects 0.
    EXPECT_EQ(gRegistered, option[2] == 'r' ? 1 : 0);
    EXPECT_FALSE(emu::IsEmulationRunning());
  }
}

TEST_F(Emulation, CommandLineTextWhenNoArgumentsWereKept) {
  // Arguments kept by main come first; the text is split only without them.
  const char* argv[] = {"murvidax"};
  emu::SetProgramArguments(1, argv);
  int32_t result = 0;
  // If this text were split, its file name would count as a document; the plain open event below
  // shows that the kept arguments won, even though they hold only the program name.
  ASSERT_NE(emu::InitMacEmulation(emu::hInst, "ignored.pln", 1, &result), 0);
  EXPECT_EQ(NextAppleEvent(), kAEOpenApplication);
}

TEST_F(Emulation, TheStartGivesThePrintStateItsDeviceMode) {
  // Before any print preferences are read, the print dialog has the state's device mode to start from.
  if (emu::hPrnDevMode != nullptr) tb::DisposeHandle(emu::hPrnDevMode);
  // The handle is global and may be left from an earlier test, so it is cleared to prove that
  // Start makes a new one.
  emu::hPrnDevMode = nullptr;
  Start({});
  ASSERT_NE(emu::hPrnDevMode, nullptr);
  ASSERT_EQ(tb::GetHandleSize(emu::hPrnDevMode), static_cast<tb::Size>(sizeof(w32::DEVMODEA)));
  w32::DEVMODEA dm;
  // Copied out through the handle's master pointer, so the checks below read a local structure and
  // not a block that might move.
  std::memcpy(&dm, *emu::hPrnDevMode, sizeof dm);
  EXPECT_EQ(dm.dmPrintQuality, emu::CurrentPrintPrefs().resolution);
  EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), emu::deviceName);
}

TEST_F(Emulation, TheFileManagerAsksSlotOneWithTheFullPath) {
  // Static so that the lambda, which can't capture, may still write to it.
  static std::string asked;
  emu::SetApplicationInterface(
      [](const char* path, OSType* type, OSType* creator) -> int32_t {
        asked = path;
        if (std::strstr(path, ".pln") == nullptr) return 0;
        *type = FourCC("PLAN");
        *creator = FourCC("CVMX");
        return 1;
      },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::ofstream(root_ + "/notes.txt") << "x";
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(HostPathToDirID(root_, &vol, &dir), noErr);
  FInfo fi{};
  Str255 name;
  CopyCStringToPascal("House.pln", name);
  ASSERT_EQ(HGetFInfo(vol, dir, name, &fi), noErr);
  EXPECT_EQ(fi.fdType, FourCC("PLAN"));
  EXPECT_EQ(fi.fdCreator, FourCC("CVMX"));
  std::string expected = std::filesystem::canonical(root_).string() + "/House.pln";
  // The slot is given the path with backslashes, so "/tmp/a/House.pln" is expected as
  // "\tmp\a\House.pln".
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(asked, expected);
  CopyCStringToPascal("notes.txt", name);
  ASSERT_EQ(HGetFInfo(vol, dir, name, &fi), noErr);
  // fi still holds PLAN and CVMX from the first call, so these zeros show that the second call
  // overwrote both fields.
  EXPECT_EQ(fi.fdType, 0u) << "an unknown kind stays 0";
  EXPECT_EQ(fi.fdCreator, 0u);
}

TEST(EmulationInterface, CallersCheckWhatComesBack) {
  // The slot answers 12, above the accepted range, so the caller has to cut it to 8.
  emu::SetApplicationInterface(nullptr, [](const w32::TEXTMETRICA*) { return int32_t{12}; }, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               [](int16_t, int16_t, int16_t, char* text) {
                                 std::memset(text, 'x', emu::kMenuHelpTextSize);  // no zero at all
                               },
                               nullptr);
  const auto* metrics = reinterpret_cast<const w32::TEXTMETRICA*>(&gSeen);
  EXPECT_EQ(emu::CallDlgFontScale(metrics), 8) << "brought into 1..8";
  char text[16];
  emu::CallMenuHelpStr(1, 129, 3, text, sizeof text);
  // The slot fills its whole buffer, yet the 16-byte target ends up with 15 characters and a
  // closing zero.
  EXPECT_EQ(std::strlen(text), 15u);
  emu::ClearApplicationInterface();
  // With no interface set, the callers fall back to their own answers: scale 4, empty help text
  // and no quit request taken.
  EXPECT_EQ(emu::CallDlgFontScale(metrics), 4);
  emu::CallMenuHelpStr(1, 129, 3, text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(emu::CallQuitRequest(nullptr));
}

TEST(EmulationSettings, MessageQueueHelpIdsAndFolders) {
  int size = 200;
  while (!w32::SetMessageQueue(size)) --size;  // as the entry asks for its queue
  // The loop counts down from 200 and stops at the first size accepted, so 120 is the largest that
  // passes.
  EXPECT_EQ(size, 120);
  EXPECT_FALSE(w32::SetMessageQueue(0));
  emu::SetContextHelpIDs(5051, 5050);
  int16_t a = 0, b = 0;
  emu::GetContextHelpIDs(&a, &b);
  EXPECT_EQ(a, 5051);
  EXPECT_EQ(b, 5050);
  char path[emu::kMaxPathText];
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the text getenv returned. Afterwards saved is
  // only compared with null, to choose between restoring and removing the variable.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_DATA_HOME", "/tmp/mx shared", 1);
  ASSERT_TRUE(emu::GetDirectoryName(emu::kSharedProgramsFolderId, path));
  EXPECT_STREQ(path, "\\tmp\\mx shared");
  EXPECT_FALSE(emu::GetDirectoryName(1, path));
  // A failed lookup also empties the buffer, so the folder from the call before doesn't linger in
  // it.
  EXPECT_STREQ(path, "");
  if (saved != nullptr) setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(Gestalt, TheAnswersTheProgramReads) {
  struct Case {
    const char* selector;
    OSErr err;
    int32_t response;
  };
  const Case cases[] = {
      {"evnt", noErr, 1},      {"os  ", noErr, 0},      {"help", noErr, 0},
      {"vm  ", noErr, 0},      {"qd  ", noErr, 0x230},  {"te  ", noErr, 5},
      {"fold", noErr, 1},      {"powr", gestaltUndefSelectorErr, 0},
      {"qtim", noErr, 0x010A0000},                      {"zzzz", gestaltUndefSelectorErr, 0},
  };
  for (const Case& c : cases) {
    // Starts at -7, which no case expects, so the zeros for undefined selectors prove that the
    // response is written on failure too.
    int32_t response = -7;
    // FourCC takes an array of five characters, so every selector in the table must be exactly
    // four characters plus the closing zero, padded with blanks as in "os  ".
    EXPECT_EQ(Gestalt(FourCC(reinterpret_cast<const char(&)[5]>(*c.selector)), &response), c.err) << c.selector;
    EXPECT_EQ(response, c.response) << c.selector;
  }
  SysEnvRec env;
  ASSERT_EQ(SysEnvirons(2, &env), noErr);
  EXPECT_EQ(env.environsVersion, 2);
  EXPECT_EQ(env.hasColorQD, 1);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kSystemFolderType, kTrue, &vol, &dir), noErr);
  // Both calls must name the same system volume.
  EXPECT_EQ(env.sysVRefNum, vol);
  EXPECT_EQ(SysEnvirons(0, &env), envBadVers);
}

}  // namespace

}  // namespace emulation_test
