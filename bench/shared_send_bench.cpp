// A member's send of his copy of a shared project, through the running program (started headless,
// as the program starts): the plan made a project of two members in a folder of its own under /tmp,
// the member signed in with a reservation of every story and layer, walls drawn as the wall tool
// makes them (1,000, then in a second start of the program 10,000), and Sharing > Send Changes' work
// (`DoNewReserve` sending, the send dialog's Send clicked): the project plan read and merged with the
// copy, the project plan saved, the administration file written and put in place. The counters give
// the microseconds per wall of each send and their ratio: work that grows linearly with the copy
// keeps it near 1. The times are the thread's CPU time (the disk's flushes do not blur them). A send
// that does not end well, or after which the project plan does not hold the member's walls, fails
// the run.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/emulation/run_folder.h"
#include "platform/backend/headless.h"
#include "program_setup.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/share_services.h"
#include "shell/app/program_entry.h"
#include "shell/main_loop.h"
#include "tools/wall_make.h"

namespace {

constexpr char kPlanName[] = "Block.msp";
constexpr int16_t kAnn = 2, kBen = 3, kLeader = 2;
constexpr int16_t kSendDlg = 1316;

// The run's own home folder (the program keeps its preferences there), removed at the end; the
// caller's home comes back.
class ScratchHome {
 public:
  ScratchHome() {
    if (const char* h = std::getenv("HOME")) saved_ = h;
    char templ[] = "/tmp/mxsendbenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root_ = templ;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
  }
  ~ScratchHome() {
    if (!saved_.empty()) setenv("HOME", saved_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    if (!root_.empty()) emu::RemoveHostTree(root_);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  bool ok() const { return !root_.empty(); }
  const std::string& root() const { return root_; }

 private:
  std::string root_, saved_;
};

// The project record and the members Ann and Ben.
tb::Handle MemberList() {
  MemberRec recs[3] = {};
  recs[0].memberId = 1;
  std::strcpy(recs[0].name, "Block");
  recs[0].addressee = kBen;
  recs[1].memberId = kAnn;
  std::strcpy(recs[1].name, "Ann");
  recs[2].memberId = kBen;
  std::strcpy(recs[2].name, "Ben");
  tb::Handle h = NewHdl(sizeof recs);
  if (h != nullptr) std::memcpy(*h, recs, sizeof recs);
  return h;
}

// A reservation of every story and layer without an area: the signing member's, and Ben's marked as
// his who is not signed in.
void AppendReserve(std::string* bytes, int16_t owner) {
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = owner;
  r.size = kReserveRecFixed + 8;
  r.pointsOff = r.storiesOff = kReserveRecFixed;
  r.nStories = r.nLayers = 1;
  r.layersOff = kReserveRecFixed + 4;
  r.cutPlanesOff = r.camSetsOff = kReserveRecFixed + 8;
  bytes->append(reinterpret_cast<const char*>(&r), sizeof r);
  for (int k = 0; k < 2; ++k) bytes->append(reinterpret_cast<const char*>(&kReserveAll), sizeof kReserveAll);
}

int32_t LiveWallsOf(int16_t owner) {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    n += h != nullptr && h->state > 0 && h->ownerId == owner ? 1 : 0;
  }
  return n;
}

struct SendFigure {
  double seconds = 0;
  std::string error;
};

const ScratchHome* gHome = nullptr;
int32_t gWalls = 0;
SendFigure gFigure;

// From the main loop's first idle pass: the project made, the member signed in, his walls drawn and
// sent; then the loop is left.
void SendOnce() {
  SetMainLoopIdleProc(nullptr);
  SetLeaveLoop(true);
  const std::string folder = gHome->root() + "/project-" + std::to_string(gWalls);
  if (mkdir(folder.c_str(), 0700) != 0) {
    gFigure.error = "no project folder";
    return;
  }
  tb::Handle members = MemberList();
  AdminFileHeader header{};
  const bool made = members != nullptr && SaveAsSharedProjectIn(folder, kPlanName, members, &header);
  DisposeHdl(members);
  if (!made || OpenSharedProjectIn(folder, kPlanName) != kOpenProjectOk) {
    gFigure.error = "the project could not be made and opened";
    return;
  }
  std::string reserves;
  AppendReserve(&reserves, kAnn);
  AppendReserve(&reserves, static_cast<int16_t>(-kBen));
  CohortixInfo& info = Cohortix();
  tb::Handle list = NewHdl(static_cast<int32_t>(reserves.size()));
  std::memcpy(*list, reserves.data(), reserves.size());
  AdoptAdminLists(AdminLists{info.slots, info.ranges, info.members, list, info.log});
  if (SignInSharedProject(kAnn, kLeader, false, false) != 0) {
    gFigure.error = "the sign-in failed";
    return;
  }
  // Rows of 4 m walls 2 m apart, 100 to a row.
  for (int32_t i = 0; i < gWalls; ++i) {
    const Coord a{5.0 * (i % 100), 2.0 * (i / 100)};
    const Coord b{a.x + 4.0, a.y};
    if (NewWallFromSeg(&a, &b, 0.0, false) == 0) {
      gFigure.error = "a wall could not be made";
      return;
    }
  }
  const int32_t drawn = LiveWallsOf(kAnn);
  if (drawn < gWalls) {
    gFigure.error = "the member's new walls are not his (" + std::to_string(drawn) + ")";
    return;
  }
  tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
  const double t0 = benchsetup::ThreadSeconds();
  const int16_t sent = DoNewReserve(true, false, false);
  gFigure.seconds = benchsetup::ThreadSeconds() - t0;
  struct stat plan {};
  const bool saved = stat((folder + "/" + kPlanName).c_str(), &plan) == 0;
  if (sent != 0 || ShareMode() != 'C') {
    gFigure.error = "the send did not end well (" + std::to_string(sent) + ")";
  } else if (LiveWallsOf(kAnn) != drawn) {
    gFigure.error = "the merged copy lost the member's walls";
  } else if (!saved || plan.st_size < 40 * static_cast<int64_t>(gWalls)) {
    // A wall record alone takes more than 40 bytes of the plan file.
    gFigure.error = "the project plan does not hold the walls (" + std::to_string(plan.st_size) + " bytes)";
  }
  SignOut();
}

void BM_SendGrowth(benchmark::State& state) {
  const int32_t sizes[2] = {1000, 10000};
  double usPerWall[2] = {0, 0};
  ScratchHome home;
  if (!home.ok()) {
    state.SkipWithError("no scratch home");
    return;
  }
  gHome = &home;
  const char* argv[] = {"murvidax", "--headless"};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      gWalls = sizes[k];
      gFigure = SendFigure{};
      SetMainLoopIdleProc(SendOnce);
      const int status = ProgramMain(2, argv);
      SetMainLoopIdleProc(nullptr);
      if (status != 0) {
        state.SkipWithError("the start failed");
        return;
      }
      if (!gFigure.error.empty()) {
        state.SkipWithError(gFigure.error.c_str());
        return;
      }
      usPerWall[k] = gFigure.seconds * 1e6 / sizes[k];
    }
  }
  gHome = nullptr;
  state.counters["us_wall_1k"] = usPerWall[0];
  state.counters["us_wall_10k"] = usPerWall[1];
  state.counters["growth_10k_1k"] = usPerWall[0] > 0 ? usPerWall[1] / usPerWall[0] : 0;
}
BENCHMARK(BM_SendGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
