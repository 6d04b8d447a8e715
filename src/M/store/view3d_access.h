// The fields of the current 3D environment entry (env_record.h) one by one: the drawing method, the
// view flag word, image size, colours, shadows and options; the view transform between the view
// state and the entry's stack; the view exchange record of the renderer and add-ons; and the light
// settings of the document with the light fields they give the view state.
#pragma once

#include <cstdint>

#include "M/store/env_record.h"

// The view exchange record (240 bytes) is the camera view record of the projection code.
using View3DRec = CameraViewRec;

// ---- Drawing method and passes ----

void SetView3DMethod(int16_t code);
int16_t GetView3DMethod();
bool IsShadedMethod();  // method 12
bool IsImageMethod();   // 12, 13, 15..19
// The band count of the hidden-line passes, 1..1000 (a stored value outside reads as 5).
int16_t GetHiddenLineParam();
// Does nothing when unchanged; for methods 11, 12, 13 the model is no longer processed.
void SetHiddenLineParam(int16_t v);
bool NeedsHiddenPass();
void CheckMethodPasses(int16_t code);

// ---- View flag word ----

// The word masked with 0xffe0 / the word = v | (old & 0x1f), bits 0x300 going to entry 0's word too.
uint16_t GetView3DFlags();
void SetView3DFlags(uint16_t v);
void SetViewOpt04(int16_t n);
int16_t GetViewOpt04();  // 2 when set, else 0
void SetViewOpt08(bool on);
bool GetViewOpt08();
void SetViewOpt10(bool on);
bool GetViewOpt10();
void SetViewOpt02(bool on);
bool GetViewOpt02();
bool ViewOpt100();
bool ViewOpt200();
void SetViewAuxFlag(bool on);
bool GetViewAuxFlag();

// ---- Image, colours, shadows ----

void SetView3DImageSize(int16_t w, int16_t h);
void SetView3DImageRect(int16_t top, int16_t left, int16_t bottom, int16_t right);
void GetView3DImageSize(int16_t* w, int16_t* h);
void GetView3DImageRect(int16_t* top, int16_t* left, int16_t* bottom, int16_t* right);
void SetRenderImageSize(int16_t w, int16_t h);
void GetRenderImageSize(int16_t* w, int16_t* h);
// The background colour; the setter also gives palette entry 2 the colour.
void SetView3DBackColor(const uint16_t rgb[3]);
void GetView3DBackColor(uint16_t rgb[3]);
void SetView3DColor3(const uint16_t rgb[3]);
void GetView3DColor3(uint16_t rgb[3]);
bool ShadowsOn();
void SetShadows(bool on);
bool ShadowsShown();
bool ShadowPassesDone();

// ---- Tail of the record ----

int16_t GetEnvOption();
void SetEnvOption(int16_t v);
uint16_t GetEnvDispFlags();
void SetEnvDispFlags(uint16_t v);
void GetEnvCounts(int16_t* a, int16_t* b);
void SetEnvCounts(int16_t a, int16_t b);
// Clamps the display counts of the record (first at least 1, second 0..30000).
void ClampEnvCounts();
// The 32-byte option block of the shadows. The setter marks the sun-shadow pass due when the kind or
// (for kind 1) the height changed; true when that happened or the mode changed.
void GetEnvBlock32(uint8_t dst[32]);
bool SetEnvBlock32(const uint8_t src[32]);

// ---- View transform ----

void PutViewXform();    // the view state's transform into the top of the stack
void GetViewXform();    // the top of the stack into the view state
void SaveTopXform();
void RestoreTopXform();
void ResetViewXform();  // the view state's transform to the identity
// Resets the stack to depth 0 keeping its top, sets the perspective option for the kind, then
// GetViewXform.
void PrepareViewForProj(int16_t kind, bool flag);

// ---- View exchange record ----

// The view state's projection into the record's first 152 bytes.
void ProjToViewRec(const View3DState* state, View3DRec* rec);
// Fills the record from the current entry (the model extent, scale and image size by fitting the
// record to the model); 0, or -1111 for nil.
int16_t GetView3DRec(View3DRec* rec);
// Takes projection, method, flags, light and image size from the record; 0, or -1111 for nil (nothing
// changes) or a record whose projection is not usable.
int16_t SetView3DRec(const View3DRec* rec);

// ---- Light settings of the document ----

Light3DSettings* CurLight3D();
void ResetLight3DSettings();
// Takes settings read from a file: percentages clamped to 0..100, the quality class to 0..3, the
// angles finite (else the defaults').
void SetLight3DSettings(const Light3DSettings& in);
// The light fields of the current view state from the light settings; with reset, the bodies that
// depend on the light are dropped before and the light edges marked anew after.
void ApplyPrefColors3D(bool reset);
// The light fields of a view state from the light settings (direction, colours, quality class).
void ApplyLightFields(View3DState* v);
// The render settings' quality value of quality class c (0.3, 1.0, 9.0 for 1, 2, 3; else 0).
float QualityValue(int16_t c);
