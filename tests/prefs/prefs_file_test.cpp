// The preferences file: every section written and read back, the header's checks, damaged files of
// every kind read cleanly, and the safe save that never loses the old file nor writes through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/addon_manager.h"
#include "addons/addon_startup.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/lib_edit_rec.h"
#include "settings/lib_default_recs.h"
#include "M/env_prefs.h"
#include "M/store/env_record.h"
#include "M/store/model_file.h"
#include "M/store/view3d_access.h"
#include "planfile/prefs_blocks.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/print_state.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "shell/app/app_main.h"
#include "shell/factory_settings.h"
#include "shell/app/prefs_file.h"
#include "database/shell_services.h"
#include "shell/app/start_document.h"
#include "shell/app/start_settings.h"
#include "support/attr_store_reset.h"
#include "support/fresh_home.h"
#include "platform/toolbox/fonts.h"
#include "windows/text_win_doc.h"
#include "windows/view_prefs.h"
#include "windows/window_startup.h"

namespace prefs_file_test {

namespace {

// The second window-state handle of the preferences: the palette places, five entries of 12 bytes
// at the start.
constexpr int32_t kPaletteListBytes = 60;
// Passes null for the two window-list results it does not need. The handle still belongs to the
// window state, so callers resize and fill it in place and do not dispose of it.
tb::Handle PaletteList() {
  tb::Handle h = nullptr;
  GetWinListHdl(&h, nullptr, nullptr);
  return h;
}

// Reads the bytes through the host's own streams, past the toolbox file layer that is under test.
// A file that cannot be opened gives an empty string and no error.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content, zeros included. The stream closes on return, so the bytes are in the
// file before the code under test opens it.
void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Uses lstat, so a link counts as present even when its target is gone.
bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Overwrites sizeof(T) bytes in place and does not grow the string, so offset + sizeof(T) must lie
// within it. The copy goes through memcpy because file offsets need not be aligned. Callers name T
// outright, since it decides how many bytes are replaced.
template <typename T>
void Put(std::string* bytes, size_t offset, T value) {
  std::memcpy(bytes->data() + offset, &value, sizeof value);
}

// Gives each test a fresh home folder and start-up values in the global stores that the
// preferences gather from. Tests fill those stores, write the file, then reset the stores or
// damage the bytes on disk, and read back through ReadBack.
class PrefsFile : public ::testing::Test {
 protected:
  // The records must exist before a test runs, because tests write straight through their handles.
  // A failed ASSERT here keeps the test body from running, while TearDown still runs.
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("prefs");
    ASSERT_EQ(InitFileRefs(), 0);
    InitNumberTexts();
    ResetParamSettings();
    InitLibDefaultRecs();
    ResetFactorySettings();
    ResetAttrStore();
    ResetViewState();
    Reset3DEnvPrefs();
    ResetPlanFilePrefs();
    UnpackAddOnData(nullptr);
    emu::ResetPrintState();
    ResetPrefsFile();
    ASSERT_TRUE(NewStartChoiceRecord());
    ASSERT_TRUE(NewWinListRecord());
    ASSERT_TRUE(NewPrintRecord());
    KillHandle(LibraryFolderListVar());
    *LibraryFolderListVar() = NewDirList();
    // This start-up tool list has 9 as its last slot; a test below relies on that to see that the
    // file's own list was not taken.
    InitToolDefaults(128);
    GetPrefsFileName(name_);
    path_ = home_->ConfigFolder() + "/" + name_;
  }
  // The fault hook goes first, since a test that stops at an ASSERT may leave it installed and it
  // would then act on later file calls. The home folder goes last, after the records and file
  // references have been let go.
  void TearDown() override {
    tb::SetFileFaultHook(nullptr);
    ResetPrefsFile();
    DisposeStartRecords();
    DisposeFileRefs();
    ResetFactorySettings();
    ResetViewState();
    UnpackAddOnData(nullptr);
    home_.reset();
  }

