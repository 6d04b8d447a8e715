// Running scripts: the scripts of library parts are untrusted. The input is a script text (the first
// byte chooses the script kind); it is compiled and run with a small instruction budget, beside a part
// file "sub" of the loaded library that it may call. Whatever the script does, the run ends through the host's
// end calls without reading or writing outside the engine's memory.
// The keyword texts come from the program's resources (MX_RESOURCE_DIR names their folder when the
// fuzzer runs outside the test build).
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "database/par_records.h"
#include "library/par_lists.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/script_sources.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/resources.h"
#include "script/engine.h"
#include "script/interpreter.h"
#include "script/run_block.h"

namespace {

std::string gPartFolder;

void RemovePartFolder() {
  if (!gPartFolder.empty()) emu::RemoveHostTree(gPartFolder);
}

bool StartEngine() {
  static bool started = false;
  if (started) return true;
  if (StartQZLEngine(HostGetStrfText) != 0) return false;
  SetQZLInstructionBudget(20000);
  // "sub": an object part file with a 3D script and the parameters A, B and T, in a folder of its own.
  char folder[] = "/tmp/mxfuzzpartXXXXXX";
  int16_t vol = 0;
  int32_t dir = 0;
  if (mkdtemp(folder) == nullptr) return false;
  gPartFolder = folder;
  std::atexit(RemovePartFolder);
  if (tb::HostPathToDirID(folder, &vol, &dir) != tb::noErr) return false;
  InstallScriptSources();
  const unsigned char name[] = {3, 's', 'u', 'b'};
  int16_t ref = 0;
  if (tb::HCreate(vol, dir, name, tb::FourCC("MVDX"), tb::FourCC("GSYM")) != tb::noErr ||
      tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref) != tb::noErr) {
    return false;
  }
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  const std::string script = "PRINT A, B, T\nADD 1, 2, 3\nDEFINE MATERIAL \"m\" 1, 2\nEND";
  tb::Handle list = NewParList(kLibKindObject, 1, 2);
  int16_t err = list != nullptr ? InitLibPartHeader(&header, &directory, "sub", kLibKindObject, 0) : -108;
  if (err == 0) err = AddParToList(list, "T", kParTypeText, 0, "text", "T");
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  if (err == 0) err = tb::SetEOF(ref, first);
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, first);
  if (err == 0) {
    err = AddLibSectFromBytes(ref, kSect3DSC, 0, script.data(), static_cast<int32_t>(script.size()), &header, directory);
  }
  if (err == 0) err = AddLibSectFromBytes(ref, kSectPARD, 0, *list, GetHdlSize(list), &header, directory);
  if (err == 0) err = WriteLibPartDir(ref, &header, directory);
  tb::FSClose(ref);
  DisposeHdl(list);
  DisposeHdl(directory);
  if (err != 0) return false;
  LoadedLibPartInfo part{};
  std::strcpy(part.title, "sub");
  std::strcpy(part.fileName, "sub");
  part.vRefNum = vol;
  part.dirID = dir;
  part.kind = part.searchKind = kLibKindObject;
  part.tool = DefaultToolOfKind(kLibKindObject);
  AppendLoadedLibPart(part);
  started = true;
  return true;
}

}  // namespace

MX_FUZZ_TARGET(script_run) {
  if (!StartEngine()) return 0;
  mxfuzz::Input in(data, size);
  uint8_t kind = in.Take<uint8_t>();
  std::string text = in.Rest();
  QZLHostEnv env;
  InitTextHostEnv(&env, static_cast<int16_t>(1 + kind % 5));
  SetRunEnv(0, &env);
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  if (h == nullptr) return 0;
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  double letters[52] = {};
  QZLRun(nullptr, h, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false);
  DisposeHdl(h);
  return 0;
}

MX_FUZZ_SEEDS(script_run) {
  const char* scripts[] = {
      "FOR I = 1 TO 10\nS = S + I\nNEXT I\nPRINT S\n",
      "IF A THEN B = 1 : C = 2 ELSE D = 3\nIF A GOSUB 100\nEND\n100: PRINT \"x\", STR(\"%.2cm\", 1)\nRETURN\n",
      "DIM T[2][3]\nT[1][2] = MIN(A, 1; 2) + 5'-6\"\nCALL \"sub\" PARAMETERS A = 1, T = \"a\"\nCALL \"sub\" 1, 2\n",
      "N = \"a\"\nDEFINE FILL N 1\nSET FILL N\nPRINT IND(FILL, N), REQ(\"QZL_VERSION\")\n",
      "DO\nX = X + 1\nWHILE X < 3\nREPEAT\nY = Y + 1\nUNTIL Y > 2\nN = REQUEST(\"NAME_OF_STYLE\", 0, S)\n",
      "ADD 1, 2, 3\nROT 0, 0, 1, 45\nXFORM 1,0,0,0, 0,1,0,0, 0,0,1,0\nDEL 1, 2\nDEL TOP\nPRINT NTR()\n",
      "S = \"abc\"\nPRINT STRSUB(S + S, 2, 3), STRLEN(S), STRSTR(S, \"c\")\nL = 10\nGOTO L\n10: END\n",
  };
  uint8_t kind = 2;
  int n = 0;
  for (const char* s : scripts) {
    out.Add("seed-" + std::to_string(++n), std::string(1, static_cast<char>(kind)) + s);
    kind = static_cast<uint8_t>((kind + 1) % 5);
  }
}
