// The shared project's own files and the taking of a reservation.
//
// BM_AdminFileLogGrowth: one turn of the administration file as a send makes it (read under the hold,
// the ".TMP" written and flushed, put in the file's place, the hold ended) of a project with 100
// members, 100 reservations (each an area of 50 points, one story, five layers) and a log of 1,000,
// 10,000 and 100,000 lines, in a folder of its own under /tmp. The counters give the microseconds of
// the turn at each length and the cost of a log line between 1,000 and 10,000 lines and between 10,000
// and 100,000: a turn that grows linearly with the log keeps the two costs alike (slope_growth near
// 1). The times are the thread's CPU time, so that the disk's flush does not blur them. A turn that
// does not give the lists back as they were written fails the run.
//
// BM_TakeReservedElemsGrowth: a member's sign-in taking what his reservation covers (every free wall
// of a 50-point area on all stories and layers) in grids of about 1,000 and 10,000 walls, the area
// covering the same share of each grid. The counters give the nanoseconds per wall of each and their
// ratio (flat work: near 1). A take that gets no wall, or every wall, fails the run.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "platform/emulation/run_folder.h"
#include "program_setup.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"
#include "shared/passwords.h"
#include "shared/project_log.h"
#include "shared/reservations.h"
#include "shared/reserve_conflicts.h"
#include "wall_grid.h"