  // Reads the file as start-up does: the header, then the sections; the forks closed afterwards.
  int16_t ReadBack(int32_t* flags = nullptr) {
    int16_t ref = 0;
    // A refused header gives -100, which tells it apart from the 0 or section number that
    // ReadPrefsFile returns. The caller's flags stay untouched on this path.
    if (!ReadPrefsHeader(&ref)) return -100;
    int32_t saved = 0;
    const int16_t result = ReadPrefsFile(&saved);
    // Both references are closed whatever the result, because tests write and read the same file
    // again, some of them many times in a loop.
    CloseFileRef(ref);
    CloseResFileRef(ref);
    if (flags != nullptr) *flags = saved;
    return result;
  }

  // The offset of the window list's length in a file written with an empty library folder list.
  static constexpr size_t kWinListOffset = 40 + 4 + (4 + 720) + 32 + (2 + 4 + 4) + (2 + 4 + 264) + (4 + 32) + (4 + kWinStateSize);
  // The 3D environment section (its 10-byte head and payload) behind the window list (the palette
  // places, 60 bytes) and the three folder places (all 0); the first settings text's length behind it
  // and the drawing settings.
  static constexpr size_t kEnvOffset = kWinListOffset + 4 + kPaletteListBytes + 3 * 4;
  // The 10 bytes before the payload are a 16-bit id, a 32-bit length and the 4-byte tag "ENV5".
  // Any change to the size or order of an earlier section moves this offset, and the tests that
  // patch bytes here check a known value first.
  static constexpr size_t kTextsOffset = kEnvOffset + (10 + kEnvSectPayload) + kLight3DSettingsSize;

