/*
 * Stores the fills, line types, materials, styles and textures a script defines in the five
 * definition tables of the run block, and turns references to them into numbers from the host.
 * DefineAttr checks and stores a definition, and FindAttrIndex gives a stored one as a negative
 * number and a host one as a positive number. The resolvers later read a definition back, hand it
 * to the host callbacks and, except for styles, remember the host's number in the reference.
 * Before each call to the host its callback is tested for null, and a missing one mostly counts as
 * success.
 */
#include "script/attr_defs.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "script/part_files.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

// Kinds run from 1 to 5. A non-null result also means that the run block exists, so callers then
// use GetRunBlock() without testing it.
DefTable* TableOf(int16_t kind) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr || kind < 1 || kind > 5) return nullptr;
  return &b->defTables[kind - 1];
}

double* Values(tb::Handle h) { return h != nullptr ? reinterpret_cast<double*>(*h) : nullptr; }

// A value as a short integer: truncated toward zero and saturated.
int16_t Short(double v) {
  // The negated test also catches NaN, which gives 0. -40000 gives -32768, and -2.9 gives -2.
  if (!(v > -32768.0)) return v != v ? 0 : -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(v);
}

// Definition number of a table read with its values into a new handle (at least one double), its key
// checked. 0, or -1111.
int16_t ReadDefinition(int16_t kind, int32_t number, char* name, int32_t* n, tb::Handle* values) {
  *values = nullptr;
  *n = 0;
  DefTable* t = TableOf(kind);
  int32_t key = 0;
  // The key stored with the definition must equal the kind, and a negative count is refused before
  // it sizes the handle.
  if (t == nullptr || GetDefinition(t, number, &key, name, n) != 0 || key != kind || *n < 0) return -1111;
  tb::Handle h = NewHdlClear(static_cast<int32_t>((*n > 0 ? *n : 1) * sizeof(double)));
  if (h == nullptr) return -1111;
  if (GetDefValues(t, number, h) != 0) {
    // *values is still null here, so after a failure the caller has nothing to dispose of.
    DisposeHdl(h);
    return -1111;
  }
  *values = h;
  return 0;
}

// The text of a definition kept in the pool at the position its first value holds; that value is taken
// off the list.
void TakeDefText(int16_t kind, int32_t* n, tb::Handle values, char* text) {
  text[0] = 0;
  if (*n < 1) return;
  double* v = Values(values);
  // A position that is not positive, does not fit 32 bits or is NaN becomes 0, as casting such a
  // double would be undefined.
  GetDefString(TableOf(kind), text, static_cast<int32_t>(v[0] > 0 && v[0] < 2147483647.0 ? v[0] : 0));
  // The values {12, 3, 5} become {3, 5} and the count 2. The handle keeps its size, so only the
  // count tells how many values are valid.
  std::memmove(v, v + 1, static_cast<size_t>(*n - 1) * sizeof(double));
  --*n;
}

// The definition mode a resolved fill or line type is handed to the host with.
int16_t ResolveMode(int16_t kind) {
  int16_t k = GetScriptKind();
  if (k == kScript2D || (kind == kAttrLineType && k == kScriptUI)) return 2;
  return k == kScript3D ? 0 : -1;
}

