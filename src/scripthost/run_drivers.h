// The run drivers: one entry per use of the script engine. A driver builds the host record of its
// kind of run on its own stack (the head and the callback slots that kind serves), prepares the host
// side (random generator, body builder messages, 2D collector), registers the record with the engine,
// runs the script and undoes what it prepared. Callers outside the script layers never touch the host
// record or the engine's run entry themselves.
//
// The drivers report nothing of their own: compile and run errors reach the host through its
// warning and error slots; a run's result is the engine's (0 or -1111).
//
// The drivers reach the layers above them (the program name, the 3D options, the host's services,
// the parts' header expressions) only through RunDriverHooks, filled at start-up.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/host_env.h"

struct RunDriverHooks {
  // The application's file name (empty hook: the name of the file layer's program file).
  const char* (*GetProgramName)();
  // The two low bits of the 3D settings word of the preferences.
  int32_t (*Get3DOptionBits)();
  // Fills the host service slots (warnings, errors, requests, attribute names) of every run.
  void (*FillHostServices)(HostCallbacks* slots, int16_t scriptKind);
  // Item 0..4 of a library part's header: its expression text (into text, textSize bytes, "" for
  // none) or, without one, its stored value. False for a part index outside the library.
  bool (*GetPartHdrExpr)(int16_t item, int32_t partIndex, double* value, char* text, int32_t textSize);
  // Writes the run flag word into bodies first..last of the current model; 0 or an error.
  int16_t (*SetBodyFlags)(int32_t first, int32_t last, uint32_t flags);
  // The slots that other subsystems serve: the properties slots (BeginProps .. PutComponent) of the
  // listings, the channel slots (BeginChannels .. CloseChannel; empty hook: the file channels of
  // scripthost/file_channels.h), the value-list slots (BeginValues .. PutValues).
  void (*FillPropsSlots)(HostCallbacks* slots);
  void (*FillChannelSlots)(HostCallbacks* slots);
  void (*FillValuesSlots)(HostCallbacks* slots);
  // The slot through which the library part editor shows where a debug run stopped.
  void (*FillDebugSlots)(HostCallbacks* slots);
  // The library's global letter values (52 doubles) for runs that start without a caller's values
  // (the surface-and-volume calculation); empty hook: all 0.
  double* (*GetGlobalLetters)();
};

// Installs the hooks (nil: none); an empty hook leaves its part out (no name, no option bits ...).
void SetRunDriverHooks(const RunDriverHooks* hooks);
const RunDriverHooks& GetRunDriverHooks();

// Head fields of a run record: version, program name (at most 255 characters), main id (at most 255
// characters, "" for nil), body limit 0.
void SetupRunEnv(QZLHostEnv* env, int16_t scriptKind, uint8_t defineMode, uint8_t checkMode, int32_t elemUnId,
                 const char* mainId);

// The slot sets of the kinds of run (every slot the kind serves; others stay empty).
void Fill3DRunSlots(HostCallbacks* slots);
void Fill2DRunSlots(HostCallbacks* slots);
void FillPropsRunSlots(HostCallbacks* slots);
void FillUIRunSlots(HostCallbacks* slots);
void FillLoadRunSlots(HostCallbacks* slots);

// The part and values of the run a driver has under way (the innermost one): PROJECT2 and SURFACE3D
// run the same part's 3D script with them. Nil while no driver runs.
struct DriverRun {
  const QZLSource* source;  // nil for a run of a text alone
  tb::OSType fileType;
  double* letterVars;
  tb::Handle paramList;
  int32_t paramLen;
};
const DriverRun* GetDriverRun();

// The editor's check or compile of a script of any kind: kinds 2 to 5 as given, every other kind as
// kind 1 (properties). With run false only compiled.
int16_t RunQZLEditor(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     int16_t kind, bool storeCode, bool run);
// The 3D model of a placed part. flagsOut (may be nil) receives the run flags, which are also written
// (32 bits) into every body the run added.
int16_t RunQZL3D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                 tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                 bool keepDefs, uint32_t* flagsOut, int32_t seed, bool storeCode, const char* mainId);
// The plan symbol of a part from its 2D script (code: precompiled code or nil), into the symbol
// receivers (scripthost/part_receivers.h), under a 2D collector of plan view.
int16_t RunQZLParams(const QZLSource* source, tb::Handle sourceText, tb::Handle code, tb::OSType fileType,
                     double* letterVars, tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                     int16_t material, int32_t seed, bool storeCode, const char* mainId);