  std::unique_ptr<FreshHome> home_;
  char name_[32] = {};
  std::string path_;
};

// A full round trip: distinct values go into each store, the file is written, the stores are wiped
// or given other values, and the file must bring the first values back. A setting added to the
// file needs a step in all three parts, or a lost value would go unnoticed.
TEST_F(PrefsFile, EverySectionReadsBackAsWritten) {
  // Values in every section.
  SetStartFlag(0x2000);
  std::memset(*StartChoiceRecord(), 0x5A, 720);
  uint8_t first[16], second[16], display[32], env[k3DEnvPrefsSize], s519[kSect519Size];
  // The two blocks hold 0 to 15 and 100 to 115, so blocks read back in swapped order would not
  // compare equal.
  for (int i = 0; i < 16; ++i) first[i] = static_cast<uint8_t>(i), second[i] = static_cast<uint8_t>(100 + i);
  for (int i = 0; i < 32; ++i) display[i] = static_cast<uint8_t>(3 * i);
  // Rendering settings other than the factory ones, of sizes the settings allow.
  {
    EnvSettings render{};
    GetEnvSettings(&render);
    render.picWidth = 3000;
    render.picHeight = 1500;
    SetEnvSettings(render);
    Get3DEnvPrefs(env);
  }
  // Light settings other than the defaults in every field.
  Light3DSettings draw{};
  draw.azimuth = 123.5;
  draw.altitude = 41.25;
  draw.lightColor[0] = 1000, draw.lightColor[1] = 2000, draw.lightColor[2] = 3000;
  draw.intensity = 65;
  draw.share = 12;
  draw.surfaceColor[0] = 4000, draw.surfaceColor[1] = 5000, draw.surfaceColor[2] = 6000;
  draw.surfaceStrength = 44;
  draw.thirdColor[0] = 7000, draw.thirdColor[1] = 8000, draw.thirdColor[2] = 9000;
  draw.qualityClass = 3;
  // The reserved bytes are filled too, because the whole record is compared byte by byte after
  // reading.
  for (int i = 0; i < 14; ++i) draw.reserved[i] = static_cast<uint8_t>(i + 1);
  // The light settings read back give the rendering settings their quality value (class 3: 9.0).
  const float quality = QualityValue(draw.qualityClass);
  // The value goes into the expected bytes before they are set. Otherwise the later comparison of
  // the whole block could differ in these four bytes, although the file was read correctly.
  std::memcpy(env + offsetof(EnvSettings, hazeDensity), &quality, sizeof quality);
  for (int i = 0; i < kSect519Size; ++i) s519[i] = static_cast<uint8_t>(i * 7);
  SetPlanViewBlocks(first, second);
  SetDisplayOptions(display);
  Set3DEnvPrefs(env);
  SetLight3DSettings(draw);
  SetSect519(s519);
  std::memset(*GetWinStateHdl(), 0x11, kWinStateSize);
  // Four entries of 12 bytes instead of the usual five. The list is put back to 60 bytes before
  // reading, so finding 48 again shows that the size comes from the file.
  tb::SetHandleSize(PaletteList(), 48);
  std::memset(*PaletteList(), 0x22, 48);
  ASSERT_GE(AddDirListItem(*LibraryFolderListVar(), 1, 0, 0, "Library One"), 0);
  ParamSettings().undoStepLimit = 37;
  SetTextFontSetting(1, 1024);
  InitTextFontTable();
  StoreTextWinFont(37, tb::kFontIDMonaco, 14);
  SetProgramSwitch(2, 5, true);
  ToolDefaultListHead head{};
  head.inUse = 3;
  head.lastSlot = 12;
  // Slots 0 to 12 make 13 records of 120 bytes, 1560 in all, but just the first three are in use
  // and filled. The file carries the records in use, so reading has to build the empty slots
  // again.
  tb::Handle tools = tb::NewHandleClear(13 * 120);
  for (int i = 0; i < 3 * 120; ++i) (*tools)[i] = static_cast<char>(i);
  SetToolDefaultList(tools, head);
  // A service add-on with project data "addon" (its record as the manager keeps it, handed in as a
  // stored project record).
  ResetAddOnTable();
  tb::Handle info = tb::NewHandleClear(40);
  const int32_t infoHead[4] = {11, 0x08, 0, 6};
  const int16_t iface = 4;
  // The record is laid out by hand: four 32-bit values in bytes 0 to 15, a 16-bit value at byte
  // 16, and zeros up to byte 39.
  std::memcpy(*info, infoHead, sizeof infoHead);
  std::memcpy(*info + 16, &iface, 2);
  ASSERT_EQ(CheckAddOnInfo(0, 0, 77, info, 0, "/nowhere/service.so"), 0);
  tb::DisposeHandle(info);
  uint8_t kept[kAddOnInfoKept];
  ASSERT_TRUE(GetAddOnInfoBytes(1, kept));
  // Builds the stored form: 8 bytes of version and count, the add-on's kept info, a 32-bit data
  // length, then the data. "addon" has length 5 and no closing zero. The info bytes come from the
  // manager itself so that the record matches the add-on registered above.
  std::string record(8, '\0');
  const int32_t versionAndCount[2] = {11, 1};
  std::memcpy(record.data(), versionAndCount, 8);
  record.append(reinterpret_cast<const char*>(kept), kAddOnInfoKept);
  const int32_t length = 5;
  record.append(reinterpret_cast<const char*>(&length), 4);
  record += "addon";
  tb::Handle addOn = tb::NewHandle(static_cast<tb::Size>(record.size()));
  std::memcpy(*addOn, record.data(), record.size());
  UnpackAddOnData(addOn);
  tb::DisposeHandle(addOn);
  ASSERT_NE(GetAddOnData(1), nullptr);
  tb::PrOpen();
  // PrintDefault has to be called between PrOpen and PrClose. The 124 bytes it leaves are copied
  // right after, since the record itself is zeroed before the file is read.
  tb::PrintDefault(reinterpret_cast<tb::THPrint>(PrintRecordHandle()));
  tb::PrClose();
  const std::string printRecord(*PrintRecordHandle(), 124);
  const std::string folder = home_->Root() + "/kept folder";
  // The folder has to exist on disk, because the file keeps a place as a path that must be found
  // again on reading. The reference serves just to learn the volume and directory numbers, and is
  // freed once they are copied.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  int16_t placeRef = 0;
  ASSERT_EQ(PathToRef(emu::HostPathToWin(folder).c_str(), true, &placeRef), 0);
  int16_t placeVol = 0;
  int32_t placeDir = 0;
  GetDirRefLoc(placeRef, &placeVol, &placeDir);
  FreeDirRef(placeRef);
  SetDirRefLoc(11, placeVol, placeDir);
  // A Pascal string: the length byte 7, then the seven letters. Together they are the 8 bytes
  // expected at offset 8 of the header.
  const unsigned char vol[] = "\x07Scratch";
  SetPrefsVolumeName(vol);

  ASSERT_EQ(WritePrefsFile(name_), 0);
  const std::string bytes = ReadHost(path_);
  ASSERT_GE(bytes.size(), 40u);
  int16_t order, zero;
  int32_t version;
  std::memcpy(&order, bytes.data(), 2);
  std::memcpy(&zero, bytes.data() + 2, 2);
  std::memcpy(&version, bytes.data() + 4, 4);
  EXPECT_EQ(order, 0x5757);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(version, 5100);
  EXPECT_EQ(bytes.substr(8, 8), std::string("\x07Scratch", 8));

  // Everything back to its start-up state, then read.
  ClearStartFlags();
  std::memset(*StartChoiceRecord(), 0, 720);
  ResetViewState();
  Reset3DEnvPrefs();
  ResetPlanFilePrefs();
  ResetParamSettings();
  ResetFactorySettings();
  StoreTextWinFont(37, tb::kFontIDGeneva, 9);
  InitToolDefaults(128);
  // Drops the add-on's data but leaves the add-on table alone, so the data read from the file can
  // find its add-on again under number 1.
  UnpackAddOnData(nullptr);
  std::memset(*PrintRecordHandle(), 0, 124);
  ClearDirList(LibraryFolderListVar());
  tb::SetHandleSize(PaletteList(), kPaletteListBytes);
  SetDirRefLoc(11, 0, 0);
  SetPrefsVolumeName(nullptr);

  int32_t flags = 0;
  ASSERT_EQ(ReadBack(&flags), 0);
  EXPECT_EQ(flags, 0x2000);
  EXPECT_EQ(PrefsVolumeName()[0], 7);
  EXPECT_EQ(std::memcmp(*StartChoiceRecord(), std::string(720, 0x5A).data(), 720), 0);
  uint8_t got1[16], got2[16], gotDisplay[32], gotEnv[k3DEnvPrefsSize], got519[kSect519Size];
  GetPlanViewBlocks(got1, got2);
  GetDisplayOptions(gotDisplay);
  Get3DEnvPrefs(gotEnv);
  const Light3DSettings gotDraw = *CurLight3D();
  GetSect519(got519);
  EXPECT_EQ(std::memcmp(got1, first, 16), 0);
  EXPECT_EQ(std::memcmp(got2, second, 16), 0);
  EXPECT_EQ(std::memcmp(gotDisplay, display, 32), 0);
  EXPECT_EQ(std::memcmp(gotEnv, env, sizeof env), 0);
  EXPECT_EQ(std::memcmp(&gotDraw, &draw, sizeof draw), 0);
  EXPECT_EQ(std::memcmp(got519, s519, sizeof s519), 0);
  EXPECT_EQ((*GetWinStateHdl())[kWinStateSize - 1], 0x11);
  EXPECT_EQ(tb::GetHandleSize(PaletteList()), 48);
  EXPECT_EQ((*PaletteList())[47], 0x22);
  EXPECT_EQ(CountDirList(*LibraryFolderListVar()), 1);
  EXPECT_EQ(ParamSettings().undoStepLimit, 37);
  EXPECT_EQ(GetTextFontSetting(1), 1024);
  // The text windows' fonts are complete once the file is read: found again by their names.
  int16_t textFont = 0, textSize = 0;
  GetTextWinFont(37, &textFont, &textSize);
  EXPECT_EQ(textFont, tb::kFontIDMonaco);
  EXPECT_EQ(textSize, 14);
  EXPECT_TRUE(GetProgramSwitch(2, 5));
  EXPECT_EQ(ToolDefaultListInfo().inUse, 3);
  EXPECT_EQ(ToolDefaultListInfo().lastSlot, 12);
  EXPECT_EQ(tb::GetHandleSize(ToolDefaultList()), 13 * 120);
  // The last filled byte was set from 359, which is kept as 359 - 256 = 103. The next line looks
  // at the first byte of slot 3, which was not in use and must be zero.
  EXPECT_EQ(static_cast<uint8_t>((*ToolDefaultList())[3 * 120 - 1]), static_cast<uint8_t>(3 * 120 - 1));
  EXPECT_EQ((*ToolDefaultList())[3 * 120], 0);
  ASSERT_NE(GetAddOnData(1), nullptr) << "the add-on's data came back from the preferences";
  EXPECT_EQ(std::string(*GetAddOnData(1), tb::GetHandleSize(GetAddOnData(1))), "addon");
  DisposeAddOns();
  EXPECT_EQ(std::string(*PrintRecordHandle(), 124), printRecord);
  int16_t v = 0;
  int32_t d = 0;
  GetDirRefLoc(11, &v, &d);
  EXPECT_EQ(d, placeDir);
}

// The part editor's show options (one per remembered subwindow kind) and its 3D view option's default
// come back from the file; a damaged block of them is refused and leaves the options as they are.
TEST_F(PrefsFile, TheEditorsShowOptionsReadBackAndADamagedBlockIsRefused) {
  // The order matters: the packed block holds its flags in this order. Kinds 24, 46, 51 and 31
  // stand at places 1, 3, 6 and 9, which gives "0101001001".
  constexpr int16_t kKinds[] = {21, 24, 45, 46, 47, 48, 51, 28, 49, 31};
  ClearEdSubWinPrefs();
  for (int16_t kind : {24, 46, 51, 31}) SetEdSubWinPref(kind, true);
  EdView3DOptionDefault() = true;
  ASSERT_EQ(WritePrefsFile(name_), 0);
  ClearEdSubWinPrefs();
  // Other options are on before reading, so the file must also clear 21 and 45, not merely add its
  // own.
  for (int16_t kind : {21, 45}) SetEdSubWinPref(kind, true);
  EdView3DOptionDefault() = false;
  ASSERT_EQ(ReadBack(), 0);
  std::string shown;
  for (int16_t kind : kKinds) shown += GetEdSubWinPref(kind) ? '1' : '0';
  EXPECT_EQ(shown, "0101001001");
  EXPECT_TRUE(EdView3DOptionDefault());

  uint8_t good[kEdShowPrefsSize];
  // The block is the ten flags, then the 3D default, then a zero byte, 12 bytes in all.
  PackEdShowPrefs(good);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(good), kEdShowPrefsSize),
            std::string("\0\1\0\1\0\0\1\0\0\1\1\0", kEdShowPrefsSize));
  const struct {
    const char* what;
    int32_t size;
    int at;
    uint8_t value;
  } damaged[] = {{"short", kEdShowPrefsSize - 1, 0, 0},
                 {"long", kEdShowPrefsSize + 1, 0, 0},
                 {"flag of 2", kEdShowPrefsSize, 3, 2},
                 {"3D default of 255", kEdShowPrefsSize, kEdShowPrefsSize - 2, 255},
                 {"last byte set", kEdShowPrefsSize, kEdShowPrefsSize - 1, 1}};
  for (const auto& d : damaged) {
    std::vector<uint8_t> block(static_cast<size_t>(d.size), 1);
    std::memcpy(block.data(), good, std::min<size_t>(block.size(), sizeof good));
    // For the two wrong sizes this writes the 0 that byte 0 already holds, so the size alone is at
    // fault. In the other cases the size is right and a single byte is bad.
    block[static_cast<size_t>(d.at)] = d.value;
    EXPECT_FALSE(UnpackEdShowPrefs(block.data(), d.size)) << d.what;
    std::string after;
    for (int16_t kind : kKinds) after += GetEdSubWinPref(kind) ? '1' : '0';
    EXPECT_EQ(after, shown) << d.what;
    EXPECT_TRUE(EdView3DOptionDefault()) << d.what;
  }
  EXPECT_FALSE(UnpackEdShowPrefs(nullptr, kEdShowPrefsSize));
  // The start-up options again: the 2D and 3D scripts shown.
  ClearEdSubWinPrefs();
  // The fixture does not reset these options, so they are put back here for the tests that follow.
  SetEdSubWinPref(45, true);
  SetEdSubWinPref(46, true);
  EdView3DOptionDefault() = false;
}

