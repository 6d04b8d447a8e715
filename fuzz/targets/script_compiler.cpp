// The script compiler: script texts come from library part files and from what users type. The input is
// the text of a script (bytes, any line ends); the first two bytes choose the warnings and debug
// switches and a parameter list. Whatever the compiler accepts must pass the check of stored code.
// The keyword texts come from the program's resources (MX_RESOURCE_DIR names their folder when the
// fuzzer runs outside the test build).
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "script/code_verify.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/engine.h"
#include "script/run_block.h"
#include "script/script_source.h"

namespace {

bool StartEngine() {
  static bool started = false;
  if (started) return true;
  if (StartQZLEngine(HostGetStrfText) != 0) return false;
  QZLHostEnv env;
  InitTextHostEnv(&env, kScript3D);
  SetRunEnv(0, &env);
  started = true;
  return true;
}

// One number and one text parameter.
std::string ParamList() {
  std::string list;
  for (const char* name : {"W", "NAME"}) {
    char rec[32] = {};
    int32_t len = 32;
    int16_t type = std::strcmp(name, "NAME") == 0 ? 12 : 4;
    std::memcpy(rec, &len, 4);
    std::memcpy(rec + 4, &type, 2);
    std::memcpy(rec + 16, name, std::strlen(name));
    list.append(rec, sizeof rec);
  }
  return list;
}

}  // namespace

MX_FUZZ_TARGET(script_compiler) {
  if (!StartEngine()) return 0;
  mxfuzz::Input in(data, size);
  uint8_t switches = in.Take<uint8_t>();
  std::string text = in.Rest();
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  if (h == nullptr) return 0;
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  qzlsrc::SetRunSource(h, 1);
  std::string params = (switches & 4) ? ParamList() : std::string();
  int16_t r = QZLCompile(nullptr, params.empty() ? nullptr : params.data(), static_cast<int32_t>(params.size()),
                         true, (switches & 1) != 0, false, false, (switches & 2) != 0);
  if (r == 0) {
    const qzlwriter::CodeRec* rec = qzlwriter::GetCodeRec();
    if (VerifyCompiledCodeHdl(rec->hdl, rec->used) != 0) __builtin_trap();
  }
  qzlwriter::DiscardCode();
  qzlsrc::SetRunSource(nullptr, 0);
  DisposeHdl(h);
  return 0;
}

MX_FUZZ_SEEDS(script_compiler) {
  const char* scripts[] = {
      "FOR I = 1 TO 10\r\n  BLOCK 1, 1, I ! a comment\r\nNEXT I\r\n",
      "IF A THEN B = 1 : C = 2 ELSE D = 3\nIF A GOSUB 100\nEND\n100: PRINT \"x\\\n!y\", STR(\"%m\", 1)\nRETURN\n",
      "DIM T[2][3]\nT[1][2] = MIN(A, 1; 2) + 5'-6\" + 1 1/2\"\nCALL \"door\" PARAMETERS W = 1, H = \"a\"\n",
      "DEFINE MATERIAL \"m\" 1, 2, 3\nSET MATERIAL \"m\"\nCPRISM_ \"m\", DEFAULT, 2, 4, 1,\n 0,0, 1,0, 1,1, 0,1\n",
      "DO\nX = X + 1\nWHILE X < 3\nREPEAT\nY = Y + 1\nUNTIL Y > 2\nN = REQUEST(\"STORY\", \"\", S, T)\n",
      "MODEL WIRE\nSHADOW ON, OFF\nRESOL 12\nADD 1, 2, 3\nROT2 45\nDEL TOP\nTEXT2 0, 0, NAME\nBREAKPOINT 1\n",
  };
  uint8_t sw = 0;
  for (const char* s : scripts) {
    out.Add("seed-" + std::to_string(sw + 1), std::string(1, static_cast<char>(sw)) + s);
    sw = static_cast<uint8_t>((sw + 3) & 7);
  }
}
