// A sample add-on (a service, or with another record a script data channel), built against the
// published add-on header alone. When it is loaded it reports, through the host's report-line
// function, the kind and document of the call it was loaded for, so that a run shows that its code
// was reached and what the environment record told it.
#include <stdio.h>

#include "murvidax_addon.h"

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  if (env->AddOnLogLine != nullptr) {
    char text[96];
    snprintf(text, sizeof text, "Sample add-on loaded: kind %d, document %d", env->kind, env->document);
    env->AddOnLogLine(text, 1, 0);
  }
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  (void)exported;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  (void)imported;
  return 0;
}

}  // extern "C"