// The 3D environment goes to the file as the plan's section 303 ("ENV5" and the whole record). A file
// of an earlier run holds only the rendering settings and options (a length and 152 bytes): they are
// still taken, made safe to use (a picture side the settings refuse gives way to the factory one).
TEST_F(PrefsFile, TheEnvironmentIsItsSectionAndTheEarlierBlockStillReads) {
  EnvSettings render{};
  GetEnvSettings(&render);
  render.picWidth = 2500;
  render.picHeight = 1200;
  SetEnvSettings(render);
  ASSERT_EQ(WritePrefsFile(name_), 0);
  const std::string good = ReadHost(path_);
  ASSERT_GT(good.size(), kTextsOffset);
  int16_t id = 0;
  int32_t length = 0;
  std::memcpy(&id, good.data() + kEnvOffset, 2);
  std::memcpy(&length, good.data() + kEnvOffset + 2, 4);
  EXPECT_EQ(id, 303);
  // The length counts the 4-byte tag but not the id or the length field itself, so the section
  // takes 2 + 4 + 4 + kEnvSectPayload bytes.
  EXPECT_EQ(length, kEnvSectPayload + 4);
  EXPECT_EQ(good.substr(kEnvOffset + 6, 4), "ENV5");
  ResetEnv3D();
  ASSERT_EQ(ReadBack(), 0);
  EnvSettings back{};
  GetEnvSettings(&back);
  EXPECT_EQ(back.picWidth, 2500);
  EXPECT_EQ(back.picHeight, 1200);

  ResetEnv3D();
  // Taken right after the reset, these are the factory sizes. In the refused case both sides must
  // come from here, even though the height of 1200 was acceptable by itself.
  EnvSettings fresh{};
  GetEnvSettings(&fresh);
  const struct {
    const char* what;
    int16_t width;
    int16_t wantWidth, wantHeight;
  } cases[] = {{"sound", 2400, 2400, 1200}, {"refused side", -7, fresh.picWidth, fresh.picHeight}};
  for (const auto& c : cases) {
    EnvSettings old = render;
    old.picWidth = c.width;
    SetEnvSettings(old);
    uint8_t block[k3DEnvPrefsSize];
    Get3DEnvPrefs(block);
    const int32_t n = k3DEnvPrefsSize;
    // Puts the earlier form together from the good file: the bytes before the section, the plain
    // length and block in its place, then everything from the light settings on.
    std::string earlier = good.substr(0, kEnvOffset);
    earlier.append(reinterpret_cast<const char*>(&n), 4);
    earlier.append(reinterpret_cast<const char*>(block), k3DEnvPrefsSize);
    earlier += good.substr(kEnvOffset + 10 + kEnvSectPayload);
    WriteHost(path_, earlier);
    ResetEnv3D();
    ASSERT_EQ(ReadBack(), 0) << c.what;
    GetEnvSettings(&back);
    EXPECT_EQ(back.picWidth, c.wantWidth) << c.what;
    EXPECT_EQ(back.picHeight, c.wantHeight) << c.what;
  }
  ResetEnv3D();
}

