// Compiled script code: blocks read from library part files. The input is the block; the check must
// refuse every damaged one without reading outside it, and a block it accepts must decode instruction
// by instruction up to the end of its code.
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "script/code_layout.h"
#include "script/code_verify.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/engine.h"
#include "script/run_block.h"
#include "script/script_source.h"

MX_FUZZ_TARGET(compiled_code) {
  // An exact copy, so that the sanitizers see any read past the block.
  std::vector<uint8_t> block(data, data + size);
  int32_t length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
  if (VerifyCompiledCode(block.data(), length) != 0) return 0;
  CodeHeader h;
  std::memcpy(&h, block.data(), sizeof h);
  for (int32_t pos = kCodeHeaderSize; pos < h.labelOffset;) {
    int32_t n = InstrOperandSize(block.data() + pos, h.labelOffset - pos - 1);
    if (n < 0 || n > h.labelOffset - pos - 1) __builtin_trap();
    pos += 1 + n;
  }
  return 0;
}

MX_FUZZ_SEEDS(compiled_code) {
  // Blocks as the compiler writes them.
  if (StartQZLEngine(HostGetStrfText) != 0) return;
  QZLHostEnv env;
  InitTextHostEnv(&env, kScript3D);
  SetRunEnv(0, &env);
  const char* scripts[] = {
      "FOR I = 1 TO 10\nBLOCK 1, 1, I\nNEXT I\n",
      "IF A GOSUB 100\nEND\n100: PRINT \"x\", STR(\"%m\", 1)\nRETURN\n",
      "DIM T[2][3]\nT[1][2] = MIN(A, 1, 2)\nCALL \"door\" PARAMETERS W = 1, H = \"a\"\n",
      "DEFINE MATERIAL \"m\" 1, 2, 3\nMATERIAL \"m\"\nPRISM_ 4, 1, 0,0, 1,0, 1,1, 0,1\nPICTURE \"p\", 1, 1, 0\n",
      "WHILE X < 3 DO\nX = X + 1\nENDWHILE\nREPEAT\nY = Y + 1\nUNTIL Y > 2\nN = REQUEST(\"STORY\", \"\", S, T)\n",
  };
  int n = 0;
  for (const char* s : scripts) {
    for (bool debug : {false, true}) {
      tb::Handle text = NewHdl(static_cast<int32_t>(std::strlen(s)));
      std::memcpy(*text, s, std::strlen(s));
      qzlsrc::SetRunSource(text, 1);
      if (QZLCompile(nullptr, nullptr, 0, true, false, false, false, debug) == 0) {
        const qzlwriter::CodeRec* rec = qzlwriter::GetCodeRec();
        out.Add("seed-" + std::to_string(++n), std::string(*rec->hdl, static_cast<size_t>(rec->used)));
      }
      qzlwriter::DiscardCode();
      qzlsrc::SetRunSource(nullptr, 0);
      DisposeHdl(text);
    }
  }
  StopQZLEngine(1);
}
