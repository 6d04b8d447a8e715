// The resources of a library module that lives outside the program (an add-on). They are read from
// the resource fork of the library's file (its AppleDouble side file), never by loading its code,
// so that a library's resources can be looked at before anything of it runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

namespace emu {

// Opens the resource fork of the file at the host path, read-only; the resource chain's current file
// stays as it was. The resource file's reference, or -1 (ResError tells why) when the file has no
// sound resource fork.
int16_t OpenModuleRes(const std::string& hostPath);
void CloseModuleRes(int16_t resFile);
// A detached copy of the resource of that type and Windows-style name of the module's resource file
// ("#N" names resource id N; any other text a resource name), nil when it is missing. The caller
// disposes it.
tb::Handle GetMacResource(int16_t resFile, tb::ResType type, const char* name);

}  // namespace emu