TEST_F(PrefsFile, AnOlderVersionIsSetAsideAndWrittenAnewAtQuit) {
  ASSERT_EQ(WritePrefsFile(name_), 0);
  std::string bytes = ReadHost(path_);
  Put<int32_t>(&bytes, 4, 5000);
  WriteHost(path_, bytes);
  int16_t ref = 0;
  EXPECT_FALSE(ReadPrefsHeader(&ref));
  // Nothing deleted: the old file stands beside under another name.
  const std::string aside = home_->ConfigFolder() + "/" + std::string(name_).substr(0, 23) + " old";
  // The file set aside must match byte for byte, the patched version 5000 included.
  EXPECT_EQ(ReadHost(aside), bytes);
  EXPECT_FALSE(HostExists(path_));
  ASSERT_EQ(WritePrefsFile(name_), 0);
  EXPECT_EQ(ReadBack(), 0);
}

TEST_F(PrefsFile, AWindowListOfEightBytesFailsTheFirstSection) {
  ASSERT_EQ(WritePrefsFile(name_), 0);
  std::string bytes = ReadHost(path_);
  int32_t n = 0;
  std::memcpy(&n, bytes.data() + kWinListOffset, 4);
  // Guards the computed offset: if the layout has shifted, the test stops here instead of patching
  // some other field.
  ASSERT_EQ(n, kPaletteListBytes);  // where the window list's length stands
  Put<int32_t>(&bytes, kWinListOffset, 8);
  WriteHost(path_, bytes);
  EXPECT_EQ(ReadBack(), kPrefsSectState);
}