// Fill and line type references: the same steps for keys 2 and 3.
int16_t ResolvePlainRef(int16_t kind, AttrRef* ref) {
  if (ref == nullptr) return 0;
  int16_t r = 0;
  // Kind 1 holds a host number, returned as it is. Kind 2 holds the number of a definition already
  // handed over, returned negated. Anything else is a definition number in the table.
  if (ref->kind == 1) {
    r = ref->value;
  } else if (ref->kind == 2) {
    r = static_cast<int16_t>(-ref->value);
  } else {
    char name[256];
    int32_t n = 0;
    tb::Handle values = nullptr;
    if (ReadDefinition(kind, ref->value, name, &n, &values) != 0) return 0;
    const HostCallbacks& h = HostSlots();
    DefineAttrProc proc = kind == kAttrFill ? h.DefineFill : h.DefineLineType;
    int16_t got = proc != nullptr ? proc(ResolveMode(kind), name, n, values) : 1;
    DisposeHdl(values);
    if (got <= 0) {
      ReportQZLWarning(kind == kAttrFill ? 1108 : 1109);
      // The reference is left as it was, so the next use tries the host again.
      return 0;
    }
    *ref = AttrRef{2, got};
    // If the host gives 7, the reference becomes {2, 7} and the result is -7; later calls return
    // from the kind 2 branch without the host.
    r = static_cast<int16_t>(-got);
  }
  // 2D scripts get the number without its sign, so -7 becomes 7.
  if (r < 0 && GetScriptKind() == kScript2D) r = static_cast<int16_t>(-r);
  return r;
}

}  // namespace

int16_t CheckMacroName(const char* name, void* source) {
  tb::FSSpec found{};
  if (name != nullptr && FindPartSource(name, &found)) {
    // The caller's buffer must have room for a whole FSSpec.
    if (source != nullptr) std::memcpy(source, &found, sizeof found);
    return 0;
  }
  int16_t w = ReportQZLWarningStr(1001, name != nullptr ? name : "");
  return w < 0 ? w : 1;
}

int16_t DefineAttr(int16_t kind, const char* name, const char* text, int32_t n, tb::Handle values) {
  DefTable* t = TableOf(kind);
  if (t == nullptr) return -1;
  const HostCallbacks& h = HostSlots();
  RunBlock* b = GetRunBlock();
  if (kind == 5) {
    QZLSource pict{};
    int16_t r = CheckMacroName(text, &pict);
    // Only a negative answer from the warning stops here; otherwise the definition is stored
    // although its source was not found.
    if (r < 0) return -1;
  }
  // The text goes into the table's pool and its position overwrites the first value in the
  // caller's own handle, where TakeDefText looks for it later.
  if ((kind == 4 || kind == 5) && n >= 1 && Values(values) != nullptr) {
    int32_t pos = AddDefString(t, text != nullptr && text[0] != 0 ? text : " ");
    if (pos < 0) return ReportQZLWarning(1025);
    Values(values)[0] = pos;
  }
  // The definition is stored before the host sees it and stays stored if the host turns it down.
  if (AddDefinition(t, kind, name, n, values) < 0) return ReportQZLWarning(1025);
  int16_t f = b->env.DefineMode != 0 ? b->env.DefineMode : 1;
  int16_t r = 1;
  switch (kind) {
    case 1:
      if (h.DefineMaterial != nullptr) {
        int16_t p = h.GetMaterialTextureArg != nullptr ? h.GetMaterialTextureArg(n, values) : -1;
        char texture[256];
        int32_t count = 0;
        tb::Handle textureValues = nullptr;
        // The value at p must be the negative number of a texture definition; for any other the
        // material goes to the host without a texture.
        if (p >= 0 && p < n && ResolveTextureDef(Short(Values(values)[p]), texture, &count, &textureValues) == 0) {
          r = h.DefineMaterial(f, name, n, values, texture, count, textureValues);
          DisposeHdl(textureValues);
        } else {
          r = h.DefineMaterial(f, name, n, values, nullptr, 0, nullptr);
        }
      }
      break;
    case 2:
      if (h.DefineFill != nullptr) r = h.DefineFill(f, name, n, values);
      break;
    case 3:
      if (h.DefineLineType != nullptr) r = h.DefineLineType(f, name, n, values);
      break;
    case 4:
      if (h.DefineStyle != nullptr && n >= 1) {
        // The first value (the font's pool position) is not the host's.
        tb::Handle rest = NewHdl(static_cast<int32_t>((n - 1) * sizeof(double)));
        if (rest == nullptr) return -1;
        if (n > 1) std::memcpy(*rest, Values(values) + 1, static_cast<size_t>(n - 1) * sizeof(double));
        char font[256];
        std::strncpy(font, text != nullptr ? text : "", 255);
        font[255] = 0;
        r = h.DefineStyle(1, name, n - 1, rest, font, nullptr, nullptr);
        DisposeHdl(rest);
      }
      break;
    default: {
      const double* v = Values(values);
      r = 1;
      // Later tests overwrite r, so the last failure is the one kept: if both v[1] and v[3] fail,
      // r is -4. v[3] may be zero, v[1] and v[2] may not.
      if (n != 5) r = -1;
      if (v != nullptr && n >= 2 && v[1] < 0.00001) r = -2;
      if (v != nullptr && n >= 3 && v[2] < 0.00001) r = -3;
      if (v != nullptr && n >= 4 && v[3] < -0.00001) r = -4;
      break;
    }
  }
  if (r == -1111) return -1;
  static const int16_t kBase[] = {0, 1077, 1093, 1098, 1101, 1115};
  if (b->env.CheckMode) {
    if (r > 0) return 0;
    // The message number is the kind's base plus the size of the error: kind 3 with r = -2 gives
    // 1098 + 2 = 1100, and r = 0 gives the base itself.
    return ReportQZLWarning(static_cast<int16_t>(kBase[kind] - (r < 0 ? r : 0)));
  }
  return r != 0 ? 0 : ReportQZLWarning(1025);
}

