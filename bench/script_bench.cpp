// The script engine beside Lua 5.4 on the same work: a long FOR loop, deep GOSUB recursion, string
// building, and compiling a large generated script. Each QZL case reports its time; the Lua case of the
// same pair runs as its own benchmark, and the QZL case carries the ratio to it as a counter (goal:
// within 1.5 of Lua).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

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

const char* kQzlLoop = "S = 0\nFOR I = 1 TO 1000000\nS = S + I\nNEXT I\n";
const char* kLuaLoop = "local s = 0 for i = 1, 1000000 do s = s + i end return s";
const char* kQzlGosub = "N = 10000\nGOSUB 10\nEND\n10: IF N > 0 THEN\nN = N - 1\nGOSUB 10\nENDIF\nRETURN\n";
const char* kLuaGosub = "local n = 10000 local function f() if n > 0 then n = n - 1 f() end end f()";
const char* kQzlStrings = "S = \"\"\nFOR I = 1 TO 20000\nS = STRSUB(S + STR(I, 6, 0), 1, 200)\nNEXT I\n";
const char* kLuaStrings =
    "local s = '' for i = 1, 20000 do s = string.sub(s .. string.format('%6d', i), 1, 200) end return s";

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

double RunQzl(const std::string& text) {
  double letters[52] = {};
  tb::Handle h = TextHandle(text);
  auto t0 = std::chrono::steady_clock::now();
  int16_t r = QZLRun(nullptr, h, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false);
  auto t1 = std::chrono::steady_clock::now();
  DisposeHdl(h);
  if (r != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

double RunLua(const char* chunk, bool loadOnly = false) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  auto t0 = std::chrono::steady_clock::now();
  int r = luaL_loadstring(L, chunk);
  if (r == 0 && !loadOnly) r = lua_pcall(L, 0, 0, 0);
  auto t1 = std::chrono::steady_clock::now();
  lua_close(L);
  return r == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// One pair: QZL timed manually, Lua measured alongside in every iteration for the ratio.
void Pair(benchmark::State& state, const std::string& qzl, const char* lua) {
  if (!StartEngine()) {
    state.SkipWithError("engine");
    return;
  }
  double q = 0, l = 0;
  for (auto _ : state) {
    double tq = RunQzl(qzl);
    double tl = RunLua(lua);
    if (tq < 0 || tl < 0) {
      state.SkipWithError("script failed");
      return;
    }
    q += tq;
    l += tl;
    state.SetIterationTime(tq);
  }
  state.counters["lua_ratio"] = l > 0 ? q / l : 0;
}

void BM_ForLoop(benchmark::State& state) { Pair(state, kQzlLoop, kLuaLoop); }
void BM_GosubRecursion(benchmark::State& state) { Pair(state, kQzlGosub, kLuaGosub); }
void BM_StringBuilding(benchmark::State& state) { Pair(state, kQzlStrings, kLuaStrings); }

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
  double q = 0, l = 0;
  for (auto _ : state) {
    tb::Handle h = TextHandle(qzl);
    qzlsrc::SetRunSource(h, 1);
    auto t0 = std::chrono::steady_clock::now();
    int16_t r = QZLCompile(nullptr, nullptr, 0, false, false, false, false, false);
    auto t1 = std::chrono::steady_clock::now();
    qzlsrc::SetRunSource(nullptr, 0);
    DisposeHdl(h);
    double tl = RunLua(lua.c_str(), true);
    if (r != 0 || tl < 0) {
      state.SkipWithError("compile failed");
      return;
    }
    double tq = std::chrono::duration<double>(t1 - t0).count();
    q += tq;
    l += tl;
    state.SetIterationTime(tq);
  }
  state.counters["lua_ratio"] = l > 0 ? q / l : 0;
}

}  // namespace

BENCHMARK(BM_ForLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GosubRecursion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StringBuilding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompileLargeScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