TEST_F(PrefsFile, ATextOfAnotherValueCountStopsBeforeTheToolList) {
  EnvSettings render{};
  GetEnvSettings(&render);
  render.picWidth = 2222;
  SetEnvSettings(render);
  ToolDefaultListHead head{};
  head.inUse = 1;
  head.lastSlot = 4;
  SetToolDefaultList(tb::NewHandleClear(5 * 120), head);
  ASSERT_EQ(WritePrefsFile(name_), 0);
  std::string bytes = ReadHost(path_);
  int32_t count = 0;
  std::memcpy(&count, bytes.data() + kTextsOffset + 4, 4);
  int32_t roster = 0;
  ParamRoster(0, &roster);
  ASSERT_EQ(count, roster);  // where the first text's value count stands
  // Each text starts with a 32-bit length and a 32-bit value count. One value more than the roster
  // has must be refused, even though the text itself is intact.
  Put<int32_t>(&bytes, kTextsOffset + 4, count + 1);
  WriteHost(path_, bytes);
  Reset3DEnvPrefs();
  InitToolDefaults(128);
  EXPECT_EQ(ReadBack(), kPrefsSectTexts);
  EnvSettings got{};
  GetEnvSettings(&got);
  EXPECT_EQ(got.picWidth, 2222);  // an earlier section stays in effect
  // The file's list ends at slot 4 and the start-up list at slot 9, so 9 shows that reading
  // stopped before the tools.
  EXPECT_EQ(ToolDefaultListInfo().lastSlot, 9);  // the tool list was not read
}

