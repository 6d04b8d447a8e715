/*
 * Test support that starts the engine around a test, compiles or runs script text held in memory,
 * and builds expected bytes to compare with the result. SetUp starts the engine before it sets the
 * run environment. Compile hands the text over as the run source and copies the finished code into
 * code_, which Exec then cuts down to the instructions.
 */
#include "compile_fixture.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "script/code_layout.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/engine.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "script/script_source.h"
#include "support/recording_host.h"

std::vector<char> MakeParams(const std::vector<ParamSpec>& params) {
  std::vector<char> out;
  for (const ParamSpec& p : params) {
    int32_t len = static_cast<int32_t>(16 + p.name.size() + 1 + 8);
    // Rounds the record up to a multiple of four: a two-character name needs 16 + 2 + 1 + 8 = 27
    // bytes and gets 28. The zero fill below supplies the name's terminator.
    len = (len + 3) & ~3;
    std::vector<char> rec(static_cast<size_t>(len), 0);
    std::memcpy(&rec[0], &len, 4);
    std::memcpy(&rec[4], &p.type, 2);
    std::memcpy(&rec[16], p.name.c_str(), p.name.size());
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

void CompileTest::SetUp() {
  ResetRecorder();
  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  MakeRecordingEnv(&env_, kScript3D);
  ASSERT_EQ(SetRunEnv(0, &env_), 0);
}

void CompileTest::TearDown() {
  qzlwriter::DiscardCode();
  qzlsrc::SetRunSource(nullptr, 0);
  StopQZLEngine(1);
}

int16_t CompileTest::Compile(const std::string& text, bool warnings, const std::vector<ParamSpec>& params,
                             bool debug) {
  ResetRecorder();
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  qzlsrc::SetRunSource(h, 1);
  std::vector<char> p = MakeParams(params);
  int16_t r = QZLCompile(nullptr, p.empty() ? nullptr : p.data(), static_cast<int32_t>(p.size()), true, warnings,
                         false, true, debug);
  // The source is detached before its handle is disposed, so the run source never refers to freed
  // memory.
  qzlsrc::SetRunSource(nullptr, 0);
  DisposeHdl(h);
  code_.clear();
  const qzlwriter::CodeRec* rec = qzlwriter::GetCodeRec();
  // After a failed compile code_ stays empty, and Exec then returns an empty vector.
  if (r == 0 && rec->hdl != nullptr) {
    code_.assign(reinterpret_cast<uint8_t*>(*rec->hdl), reinterpret_cast<uint8_t*>(*rec->hdl) + rec->used);
  }
  return r;
}

std::vector<uint8_t> CompileTest::Exec() const {
  if (code_.size() < static_cast<size_t>(kCodeHeaderSize)) return {};
  int32_t end = ReadLongAt(code_.data() + 28);
  return std::vector<uint8_t>(code_.begin() + kCodeHeaderSize, code_.begin() + end);
}

void AddShort(std::vector<uint8_t>& v, int16_t x) {
  v.push_back(static_cast<uint8_t>(x & 0xFF));
  v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}

void AddLong(std::vector<uint8_t>& v, int32_t x) {
  // Low byte first: 40000 becomes 64, 156, 0, 0.
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>((x >> (8 * i)) & 0xFF));
}

int16_t CompileTest::RunText(const std::string& text) {
  // The caller may have changed env_ since SetUp, so it is set again before the run.
  SetRunEnv(0, &env_);
  ResetRecorder();
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  std::memcpy(*h, text.data(), text.size());
  int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false);
  DisposeHdl(h);
  return r;
}

std::string CompileTest::MessageText(int16_t id) {
  char text[256];
  GetQZLMessage(id, text);
  return text;
}
