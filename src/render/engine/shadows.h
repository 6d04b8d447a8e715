// The renderer's shadows: which lights need shadow volumes, which bodies cast them, and the volumes
// of every casting body built into the model (MakeShadowBody) before the scanline pass counts them.
// The sun's volumes are marked done in status slot 12 of the model, the lamps' in slot 15 (8 done);
// a done set stays in the model across runs until the model changes.
//
// Body status bits: 0x0010 the body casts (set here), 0x0020 it always casts, 0x0040 it never does;
// bit 0x1 of the body's extension flags tells that it receives shadows.
#pragma once

#include <cstdint>

constexpr int16_t kSunShadowSlot = 12;
constexpr int16_t kLampShadowSlot = 15;
constexpr uint16_t kCasterBit = 0x0010;
constexpr uint16_t kAlwaysCasterBit = 0x0020;
constexpr uint16_t kNeverCasterBit = 0x0040;
constexpr int16_t kReceiverFlag = 0x0001;

// A rendering add-on's visibility step from a light (0 the sun), over the light view's image of
// width x height pixels (the current view rectangle, the model projected for the light); 0, or a
// negative result that ends the pass (-2222 a user break).
using ShadowAddOnHook = int16_t (*)(int32_t light, int32_t width, int32_t height);

// The engine switches a light-view pass renders with: the general view (no straight-view shortcut),
// transparency from the render settings (or as a sun-shadow pass sets it), the sun on, every option
// of the shading off (the pass only finds which bodies the light reaches).
struct ShadowPassSwitches {
  bool straightView = false;
  bool transpOn = false;
  bool sunOn = true;
  bool sunShadows = true;
  bool lampsOn = false, smoothOn = false, emissionOn = false, specularOn = false, spotFalloffOn = false;
  bool textureOn = false;
};
const ShadowPassSwitches& CurShadowPassSwitches();
// The switches of a pass that finds the sun's casters and receivers (before the 3D window's sun
// shadows, or for a rendering add-on): transparency as given, the rest as above. They hold for the
// shadow passes until ClearSunShadowSwitches, instead of the render settings' transparency.
void SetSunShadowSwitches(bool transparency);
void ClearSunShadowSwitches();

// The shadow volumes of the lights 0 (the sun) to lights. With selectModel the model's build mode and
// selection slots are kept and put back, and after a successful work the model is projected for the
// view again with the view fitted to its image (a failure fails the call). With addOnHook the light
// views' visibility step is the add-on's (see ShadowLights). 0 or -1111.
int16_t CalcShadows(int16_t lights, bool selectModel, ShadowAddOnHook addOnHook);
// The progress steps the shadow pass of lights from..to will take.
int16_t CountShadowPasses(bool flagsOnly, int32_t from, int32_t to);
// False when sun shadows are asked and slot 12 is not done, or lamp shadows and slot 15 is not.
bool ShadowsDone(bool sun, bool lamps);
// The caster flags and, unless flagsOnly, the shadow volumes of lights first..last. With flagsOnly
// the sun is processed even when its volumes are done, and no volume is built. With addOnHook a
// light's view (when the box tests are off) is handed to the add-on instead of the light-view render:
// the host learns nothing of what it saw, so every body counts as a caster of that light (more
// volumes than needed, never a shadow missing). 0 or -1111 (-2222 passes as -1111 like a break).
int16_t ShadowLights(int32_t first, int32_t last, bool flagsOnly, ShadowAddOnHook addOnHook);

// The covering layers of one sample of a light-view pass, nearest first, as the scanline pass hands
// them to MarkLitBodies.
struct LightViewLayer {
  int32_t body;
  bool transparent;
};
void SetLightViewLayers(const LightViewLayer* layers, int32_t count);
// Marks the sample's bodies lit (the first opaque layer and every transparent one before it; with
// sunPass also the transparent ones) and hidden (those behind the first opaque layer).
void MarkLitBodies(bool sunPass);
// The lit and hidden bit maps of a light-view pass (one bit per body): made for bodies 1..n, or freed
// with n 0. false when they cannot be had.
bool NewLightMaps(int32_t n);
bool BodyLit(int32_t body);
bool BodyHidden(int32_t body);

// Sets the caster flag of every body (not the shadow bodies): from the maps (lit, and receiving when
// hidden and not lit), or every body lit and none receiving without them.
void SetCasterFlags(bool useMaps);
// The body casts unless it is not marked "always" and is marked "never", is not lit, or (with
// transparency on) its material lets more than half the light through; receives sets its extension's
// receiver flag.
void SetBodyCasterFlag(int32_t body, bool lit, bool receives);
// Every body (not a shadow body or a 3D window shadow body) whose box meets the lamp's box of
// influence casts, the others not.
void CasterFlagsByBox(int32_t light);
// The shadow volumes of every casting body for one light (0 the sun) at position along direction, of
// the kind type. A negative status is handed back as it is. 0 or -1111.
int16_t BuildShadowBodies(int32_t light, const double position[3], const double direction[3], int16_t type,
                          int16_t status);

// The sun's caster and receiver flags for rays along direction (no volume is built), as a pass
// before the 3D window's sun shadows or a rendering add-on needs them: the screen mapping and the
// view state's sun kept, the sun set against the rays, the shadow pass's switches for a sun pass
// (transparency from bit 0x800 of the environment's display flags), ShadowLights (0, 0, flags only),
// then everything put back; a body found hidden from the sun keeps its part (bit 0x0010) with its
// receiver mark, which the 3D window's pass takes as a body in shadow that casts nothing.
// ShadowLights' result; -1111 for a direction without length or not finite.
int16_t CalcSunShadowsFor(const double direction[3]);