// A damaged file of any kind ends the reading with a result and leaves nothing broken behind.
TEST_F(PrefsFile, DamagedFilesFailCleanly) {
  ToolDefaultListHead head{};
  head.inUse = 2;
  head.lastSlot = 3;
  SetToolDefaultList(tb::NewHandleClear(4 * 120), head);
  ASSERT_EQ(WritePrefsFile(name_), 0);
  const std::string good = ReadHost(path_);
  // The undamaged file must read first, so that the failures below can be put down to the damage.
  ASSERT_EQ(ReadBack(), 0);

  // Cut anywhere: every section's framing is checked before it is used.
  for (size_t cut = 0; cut < good.size(); cut += (cut < kTextsOffset ? 37 : 11)) {
    SCOPED_TRACE(cut);
    WriteHost(path_, good.substr(0, cut));
    const int16_t r = ReadBack();
    EXPECT_NE(r, 0);
    if (r == -100) {
      // Cuts of 0 and 37 bytes end inside the 40-byte header, while the next one, 74, leaves it
      // whole.
      ASSERT_EQ(WritePrefsFile(name_), 0);  // set aside: write it again
    }
  }

  // One damage: the 32-bit value to put at the offset, and the section whose number reading must
  // return. Naming the section checks that reading stopped at the damaged place and not somewhere
  // later.
  struct Patch {
    const char* what;
    size_t offset;
    int32_t value;
    int16_t section;
  };
  const size_t tools = kTextsOffset;  // patched below to the tool list's head
  std::vector<Patch> patches = {
      {"length 0", kTextsOffset, 0, kPrefsSectTexts},
      {"length -1", kTextsOffset, -1, kPrefsSectTexts},
      {"length 40961", kTextsOffset, 40961, kPrefsSectTexts},
      {"length 2^31-1", kTextsOffset, INT32_MAX, kPrefsSectTexts},
      {"length -2^31", kTextsOffset, INT32_MIN, kPrefsSectTexts},
      {"choice block size", 44, 719, kPrefsSectState},
      {"window list 3073", kWinListOffset, 3073, kPrefsSectState},
      {"window list huge", kWinListOffset, INT32_MAX, kPrefsSectState},
      {"513-byte path", kWinListOffset + 4 + kPaletteListBytes, 513, kPrefsSectState},
      {"negative path", kWinListOffset + 4 + kPaletteListBytes, -4, kPrefsSectState},
  };
  (void)tools;
  // The tool list's head follows the three texts.
  size_t toolHead = kTextsOffset;
  for (int i = 0; i < 3; ++i) {
    int32_t length = 0;
    std::memcpy(&length, good.data() + toolHead, 4);
    // Steps over one text: 4 bytes of length, 4 of value count, then the text. A text of 100 bytes
    // moves the offset on by 108.
    toolHead += 8 + static_cast<size_t>(length);
  }
  // The list written above ends at slot 3, so it has room for 4 records; a count of 5 cannot fit.
  patches.push_back({"count above last slot + 1", toolHead, 5, kPrefsSectTools});
  patches.push_back({"last slot huge", toolHead + 4, INT32_MAX, kPrefsSectTools});
  patches.push_back({"negative count", toolHead, -1, kPrefsSectTools});
  // Behind the 40-byte head and the two records in use. The fixture leaves no add-on data, so its
  // section here is just a 4-byte length and the font table follows 4 bytes on.
  const size_t addOn = toolHead + 40 + 2 * 120;
  patches.push_back({"add-on data beyond the file", addOn, 1 << 30, kPrefsSectAddOns});
  patches.push_back({"font table of -1", addOn + 4, -1, kPrefsSectFonts});
  patches.push_back({"font count huge", addOn + 8, 1 << 20, kPrefsSectFonts});

  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    // Starts from the good bytes each time, so damages do not add up.
    std::string bytes = good;
    Put<int32_t>(&bytes, p.offset, p.value);
    WriteHost(path_, bytes);
    EXPECT_EQ(ReadBack(), p.section);
  }
}