int16_t FindAttrIndex(int16_t kind, const char* name, int32_t* out) {
  DefTable* t = TableOf(kind);
  if (t == nullptr || out == nullptr) return -1;
  // The script's own definitions come before the host's; definition 3 is returned as -3.
  int32_t n = FindDefinition(t, kind, name);
  if (n > 0) {
    *out = -n;
    return 0;
  }
  const HostCallbacks& h = HostSlots();
  RunBlock* b = GetRunBlock();
  if (kind == 4 || kind == 5) {
    *out = 0;
    // Styles and textures are not looked up in the host, so a name missing from the table ends
    // here.
    return ReportQZLWarningStr(kind == 4 ? 1112 : 1113, name);
  }
  FindAttrProc proc = kind == 1 ? h.FindMaterial : kind == 2 ? h.FindFill : h.FindLineType;
  *out = proc != nullptr ? proc(name) : 1;
  if (*out <= 0) {
    *out = 0;
    // Outside check mode an unknown name passes silently, with *out 0 and a result of 0.
    if (b->env.CheckMode) return ReportQZLWarning(kind == 1 ? 1002 : kind == 2 ? 1003 : 1111);
  }
  return 0;
}

int16_t TruncDefinitions(int16_t kind, int32_t n) {
  DefTable* t = TableOf(kind);
  if (t == nullptr) return -1;
  return TruncDefTable(t, n) != 0 ? -1 : 0;
}

int16_t GetDefCount(int16_t kind, int32_t* out) {
  DefTable* t = TableOf(kind);
  if (out != nullptr) *out = t != nullptr ? CountDefinitions(t) : 0;
  return t != nullptr ? 0 : -1;
}

int16_t ResolveFillRef(AttrRef* ref) { return ResolvePlainRef(kAttrFill, ref); }
int16_t ResolveLineTypeRef(AttrRef* ref) { return ResolvePlainRef(kAttrLineType, ref); }

