// The script engine beside Lua 5.4 on the same work: a loop with MOD and IF/ELSE, an array filled and
// summed, a long FOR loop, string building, deep GOSUB recursion, and compiling a large generated
// script. Each pair is compiled (QZL) or loaded (Lua) once; only the runs are timed, the QZL run and the
// Lua run of the same pair one after the other in every iteration, so that both see the same load of
// the machine. Each QZL case reports its time and, as the counter lua_ratio, the ratio of the median QZL
// run to the median Lua run (goals: 1.5 for the loops and the array, 1.2 for the strings), and as
// lua_ratio_cpu the same ratio of the runs' thread times. The large generated script is also run once
// from its code, which times what every run pays before its first statement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/memory_blocks.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/engine.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "script/script_source.h"

namespace {

struct PairText {
  const char* qzl;
  const char* lua;
};

// Each QZL program ends by putting its result (a number, or a text's length and the place of a
// part of it) into the letter variables A_ and B_; each Lua chunk returns the same, and a pair whose
// results differ fails the benchmark.
const PairText kModIf = {
    "S = 0\nFOR I = 1 TO 1000000\nIF I MOD 3 = 0 THEN\nS = S + 1\nELSE\nS = S + 2\nENDIF\nNEXT I\nA_ = S\n",
    "local s = 0 for i = 1, 1000000 do if i % 3 == 0 then s = s + 1 else s = s + 2 end end return s, 0"};
const PairText kArray = {
    "DIM A[100000]\nFOR I = 1 TO 100000\nA[I] = I\nNEXT I\nS = 0\nFOR I = 1 TO 100000\nS = S + A[I]\nNEXT I\nA_ = S\n",
    "local a = {} for i = 1, 100000 do a[i] = i end local s = 0 for i = 1, 100000 do s = s + a[i] end return s, 0"};
const PairText kForSum = {"S = 0\nFOR I = 1 TO 1000000\nS = S + I\nNEXT I\nA_ = S\n",
                          "local s = 0 for i = 1, 1000000 do s = s + i end return s, 0"};
// 100k appends of a number's text to a text kept at most 200 characters long, 200k distinct texts (the
// string pool of a run holds 262,144).
const PairText kStrings = {
    "S = \"\"\nFOR I = 1 TO 100000\nS = STRSUB(S + STR(I MOD 1000, 4, 0), 1, 200)\nNEXT I\nA_ = STRLEN(S)\n"
    "B_ = STRSTR(S, \" 999\")\n",
    "local s = '' for i = 1, 100000 do s = string.sub(s .. string.format('%4d', i % 1000), 1, 200) end "
    "return #s, (string.find(s, ' 999', 1, true) or 0)"};
const PairText kGosub = {"N = 10000\nGOSUB 10\nA_ = N\nEND\n10: IF N > 0 THEN\nN = N - 1\nGOSUB 10\nENDIF\nRETURN\n",
                         "local n = 10000 local function f() if n > 0 then n = n - 1 f() end end f() return n, 0"};

bool StartEngine() {
  static bool started = false;
  if (started) return true;
  if (StartQZLEngine(HostGetStrfText) != 0) return false;
  QZLHostEnv env;
  InitTextHostEnv(&env, kScript3D);
  SetRunEnv(0, &env);
  SetQZLInstructionBudget(2000000000);
  started = true;
  return true;
}

tb::Handle TextHandle(const std::string& text) {
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

// The compiled code of a script text, or nil.
tb::Handle CompileQzl(const std::string& text) {
  tb::Handle src = TextHandle(text);
  qzlsrc::SetRunSource(src, 1);
  int16_t r = QZLCompile(nullptr, nullptr, 0, true, false, false, false, false);
  qzlsrc::SetRunSource(nullptr, 0);
  DisposeHdl(src);
  if (r != 0) return nullptr;
  int32_t used = 0;
  tb::Handle code = qzlwriter::DetachCode(&used);
  SetHdlSize(code, used);
  return code;
}

// The processor time the calling thread has used, in seconds: on a loaded machine it leaves out the
// time the thread waited for a processor, which the elapsed time includes.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One run of compiled code: its time, or -1 when it fails (its thread time in *cpu); letters A and B
// into result.
double RunQzl(tb::Handle code, double result[2] = nullptr, double* cpu = nullptr) {
  double letters[52] = {};
  const double c0 = ThreadSeconds();
  auto t0 = std::chrono::steady_clock::now();
  int16_t r = QZLRun(nullptr, nullptr, code, 1, letters, nullptr, 0, nullptr, 1, 1, false);
  auto t1 = std::chrono::steady_clock::now();
  if (cpu != nullptr) *cpu = ThreadSeconds() - c0;
  if (result != nullptr) {
    result[0] = letters[0];
    result[1] = letters[1];
  }
  return r != 0 ? -1 : std::chrono::duration<double>(t1 - t0).count();
}

// One call of a loaded chunk (at the top of the stack, kept there): its time, or -1 (its thread time
// in *cpu); its two results into result.
double RunLua(lua_State* L, double result[2], double* cpu) {
  lua_pushvalue(L, -1);
  const double c0 = ThreadSeconds();
  auto t0 = std::chrono::steady_clock::now();
  int r = lua_pcall(L, 0, 2, 0);
  auto t1 = std::chrono::steady_clock::now();
  *cpu = ThreadSeconds() - c0;
  if (r != 0) return -1;
  result[0] = lua_tonumber(L, -2);
  result[1] = lua_tonumber(L, -1);
  lua_pop(L, 2);
  return std::chrono::duration<double>(t1 - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pair(benchmark::State& state, const PairText& pair) {
  if (!StartEngine()) {
    state.SkipWithError("engine");
    return;
  }
  tb::Handle code = CompileQzl(pair.qzl);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (code == nullptr || luaL_loadstring(L, pair.lua) != 0) {
    state.SkipWithError("compile failed");
    DisposeHdl(code);
    lua_close(L);
    return;
  }
  std::vector<double> q, l, qc, lc;
  for (auto _ : state) {
    double rq[2] = {0, 0}, rl[2] = {0, 0};
    double cq = 0, cl = 0;
    double tq = RunQzl(code, rq, &cq);
    double tl = RunLua(L, rl, &cl);
    if (tq < 0 || tl < 0) {
      state.SkipWithError("script failed");
      break;
    }
    if (rq[0] != rl[0] || rq[1] != rl[1]) {
      state.SkipWithError("the QZL and Lua results differ");
      break;
    }
    q.push_back(tq);
    l.push_back(tl);
    qc.push_back(cq);
    lc.push_back(cl);
    state.SetIterationTime(tq);
  }
  double ml = Median(l), mlc = Median(lc);
  state.counters["lua_ratio"] = ml > 0 ? Median(q) / ml : 0;
  // The same ratio of the thread times, steadier than the elapsed times while other work shares the
  // processors.
  state.counters["lua_ratio_cpu"] = mlc > 0 ? Median(qc) / mlc : 0;
  DisposeHdl(code);
  lua_close(L);
}

void BM_ModIfLoop(benchmark::State& state) { Pair(state, kModIf); }
void BM_ArrayFillSum(benchmark::State& state) { Pair(state, kArray); }
void BM_ForLoop(benchmark::State& state) { Pair(state, kForSum); }
void BM_StringBuilding(benchmark::State& state) { Pair(state, kStrings); }
void BM_GosubRecursion(benchmark::State& state) { Pair(state, kGosub); }

// A generated script of 10,000 statements with labels, GOTOs and literals, and its Lua counterpart.
std::string GeneratedQzl() {
  std::string s;
  for (int i = 1; i <= 10000; ++i) {
    if (i % 10 == 0) s += std::to_string(i) + ": ";
    if (i % 10 == 5) s += "IF X > " + std::to_string(i) + " THEN GOTO " + std::to_string(i + 5) + "\n";
    else s += "X" + std::to_string(i % 50) + " = X + " + std::to_string(i) + " * 2.5 + (\"s" + std::to_string(i % 7) + "\" = \"t\")\n";
  }
  return s;
}

std::string GeneratedLua() {
  std::string s = "local x = 0\n";
  for (int i = 1; i <= 10000; ++i) {
    if (i % 10 == 0) s += "::l" + std::to_string(i) + "::\n";
    if (i % 10 == 5) s += "if x > " + std::to_string(i) + " then goto l" + std::to_string(i + 5) + " end\n";
    else s += "x = x + " + std::to_string(i) + " * 2.5 + (('s" + std::to_string(i % 7) + "' == 't') and 1 or 0)\n";
  }
  return s;
}

void BM_CompileLargeScript(benchmark::State& state) {
  if (!StartEngine()) {
    state.SkipWithError("engine");
    return;
  }
  std::string qzl = GeneratedQzl(), lua = GeneratedLua();
  std::vector<double> q, l;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    tb::Handle code = CompileQzl(qzl);
    auto t1 = std::chrono::steady_clock::now();
    DisposeHdl(code);
    lua_State* L = luaL_newstate();
    auto t2 = std::chrono::steady_clock::now();
    int r = luaL_loadstring(L, lua.c_str());
    auto t3 = std::chrono::steady_clock::now();
    lua_close(L);
    if (code == nullptr || r != 0) {
      state.SkipWithError("compile failed");
      return;
    }
    q.push_back(std::chrono::duration<double>(t1 - t0).count());
    l.push_back(std::chrono::duration<double>(t3 - t2).count());
    state.SetIterationTime(q.back());
  }
  double ml = Median(l);
  state.counters["lua_ratio"] = ml > 0 ? Median(q) / ml : 0;
}

// The generated script run once from its compiled code: the work of a run that does not loop, the
// code's check and its decoding for the statement loop included.
void BM_RunLargeScript(benchmark::State& state) {
  if (!StartEngine()) {
    state.SkipWithError("engine");
    return;
  }
  tb::Handle code = CompileQzl(GeneratedQzl());
  if (code == nullptr) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    double t = RunQzl(code);
    if (t < 0) {
      state.SkipWithError("script failed");
      break;
    }
    state.SetIterationTime(t);
  }
  DisposeHdl(code);
}

}  // namespace

BENCHMARK(BM_ModIfLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ArrayFillSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ForLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StringBuilding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_GosubRecursion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_CompileLargeScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunLargeScript)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