// The hook is a plain function that receives just the call and the path, so its target and its
// count live in globals. Both must be set before the hook is installed.
int gFaults = 0;
std::string gFaultPath;
tb::OSErr DiskFull(tb::FileCall call, const std::string& path) {
  // Refuses writes alone; other file calls go through, so the save can still remove what it began.
  // Matching part of the path also catches a companion file whose name contains the temporary
  // name.
  if (call == tb::FileCall::kWrite && path.find(gFaultPath) != std::string::npos) {
    ++gFaults;
    return tb::dskFulErr;
  }
  return tb::noErr;
}

TEST_F(PrefsFile, AFullDiskLeavesTheOldFileAsItWas) {
  ASSERT_EQ(WritePrefsFile(name_), 0);
  const std::string before = ReadHost(path_);
  const std::string sideBefore = ReadHost(home_->ConfigFolder() + "/._" + name_);
  // Makes the new content differ from the old, so a file that had been replaced would show.
  ParamSettings().undoStepLimit = 99;
  tb::Str255 temp;
  GetTempSaveName(temp);
  gFaultPath = std::string(reinterpret_cast<const char*>(temp + 1), temp[0]);
  gFaults = 0;
  tb::SetFileFaultHook(DiskFull);
  EXPECT_NE(WritePrefsFile(name_), 0);
  tb::SetFileFaultHook(nullptr);
  // Shows that the save failed on the refused write and that the temporary name was the one really
  // used.
  EXPECT_GT(gFaults, 0);
  EXPECT_EQ(ReadHost(path_), before);
  EXPECT_EQ(ReadHost(home_->ConfigFolder() + "/._" + name_), sideBefore);
  EXPECT_FALSE(HostExists(home_->ConfigFolder() + "/" + gFaultPath));  // the new file is gone
}

TEST_F(PrefsFile, ALinkAtTheNameIsNeverWrittenThrough) {
  const std::string outside = home_->Root() + "/outside";
  WriteHost(outside, "precious");
  ASSERT_EQ(symlink(outside.c_str(), path_.c_str()), 0);
  int16_t ref = 0;
  EXPECT_FALSE(ReadPrefsHeader(&ref));
  EXPECT_NE(WritePrefsFile(name_), 0);
  EXPECT_EQ(ReadHost(outside), "precious");
  struct stat st {};
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  // The link itself must also remain: saving may neither follow it nor put a file in its place.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(PrefsFile, AFolderAtTheNameStays) {
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  // A file inside shows that the folder was neither removed nor emptied to make room.
  WriteHost(path_ + "/inside", "kept");
  int16_t ref = 0;
  EXPECT_FALSE(ReadPrefsHeader(&ref));
  EXPECT_NE(WritePrefsFile(name_), 0);
  EXPECT_EQ(ReadHost(path_ + "/inside"), "kept");
}

TEST_F(PrefsFile, TheNewFileIsOwnerOnly) {
  ASSERT_EQ(WritePrefsFile(name_), 0);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // Masks the group and other bits: a mode of 0600 gives 0, while 0644 would give 044 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace

}  // namespace prefs_file_test