int16_t ResolveMatRef(AttrRef* ref) {
  if (ref == nullptr) return 0;
  if (ref->kind == 1) return ref->value;
  if (ref->kind == 2) return static_cast<int16_t>(-ref->value);
  char name[256];
  int32_t n = 0;
  tb::Handle values = nullptr;
  if (ReadDefinition(kAttrMaterial, ref->value, name, &n, &values) != 0) return 0;
  const HostCallbacks& h = HostSlots();
  // A fill named among the values: a negative number is an inline fill, a positive one the host's.
  int16_t p = h.CheckMaterialArgs != nullptr ? h.CheckMaterialArgs(n, values) : -1;
  if (p >= 0 && p < n) {
    int16_t fill = Short(Values(values)[p]);
    // A value of -3 means definition 3. Negating as a double lets Short saturate -32768 to 32767
    // instead of overflowing.
    AttrRef fillRef = fill < 0 ? AttrRef{0, Short(-static_cast<double>(fill))} : AttrRef{1, fill};
    // Only the copy read for this call changes; the stored definition keeps its own fill number.
    Values(values)[p] = ResolveFillRef(&fillRef);
  }
  int16_t q = h.GetMaterialTextureArg != nullptr ? h.GetMaterialTextureArg(n, values) : -1;
  char texture[256];
  int32_t count = 0;
  tb::Handle textureValues = nullptr;
  bool hasTexture = q >= 0 && q < n && ResolveTextureDef(Short(Values(values)[q]), texture, &count, &textureValues) == 0;
  int16_t r = 1;
  if (h.DefineMaterial != nullptr) {
    r = hasTexture ? h.DefineMaterial(0, name, n, values, texture, count, textureValues)
                   : h.DefineMaterial(0, name, n, values, nullptr, 0, nullptr);
  }
  DisposeHdl(textureValues);
  DisposeHdl(values);
  if (r < 1) {
    ReportQZLWarning(1107);
    return 0;
  }
  *ref = AttrRef{2, r};
  // Unlike fills and line types, the negative sign is kept in 2D scripts too.
  return static_cast<int16_t>(-r);
}

int16_t ResolveStyleRef(AttrRef* ref) {
  const HostCallbacks& h = HostSlots();
  char name[256] = "", font[256] = "";
  // With no values the host gives the default font and makes the default style current.
  if (h.DefineStyle != nullptr) h.DefineStyle(0, name, 4, nullptr, font, nullptr, nullptr);
  // A null reference still has an effect, since the default style has been made current by now.
  if (ref == nullptr) return 0;
  int32_t n = 0;
  tb::Handle values = nullptr;
  if (ReadDefinition(kAttrStyle, ref->value, name, &n, &values) != 0) return 0;
  // The pool position must come off before the host call, so that the host gets the same list of
  // values as in DefineAttr.
  TakeDefText(kAttrStyle, &n, values, font);
  int16_t r = 1;
  if (h.DefineStyle != nullptr) {
    char device1[256] = "", device2[256] = "";
    if (h.GetStrfText != nullptr) {
      h.GetStrfText(device1, 10011, 1);
      h.GetStrfText(device2, 10011, 2);
    }
    r = h.DefineStyle(0, name, n, values, font, device1, device2);
  }
  DisposeHdl(values);
  return r;
}

int16_t ResolveTextureDef(int16_t number, char* name, int32_t* count, tb::Handle* values) {
  if (values != nullptr) *values = nullptr;
  if (count != nullptr) *count = 0;
  if (name != nullptr) name[0] = 0;
  // Only negative numbers name definitions, -4 being definition 4. -32768 is what Short gives for
  // everything too low, so it is not taken as a number.
  if (number >= 0 || number == -32768 || name == nullptr || count == nullptr || values == nullptr) return -1;
  int32_t n = 0;
  tb::Handle h = nullptr;
  // The definition's own name is not asked for, because name receives the pool text instead. On
  // success the caller must dispose of *values.
  if (ReadDefinition(kAttrTexture, -number, nullptr, &n, &h) != 0) return -1;
  TakeDefText(kAttrTexture, &n, h, name);
  *count = n;
  *values = h;
  return 0;
}

int16_t ResolveMatNum(int16_t n) {
  // The current material's reference lives in the run block, so the host's number is remembered
  // there between calls.
  if (n == 0) return ResolveMatRef(&GetRunBlock()->curMaterial);
  // The temporary reference is not kept: the definition goes to the host again at each use.
  AttrRef ref = n > 0 ? AttrRef{1, n} : AttrRef{0, Short(-static_cast<double>(n))};
  return ResolveMatRef(&ref);
}