namespace {

constexpr char kProject[] = "Bench";
constexpr int32_t kMembers = 100;
constexpr int32_t kAreaPoints = 50;

// A closed polygon of kAreaPoints corners on the circle about the centre.
std::vector<Coord> CircleArea(Coord centre, double radius) {
  std::vector<Coord> pts;
  for (int32_t i = 0; i < kAreaPoints; ++i) {
    const double a = 2.0 * M_PI * i / kAreaPoints;
    pts.push_back(Coord{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return pts;
}

// A reservation record of the owner: the area, the stories and the layers, laid out as the palette
// lays a request out. Nil when memory runs short.
tb::Handle AreaRecord(int16_t owner, const std::vector<Coord>& area, const std::vector<int32_t>& stories,
                      const std::vector<int32_t>& layers) {
  tb::Handle h = NewHdlClear(RequestRoom(static_cast<int32_t>(stories.size()), static_cast<int32_t>(layers.size()), 0, 0));
  if (h == nullptr) return nullptr;
  ReserveRec head{};
  head.tag = kReserveTag;
  head.owner = owner;
  head.hasArea = 1;
  head.method = kPolyBox;
  std::memcpy(*h, &head, sizeof head);
  static const std::vector<int32_t> kNone;
  if (!LayOutRequest(h, area, stories, layers, kNone, kNone)) {
    DisposeHdl(h);
    return nullptr;
  }
  return h;
}

// ---- The administration file ----

struct Lists {
  AdminLists l{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  Lists() = default;
  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;
  ~Lists() {
    for (tb::Handle h : {l.slots, l.ranges, l.members, l.reserves, l.log}) DisposeHdl(h);
  }
  bool ok() const { return l.slots && l.ranges && l.members && l.reserves && l.log; }
};

// The project record and kMembers members, each with a hashed password (hashed once: a hash takes
// longer than the whole turn of the file).
tb::Handle MemberList() {
  std::vector<MemberRec> recs(kMembers + 1);
  MemberRec pw{};
  if (!SetPassword("bench-pw", pw.password, pw.pwSalt, &pw.pwFormat)) return nullptr;
  for (int32_t i = 0; i <= kMembers; ++i) {
    MemberRec& m = recs[static_cast<size_t>(i)];
    m.memberId = static_cast<int16_t>(i + 1);
    if (i == 0) {
      std::snprintf(m.name, sizeof m.name, "%s", kProject);
    } else {
      std::snprintf(m.name, sizeof m.name, "Member %03d", i);
    }
    std::memcpy(m.password, pw.password, sizeof m.password);
    std::memcpy(m.pwSalt, pw.pwSalt, sizeof m.pwSalt);
    m.pwFormat = pw.pwFormat;
  }
  recs[0].addressee = kMembers + 1;
  tb::Handle h = NewHdl(static_cast<int32_t>(recs.size() * sizeof(MemberRec)));
  if (h != nullptr) std::memcpy(*h, recs.data(), recs.size() * sizeof(MemberRec));
  return h;
}

// The project's reservation list: member k's area a circle of its own, story k mod 10 + 1 and five
// layers.
tb::Handle ReserveList() {
  std::vector<char> bytes;
  for (int32_t k = 0; k < kMembers; ++k) {
    std::vector<int32_t> layers;
    for (int32_t j = 0; j < 5; ++j) layers.push_back((5 * k + j) % 50 + 1);
    tb::Handle rec = AreaRecord(static_cast<int16_t>(k + 2), CircleArea({10.0 * k, 0.0}, 4.0), {k % 10 + 1}, layers);
    if (rec == nullptr) return nullptr;
    bytes.insert(bytes.end(), *rec, *rec + GetHdlSize(rec));
    DisposeHdl(rec);
  }
  tb::Handle list = NewHdl(static_cast<int32_t>(bytes.size()));
  if (list != nullptr) std::memcpy(*list, bytes.data(), bytes.size());
  return list;
}

// The log of n lines: the members' sign-ins and sends in turn, a minute apart.
std::string LogText(int32_t n) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Member %03d", i % kMembers + 1);
    text += LogLine(i % 2 == 0 ? LogKind::SignIn : LogKind::Send, name, 3'900'000'000u + 60u * static_cast<uint32_t>(i));
  }
  return text;
}

// The project folder under /tmp, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    char templ[] = "/tmp/mxsharedbenchXXXXXX";
    if (mkdtemp(templ) != nullptr) path_ = templ;
  }
  ~ScratchFolder() {
    if (!path_.empty()) emu::RemoveHostTree(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One turn: read under the hold, written, put in place. False when a step fails.
bool AdminTurn(const std::string& folder, Lists* lists, AdminFileHeader* header) {
  AdminHold holder;
  if (ReadAdminFileIn(folder, kProject, header, lists->l, kAdmHoldPermission, 2, "Member 001", &holder) != kAdmOk) {
    return false;
  }
  return WriteAdminFileIn(folder, kProject, *header, lists->l) && CloseAdmFileIn(folder, kProject) == 0;
}

void BM_AdminFileLogGrowth(benchmark::State& state) {
  const int32_t lines[3] = {1000, 10000, 100000};
  double usPerTurn[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      ScratchFolder folder;
      tb::Handle members = MemberList();
      tb::Handle reserves = ReserveList();
      if (folder.path().empty() || members == nullptr || reserves == nullptr) {
        state.SkipWithError("no folder or no memory for the lists");
        return;
      }
      AdminFileHeader header{};
      header.projectId = 4711;
      header.idCounter = 5000;
      const bool made = CreateAdminFileIn(folder.path(), kProject, members, &header);
      DisposeHdl(members);
      // The lists the project holds after its members' sends: the reservations and the log.
      Lists lists;
      const std::string log = LogText(lines[k]);
      bool ok = made && lists.ok();
      if (ok) {
        AdminHold holder;
        ok = ReadAdminFileIn(folder.path(), kProject, &header, lists.l, kAdmHoldPermission, 2, "Member 001", &holder) ==
             kAdmOk;
      }
      if (ok) {
        SetHdlSize(lists.l.reserves, GetHdlSize(reserves));
        SetHdlSize(lists.l.log, static_cast<int32_t>(log.size()));
        ok = GetHdlSize(lists.l.reserves) == GetHdlSize(reserves) &&
             GetHdlSize(lists.l.log) == static_cast<int32_t>(log.size());
      }
      if (ok) {
        std::memcpy(*lists.l.reserves, *reserves, static_cast<size_t>(GetHdlSize(reserves)));
        std::memcpy(*lists.l.log, log.data(), log.size());
        ok = WriteAdminFileIn(folder.path(), kProject, header, lists.l) && CloseAdmFileIn(folder.path(), kProject) == 0;
      }
      const int32_t reserveBytes = GetHdlSize(reserves);
      const std::vector<char> written(*reserves, *reserves + reserveBytes);
      DisposeHdl(reserves);
      if (!ok) {
        state.SkipWithError("the project's administration file could not be made");
        return;
      }
      const double seconds = benchsetup::BestSeconds(k == 2 ? 3 : 5, [&] { ok = ok && AdminTurn(folder.path(), &lists, &header); });
      // The turns gave the lists back as they were written.
      ok = ok && GetHdlSize(lists.l.log) == static_cast<int32_t>(log.size()) &&
           std::memcmp(*lists.l.log, log.data(), log.size()) == 0 && GetHdlSize(lists.l.reserves) == reserveBytes &&
           std::memcmp(*lists.l.reserves, written.data(), written.size()) == 0 &&
           GetHdlSize(lists.l.members) == (kMembers + 1) * static_cast<int32_t>(sizeof(MemberRec));
      if (!ok) {
        state.SkipWithError("a turn of the administration file failed or changed its lists");
        return;
      }
      usPerTurn[k] = seconds * 1e6;
    }
  }
  const double nsLineLow = (usPerTurn[1] - usPerTurn[0]) * 1e3 / (lines[1] - lines[0]);
  const double nsLineHigh = (usPerTurn[2] - usPerTurn[1]) * 1e3 / (lines[2] - lines[1]);
  state.counters["us_turn_1k_lines"] = usPerTurn[0];
  state.counters["us_turn_10k_lines"] = usPerTurn[1];
  state.counters["us_turn_100k_lines"] = usPerTurn[2];
  state.counters["ns_line_1k_10k"] = nsLineLow;
  state.counters["ns_line_10k_100k"] = nsLineHigh;
  state.counters["slope_growth"] = nsLineLow > 0 ? nsLineHigh / nsLineLow : 0;
}
BENCHMARK(BM_AdminFileLogGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Taking a reservation ----

constexpr int16_t kTaker = 7;

int32_t HeldWalls(int16_t member) {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    n += h != nullptr && h->state > 0 && h->ownerId == member ? 1 : 0;
  }
  return n;
}

void BM_TakeReservedElemsGrowth(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int32_t sizes[2] = {1000, 10000};
  double nsPerWall[2] = {0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int32_t walls = benchgrid::BuildWallGrid(sizes[k]);
      // The grid's side: 2 g (g + 1) walls of 4 m.
      int32_t g = 1;
      while (2 * g * (g + 1) < walls) ++g;
      const double side = 4.0 * g;
      // A circle over the grid's middle, a third of its side across: the same share of every grid.
      tb::Handle rec = AreaRecord(kTaker, CircleArea({side / 2, side / 2}, side / 3), {kReserveAll}, {kReserveAll});
      if (walls <= 0 || rec == nullptr) {
        state.SkipWithError("no grid or no record");
        return;
      }
      // Each take starts from a free grid; the freeing is not timed.
      int32_t taken = 0;
      double seconds = 1e300;
      for (int round = 0; round < (k == 0 ? 5 : 3); ++round) {
        ReleaseMemberElems(kTaker, false);
        const double t0 = benchsetup::ThreadSeconds();
        taken = TakeReservedElems(kTaker, rec);
        seconds = std::min(seconds, benchsetup::ThreadSeconds() - t0);
      }
      const int32_t held = HeldWalls(kTaker);
      DisposeHdl(rec);
      ReleaseMemberElems(kTaker, false);
      if (taken <= 0 || held <= 0 || held >= walls || held > taken) {
        state.SkipWithError("the take did not get part of the grid's walls");
        return;
      }
      nsPerWall[k] = seconds / walls * 1e9;
    }
  }
  state.counters["ns_wall_1k"] = nsPerWall[0];
  state.counters["ns_wall_10k"] = nsPerWall[1];
  state.counters["growth_10k_1k"] = nsPerWall[0] > 0 ? nsPerWall[1] / nsPerWall[0] : 0;
}
BENCHMARK(BM_TakeReservedElemsGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
