// The temporary folder: the run's own folder beside those of other running copies, the folders that
// earlier runs left (cleaned, or offered for recovery), the volume list and its choices, the low-space
// flag, and the start-up warning and scratch volume dialogs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/file_layer.h"
#include "dialogs/alerts.h"
#include "dialogs/start_warning.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/textedit.h"
#include "shell/app/app_main.h"
#include "shell/main_loop.h"
#include "shell/app/prefs_file.h"
#include "shell/app/program_entry.h"
#include "database/shell_services.h"
#include "shell/temp_folder.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace temp_folder_test {

namespace {

constexpr int16_t kQuestionAlert = 257;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A plan file header of a version, as the global plan file of a run holds it.
std::string PlanHeader(int32_t version) {
  // The header is 256 zero bytes with two fields set in the host's byte order: 0x5757 in bytes 0
  // and 1, and the version in bytes 4 to 7.
  std::string header(256, '\0');
  const int16_t order = 0x5757;
  std::memcpy(header.data(), &order, 2);
  std::memcpy(header.data() + 4, &version, 4);
  return header;
}

// The base name comes back as a Pascal string: the length is in base[0] and the text starts at
// base + 1, with no terminator to rely on.
std::string BaseName() {
  tb::Str255 base;
  GetTempFolderBaseName(base);
  return std::string(reinterpret_cast<const char*>(base + 1), base[0]);
}

// A folder that an earlier run left: its lock file free, the plan's files given.
std::string MakeLeftover(const std::string& cache, const std::string& name, bool withPlan, int32_t version = 5100) {
  const std::string folder = cache + "/" + name;
  EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The lock file exists but no process holds a flock on it. That is what tells an ended run's
  // folder from a running copy's.
  WriteHost(folder + "/lock", "");
  WriteHost(folder + "/Murvidax.TMP", "scratch");
  WriteHost(folder + "/@Sg15001.T", "story");
  // The plan file decides how the leftover is treated: with version 5100 the tests below expect
  // the recovery question, while with 5000 or without the file they expect silent cleaning.
  if (withPlan) WriteHost(folder + "/@Global.T", PlanHeader(version));
  return folder;
}

// A running copy: a child process that holds the folder's lock until it is told to end.
class RunningCopy {
 public:
  // Two pipes keep the processes in step: the child reports on `ready` whether it got the lock,
  // then blocks on `done` until the destructor closes the parent's end.
  explicit RunningCopy(const std::string& folder) {
    int ready[2], done[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_ = fork();
    if (pid_ == 0) {
      // The child must drop its own copy of the write end. Otherwise its read on `done` would
      // never see end of file, and the destructor would wait forever.
      close(done[1]);
      close(ready[0]);
      const int fd = open((folder + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
      // LOCK_NB makes a lock that is already taken fail at once, so the child reports 'n' instead
      // of hanging the test.
      const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
      char c = held ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(done[0], &c, 1);
      // _exit skips the exit handlers and the stream buffers copied from the parent, so the child
      // cannot repeat test output or run the parent's cleanup.
      _exit(0);
    }
    // With the parent's write end closed, a child that dies before reporting gives a read of 0
    // bytes and a failed expectation, not a hang.
    close(ready[1]);
    close(done[0]);
    char c = 0;
    // Blocks until the child has tried the lock, so a test never calls ChooseTempFolder before the
    // folder is really held.
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
    done_ = done[1];
  }
  ~RunningCopy() {
    // The close has to come before waitpid: it ends the child's read, the child exits, and the
    // kernel then releases its lock.
    close(done_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

// Gives each test a fresh home and cleared state, and replaces the fatal-end procedure so that an
// attempt to end the program is recorded and fails the test in TearDown.
class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("temp");
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ClearShownAlerts();
    ClearAlertShown();
    ResetTempFolderState();
    ResetPrefsFile();
    ClearStartFlags();
    emu::SetTempVolumeSpaceForTest(-1);
    cache_ = home_->CacheFolder();
    ASSERT_FALSE(emu::GetTempParentPath().empty());
    // -1 means that no end was requested; the replaced procedure overwrites it with the status it
    // is given.
    gEnded = -1;
    previous_ = SetFatalEndProc([](int status) { gEnded = status; });
  }
  void TearDown() override {
    SetFatalEndProc(previous_);
    EXPECT_EQ(gEnded, -1) << "the program would have ended";
    emu::SetTempVolumeSpaceForTest(-1);
    // The recovery is cleared before the folder is deleted, because a pending recovery protects
    // the plan's files from deletion. The home goes last, since the calls before it still work on
    // folders inside it.
    ClearRecovery();
    DeleteTempFolder(true);
    ResetTempFolderState();
    ResetPrefsFile();
    StopAlertRig();
    DisposeFileRefs();
    ClearStartFlags();
    home_.reset();
  }

  // Counts how often the recovery question was shown since the alert record was last cleared.
  static int CountQuestions() {
    int n = 0;
    for (const tb::ModalRecord& r : ShownAlerts()) n += r.id == kQuestionAlert ? 1 : 0;
    return n;
  }

  std::unique_ptr<FreshHome> home_;
  std::string cache_;
  FatalEndProc previous_ = nullptr;
  // Static, because the lambda given to SetFatalEndProc must convert to a plain function pointer
  // and so cannot capture the fixture.
  static inline int gEnded = -1;
};

// The first folder holds a plan of the current version, so it would be offered if its lock were
// free. The held lock alone keeps it unasked and untouched, and the new run moves on to the name
// with "-1".
TEST_F(TempFolders, ASecondCopyLeavesTheFirstOnesFolderAlone) {
  const std::string first = MakeLeftover(cache_, BaseName(), true);
  {
    RunningCopy copy(first);
    ChooseTempFolder();
    EXPECT_EQ(emu::GetRunTempFolderPath(), cache_ + "/" + BaseName() + "-1");
    EXPECT_TRUE(HostExists(first + "/@Global.T"));
    EXPECT_EQ(CountQuestions(), 0);
  }
  // The run's folder holds its scratch preferences file and is the shared temporary folder.
  EXPECT_TRUE(HostExists(emu::GetRunTempFolderPath() + "/Murvidax.TMP"));
  EXPECT_NE(::TempFolder().dirID, 0);
  EXPECT_NE(TempPrefsResFile(), 0);
}

TEST_F(TempFolders, LeftoversWithoutAPlanOfThisVersionGoUnasked) {
  const std::string none = MakeLeftover(cache_, BaseName(), false);
  const std::string older = MakeLeftover(cache_, BaseName() + "-3", true, 5000);
  const std::string other = cache_ + "/Another Folder";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  ChooseTempFolder();
  EXPECT_EQ(CountQuestions(), 0);
  EXPECT_FALSE(HostExists(older));
  EXPECT_TRUE(HostExists(other));  // not of the base name
  // The base name is free again: the run takes it.
  EXPECT_EQ(emu::GetRunTempFolderPath(), none);
  // The folder has the same path as the leftover, so the missing story file shows that it was
  // cleaned before the run took it.
  EXPECT_FALSE(HostExists(none + "/@Sg15001.T"));
  EXPECT_FALSE(RecoveryPending());
}

// One answer covers all the leftovers: two folders with plans give a single question, and item 2
// removes both.
TEST_F(TempFolders, DecliningTheRecoveryRemovesEveryLeftover) {
  const std::string a = MakeLeftover(cache_, BaseName() + "-1", true);
  const std::string b = MakeLeftover(cache_, BaseName() + "-2", true);
  tb::AnswerModal(kQuestionAlert, {tb::ClickItem(2)});
  ChooseTempFolder();
  EXPECT_EQ(CountQuestions(), 1);
  EXPECT_FALSE(HostExists(a));
  EXPECT_FALSE(HostExists(b));
  EXPECT_FALSE(RecoveryPending());
  EXPECT_EQ(emu::GetRunTempFolderPath(), cache_ + "/" + BaseName());
}

TEST_F(TempFolders, AcceptingTheRecoveryKeepsThePlansFilesAndTheFolder) {
  const std::string left = MakeLeftover(cache_, BaseName() + "-2", true);
  WriteHost(left + "/cache.dat", "goes");
  tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
  ChooseTempFolder();
  ASSERT_TRUE(RecoveryPending());
  // The run adopts the leftover folder itself, here the one ending in "-2", although the plain
  // base name is free.
  EXPECT_EQ(emu::GetRunTempFolderPath(), left);
  EXPECT_TRUE(HostExists(left + "/@Global.T"));
  EXPECT_TRUE(HostExists(left + "/@Sg15001.T"));
  EXPECT_FALSE(HostExists(left + "/cache.dat"));
  // The run holds the folder's lock now.
  const int fd = open((left + "/lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so this separate open conflicts with the run's
  // lock even inside the same process. A nonzero result therefore proves that the lock is held.
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  // While the recovery is pending, neither an alert with delete nor the quit loses the plan.
  TempVolumeErrorAlert(-34, true, ScratchVolumeName(), false);
  EXPECT_TRUE(HostExists(left + "/@Global.T"));
  EXPECT_TRUE(HostExists(left + "/@Sg15001.T"));
}

// Pins the limit at 16777216 bytes (16 MiB): one byte less sets the flag, exactly that much does
// not. The flag is only a warning, as the run still gets its folder.
TEST_F(TempFolders, LittleFreeSpaceOnTheOnlyVolumeSetsTheStartFlag) {
  emu::SetTempVolumeSpaceForTest(16777215);
  ChooseTempFolder();
  EXPECT_NE(GetStartFlags() & kStartFlagLowScratchSpace, 0);
  EXPECT_FALSE(emu::GetRunTempFolderPath().empty());
  // The flag and the chosen folder are both dropped before the second round, so that its result
  // cannot come from the first.
  ClearStartFlags();
  DeleteTempFolder(true);
  ResetTempFolderState();
  emu::SetTempVolumeSpaceForTest(16777216);
  ChooseTempFolder();
  EXPECT_EQ(GetStartFlags() & kStartFlagLowScratchSpace, 0);
}

TEST_F(TempFolders, TheVolumeListHoldsTheParentsFileSystem) {
  // 2^40 bytes do not fit the 32-bit free-space field. Plain truncation would give 0, so the
  // expected 4294967295 shows the clamp.
  emu::SetTempVolumeSpaceForTest(int64_t{1} << 40);
  tb::Handle list = nullptr;
  int16_t count = 0;
  ASSERT_EQ(GetVolumeList(&list, &count, true), 0);
  ASSERT_EQ(count, 1);
  VolumeRec v{};
  // The record is copied out of the handle, so the checks do not depend on the block staying in
  // place.
  std::memcpy(&v, *list, sizeof v);
  EXPECT_EQ(v.volRefNum, -1);
  EXPECT_EQ(v.freeBytes, 4294967295u);  // clamped, never wrapped
  EXPECT_EQ(v.attributes & kVolumeLocked, 0);
  EXPECT_EQ(FindVolumeByName(list, count, v.name), 0);
  EXPECT_EQ(tb::GetHandleSize(list), 240);
  tb::DisposeHandle(list);
}

// Builds a record with only the fields that the choice looks at; the rest stay zero. The name is
// one letter derived from the reference number: -1 gives "B", -2 gives "C".
VolumeRec Volume(int16_t ref, uint8_t small, int16_t fsId, int16_t attributes = 0, uint8_t unusable = 0) {
  VolumeRec v{};
  v.volRefNum = ref;
  v.smallVolume = small;
  v.fsId = fsId;
  v.attributes = attributes;
  v.unusable = unusable;
  v.name[0] = 1;
  v.name[1] = static_cast<unsigned char>('A' - ref);
  return v;
}

// Packs the records one after another into a new handle, which the caller must dispose of.
tb::Handle ListOf(const std::vector<VolumeRec>& volumes) {
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(volumes.size() * sizeof(VolumeRec)));
  std::memcpy(*h, volumes.data(), volumes.size() * sizeof(VolumeRec));
  return h;
}

TEST(VolumeChoice, DefaultVolumeFollowsItsPreferences) {
  // `want` is a zero-based index into the list, or -1 for no choice. Most cases put the right
  // volume second, so always taking the first entry would fail; in "first plain" the small volume
  // at 0 is skipped and index 1 wins over the equally plain index 2.
  struct Case {
    const char* what;
    std::vector<VolumeRec> volumes;
    int16_t want;
  } cases[] = {
      {"plain -1 after another plain", {Volume(-2, 0, 0), Volume(-1, 0, 0)}, 1},
      {"first plain", {Volume(-3, 1, 0), Volume(-2, 0, 0), Volume(-4, 0, 0)}, 1},
      {"locked -1 is passed over", {Volume(-1, 0, 0, static_cast<int16_t>(0x0080)), Volume(-2, 0, 0)}, 1},
      {"foreign before small", {Volume(-2, 1, 0), Volume(-3, 0, 7)}, 1},
      {"small only", {Volume(-2, 1, 0, 0, 1), Volume(-3, 1, 0), Volume(-4, 1, 0)}, 1},
      {"nothing usable", {Volume(-2, 0, 0, static_cast<int16_t>(0x8000))}, -1},
  };
  for (const Case& c : cases) {
    tb::Handle h = ListOf(c.volumes);
    EXPECT_EQ(DefaultVolumeIndex(h, static_cast<int16_t>(c.volumes.size())), c.want) << c.what;
    tb::DisposeHandle(h);
  }
  tb::Handle h = ListOf({Volume(-1, 0, 0), Volume(-2, 1, 0), Volume(-3, 0, 5), Volume(-4, 0, 0, 0, 1)});
  // With both flags off only the plain -1 counts. With both on, the small -2 and the foreign -3
  // join it, giving 3; the unusable -4 is left out either way.
  EXPECT_EQ(CountUsableVolumes(h, 4, false, false), 1);
  EXPECT_EQ(CountUsableVolumes(h, 4, true, true), 3);
  tb::DisposeHandle(h);
  EXPECT_TRUE(IsSmallVolume(100, 512));
  EXPECT_FALSE(IsSmallVolume(0, 512));
  // The product of these two numbers is 8589803520, which does not fit in 32 bits; the volume must
  // still not count as small.
  EXPECT_FALSE(IsSmallVolume(65535, 131072));
}

class StartDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ClearShownAlerts();
    ClearAlertShown();
  }
  void TearDown() override { StopAlertRig(); }
  // Searches from the newest record back, so it gives the item that ended the latest showing of
  // the dialog. -99 means that it was not shown.
  static int16_t EndedWith(int16_t id) {
    for (auto it = ShownAlerts().rbegin(); it != ShownAlerts().rend(); ++it) {
      if (it->id == id) return it->item;
    }
    return -99;
  }
};

TEST_F(StartDialogs, TheWarningListsTheTextsOfTheSetBitsInBitOrder) {
  const tb::Rect r{0, 0, 200, 300};
  tb::TEHandle te = tb::TEStyleNew(&r, &r);
  // Bit n goes with TEXT resource 600 + n, so bits 2, 6 and 13 give 602, 606 and 613. The bits are
  // passed out of order to show that the text follows bit order.
  FillStartWarningText(te, (1 << 13) | (1 << 2) | (1 << 6) | (1 << 30));
  std::string want;
  for (int16_t id : {602, 606, 613}) {
    tb::Handle text = tb::GetResource(tb::FourCC("TEXT"), id);
    ASSERT_NE(text, nullptr);
    want += std::string(*text, static_cast<size_t>(tb::GetHandleSize(text)));
  }
  tb::CharsHandle got = tb::TEGetText(te);
  EXPECT_EQ(std::string(*got, static_cast<size_t>((*te)->teLength)), want);  // bit 30 has no text
  tb::TEDispose(te);
}

// True means quit. In the form with two buttons, both Return (13) and Enter (3) act as item 2 and
// continue.
TEST_F(StartDialogs, ReturnContinuesAndItemOneQuits) {
  tb::AnswerModal(614, {tb::PressModalKey(13)});
  EXPECT_FALSE(ShowStartWarningDlg(false, 1 << 13));
  EXPECT_EQ(EndedWith(614), 2);
  tb::AnswerModal(614, {tb::PressModalKey(3)});
  EXPECT_FALSE(ShowStartWarningDlg(false, 1 << 13));
  tb::AnswerModal(614, {tb::ClickItem(1)});
  EXPECT_TRUE(ShowStartWarningDlg(false, 1 << 13));
  // The form with one button ends with it, also on Return.
  tb::AnswerModal(614, {tb::PressModalKey(13)});
  EXPECT_TRUE(ShowStartWarningDlg(true, 1 << 6));
}

// The flags switch the dialog as well as the result: 605 has item 1 as the way out (-1) and item 2
// as the choice, while in 606 item 1 already chooses. A chosen volume is returned as its index,
// here 0.
TEST_F(StartDialogs, WithTheRetryFlagItemOneGivesNoVolume) {
  tb::Handle h = ListOf({Volume(-1, 0, 0)});
  tb::AnswerModal(605, {tb::ClickItem(1)});
  EXPECT_EQ(ChooseVolumeDlg(h, 1, true, true), -1);
  tb::AnswerModal(605, {tb::ClickItem(2)});
  EXPECT_EQ(ChooseVolumeDlg(h, 1, true, true), 0);
  tb::AnswerModal(606, {tb::ClickItem(1)});
  EXPECT_EQ(ChooseVolumeDlg(h, 1, false, false), 0);
  tb::DisposeHandle(h);
}

TEST_F(StartDialogs, ASmallOrForeignVolumeAsksEachTime) {
  for (const VolumeRec& v : {Volume(-2, 1, 0), Volume(-3, 0, 9)}) {
    tb::Handle h = ListOf({v});
    // Not this one: the dialog stays open (and then ends without a volume).
    ClearShownAlerts();
    tb::AnswerModal(606, {tb::ClickItem(1)});
    tb::AnswerModal(608, {tb::ClickItem(1)});
    EXPECT_EQ(ChooseVolumeDlg(h, 1, false, false), -1);
    EXPECT_EQ(EndedWith(608), 1);
    // Use it: asked again, and chosen.
    ClearShownAlerts();
    tb::AnswerModal(606, {tb::ClickItem(1)});
    tb::AnswerModal(608, {tb::ClickItem(2)});
    EXPECT_EQ(ChooseVolumeDlg(h, 1, false, false), 0);
    EXPECT_EQ(EndedWith(608), 2);
    tb::DisposeHandle(h);
  }
  // A plain volume is taken without a question.
  ClearShownAlerts();
  tb::Handle h = ListOf({Volume(-1, 0, 0)});
  tb::AnswerModal(606, {tb::ClickItem(1)});
  EXPECT_EQ(ChooseVolumeDlg(h, 1, false, false), 0);
  // -99 shows that dialog 608 never appeared.
  EXPECT_EQ(EndedWith(608), -99);
  tb::DisposeHandle(h);
}

TEST_F(StartDialogs, VolumeRowsShowMarkerNameSpaceAndUnit) {
  VolumeRec v = Volume(-1, 0, 0);
  // 3 * 1048576 + 524288 is 3670016 bytes, which the row shows as 3.5 MB. The fields are separated
  // by tabs; the leading marker is 1 here and turns to 0 once the volume is locked.
  v.freeBytes = 3 * 1048576 + 524288;
  char row[128];
  VolumeRowText(&v, "MB", row, sizeof row);
  EXPECT_STREQ(row, "1\tB\t3.5\tMB\t");
  v.attributes = static_cast<int16_t>(0x0080);
  VolumeRowText(&v, "MB", row, sizeof row);
  EXPECT_EQ(row[0], '0');
}

// A run killed after writing its global plan file is offered at the next start, and its "@" files
// are in the new run's folder.
std::string gSeenFolder;
// Kept at namespace scope, like the folder path, because the idle procedure is a lambda without
// captures.
bool gSawPlan = false;

TEST(Recovery, AKilledRunsPlanIsOfferedAtTheNextStart) {
  FreshHome home("recovery");
  // The killed run: it makes its folder, writes the plan's files and dies without quitting.
  const pid_t child = fork();
  if (child == 0) {
    tb::Str255 base;
    GetTempFolderBaseName(base);
    emu::SetRunFolderBaseName(std::string(reinterpret_cast<const char*>(base + 1), base[0]));
    if (emu::CreateRunFolder() != 0) _exit(5);
    const std::string run = emu::GetRunTempFolderPath();
    WriteHost(run + "/@Global.T", PlanHeader(5100));
    WriteHost(run + "/@Sg15001.T", "story");
    // SIGKILL cannot be caught, so no cleanup runs: the kernel frees the lock while the folder and
    // its files stay behind. An earlier failure exits with 5 instead, which the WIFSIGNALED check
    // rejects.
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string left = home.CacheFolder() + "/" + BaseName();
  ASSERT_TRUE(HostExists(left + "/@Global.T"));

  gSeenFolder.clear();
  gSawPlan = false;
  // The question comes up inside ProgramMain, so the accepting answer is queued from a hook that
  // runs during the start.
  SetTempFolderHook([] { tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)}); });
  SetMainLoopIdleProc([] {
    // The state is sampled from inside the loop, while the run is alive, and checked after
    // ProgramMain has returned.
    gSeenFolder = emu::GetRunTempFolderPath();
    // The start took the recovery up (it opened the safety copy) before the loop's first pass.
    gSawPlan = !RecoveryPending() && HostExists(gSeenFolder + "/@Sg15001.T");
    // Without this the loop would keep running and ProgramMain would not return to the test.
    SetLeaveLoop(true);
  });
  const char* argv[] = {"murvidax", "--headless"};
  const int exitStatus = ProgramMain(2, argv);
  // Both procedures are process-wide, so they are removed before another test can start the
  // program with them.
  SetMainLoopIdleProc(nullptr);
  SetTempFolderHook(nullptr);
  EXPECT_EQ(exitStatus, 0);
  EXPECT_EQ(gSeenFolder, left);
  EXPECT_TRUE(gSawPlan);
  ClearRecovery();
  emu::RemoveHostTree(left);
}

}  // namespace

}  // namespace temp_folder_test