// The properties script of a part for listings; the random sequence goes on from the last run.
int16_t RunQZLProps(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                    tb::Handle paramList, int32_t paramLen, int32_t elemUnId, bool storeCode, bool allowOutput,
                    const char* mainId);
// The parameter value lists of a part.
int16_t RunQZLUI(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                 tb::Handle paramList, int32_t paramLen, bool storeCode, int32_t elemUnId, bool allowOutput,
                 const char* mainId);
// The master part of a library while it loads (the caller pushes and pops the 2D collector).
int16_t RunQZLLoad(const QZLSource* source, double* letterVars, int16_t pen, int16_t material, bool storeCode);
// Settings previews and the nested 3D run of a projection. useMasksOut (two words, may be nil)
// receives the run's letter-use words. With ownChannels false the channels of an enclosing run stay
// as they are.
int16_t RunQZLPreview(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                      tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                      int16_t material, uint32_t* useMasksOut, bool storeCode, bool ownChannels, int32_t elemUnId,
                      const char* mainId);
// The traits of a part's 3D script without running it: the script is compiled (not kept, not
// stored) and its three flag words handed out: the feature word (bit 0x20000000: it has no statement
// that draws or outputs; 0x1000: LIGHT; 0x40000000 always set) and the two masks of the letter
// variables it reads. 0, or -1111 when it does not compile (the words are then 0).
int16_t InspectQZL3D(const QZLSource* source, tb::Handle paramList, int32_t paramLen, uint32_t* traits,
                     uint32_t* mask1, uint32_t* mask2);
// The macro names of a part's 3D script and of the macros they call in turn (script/debugger.h
// CollectMacrosDeep) under a minimal 3D record; namesOut receives a new handle or nil.
int16_t RunQZLMacro3D(const QZLSource* source, tb::Handle paramList, int32_t paramLen, bool store,
                      tb::Handle* namesOut);
// The debug runs of the library part editor's 3D and 2D windows: prepared as RunQZL3D and RunQZLParams
// do and begun (script/debugger.h DebugRunBegin) without running; the editor steps them with the
// debugger's step entries and ends them with RunQZLEditEnd of the same kind, which also undoes the
// preparation (2: the 2D collector, 3: the body builder's messages). 0 or -1111.
int16_t RunQZLEdit3D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     bool keepDefs, int32_t seed, bool storeCode, const char* mainId);
int16_t RunQZLEdit2D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     bool keepDefs, int32_t seed, bool storeCode, const char* mainId);
int16_t RunQZLEditEnd(int16_t kind);
// Ends the debug run whatever began it: RunQZLEditEnd of the kind RunQZLEdit3D or RunQZLEdit2D
// began (also when its script has come to its end), else the debugger's own end of a run begun
// by DebugRunBegin. 0, or the debugger's result.
int16_t EndQZLEditRun();

// The surface and volume of a part's 3D model: its 3D script built into the scratch model
// (scripthost/projection_2d.h) with these parameters and the library's global letter values, then
// the areas of the bodies' polygons and the volumes of the closed bodies summed. A user break stops
// the sum where it is (result 0). 0, or -1111 with both outputs 0.
int16_t CalcSurfVol3D(const QZLSource* part, tb::Handle paramList, int32_t paramLen, double* surfaceOut,
                      double* volumeOut);
// The GetSurfVol3D slot of properties runs: CalcSurfVol3D of the running part with its parameters.
int16_t HostGetSurfVol3D(double, double, double, double* surface, double* volume);

// The surface-and-volume run.
int16_t RunQZLSurfVol(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                      tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                      int16_t material, bool storeCode);

// Evaluates the expression items of a part's header: item 0..4 alone, any other item all five. The
// value of the last item handled goes to valueOut, the or-ed letter-use words of the evaluations to
// masksOut (two words). -1111 when valueOut is missing for items 1..4 or masksOut for items outside
// 0..4; else the last evaluation's result (0 when no item had a text).
int16_t EvalPartExprs(int32_t partIndex, tb::Handle paramList, int32_t paramLen, const double* letterVars, int16_t item,
                      double* valueOut, uint32_t* masksOut);
// The parameter script of a part: its header's expressions. With selector -1 all five are evaluated
// with the parameters and the letter values, and the masks of the letters they read are or-ed into
// masksOut (two words, kept as they were besides); with selector 0 expression 0 is evaluated into
// valueOut. -1111 for another selector, a missing out place, or an expression that fails.
int16_t RunQZLParamMasks(int32_t partIndex, tb::Handle paramList, int32_t paramLen, const double* letterVars,
                         int16_t selector, double* valueOut, uint32_t* masksOut);
