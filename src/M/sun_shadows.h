// Sun-shadow bodies: when the environment asks for shadows of the sun, the 3D window update runs this
// pass before it draws. Every casting polygon of the model is cast along the sun's rays either onto
// every receiving polygon of the model or onto one horizontal plane; the pieces that fall on one plane
// are merged and added to the model as shadow bodies (type 30600, one per receiving body or one for the
// plane). A receiving polygon wholly in shadow is marked instead (status 0x2000 on it and its edges).
//
// Casters and receivers are the bodies that take part in sun shadows (status 0x0010), are neither
// deleted nor out of the views (0x8000, 0x0800) and are not of type 30100, 30500 or 30800. A closed
// body (status 0x0001) casts from its faces turned away from the sun and receives on those turned
// towards it; other bodies cast and receive on both sides. A body whose extension has its no-shadow
// flag casts nothing.
//
// The polygon engine's tolerances are set for a pass and put back at its end.
#pragma once

#include <cstdint>

// The body's box within 1e-5: true when no ray through the caster box can reach the receiver box.
bool BoxesApartAlongRays(const double ray[3], const double caster[6], const double receiver[6]);
// Lines through a and b along e, points p and q: true when both points lie on one side of both lines
// (within 1e-5); false for a direction shorter than 1e-5.
bool BandSeparates(const double a[2], const double b[2], const double e[2], const double p[2], const double q[2]);
// -1 the polygon faces away from the sun (normal . ray above 1e-5), 1 towards it, 0 edge-on.
int16_t FacingLight(const double ray[3], int32_t vectFirst, int32_t ivect);
// Whether polygon pgon (absolute) of a body takes no part as caster (or receiver); a receiver that
// should be wholly shadowed (a no-shadow body's faces turned to the sun) is marked on the way.
bool ShadowPgonFilter(bool caster, bool closed, int16_t side, bool noShadow, int32_t pgon, int32_t pedgFirst,
                      int32_t edgeFirst, int16_t material);
// Status 0x2000 on the polygon (absolute) and on every edge its run names.
void MarkPgonShadowed(int32_t pgon, int32_t pedgFirst, int32_t edgeFirst);

// Shadows of every caster on every receiver; the shadow bodies made are first..last (0, -1 none).
// 0, -108 (a temporary array full), -1111, -2222 (user break).
int16_t ShadowsOnModel(int16_t text, const double ray[3], int32_t* first, int32_t* last);
// Shadows on the plane z = height (at most one shadow body). With no first (an add-on's call) only the
// casting is done into the add-on's temporary arrays 3 and 4 (checked: -1111 when they are not set up
// as the shadow code reads them); nothing is merged and no body is made.
int16_t ShadowsOnPlane(int16_t text, const double ray[3], double height, int32_t* first, int32_t* last);

// The sun's casters without a picture from the sun: every body but the shadow bodies casts and
// receives (status 0x0010) unless its shading bits say it casts none (0x0040 without 0x0020).
void MarkSunCasters();

// The renderer's pass that sets the sun's caster flags for rays along ray before the shadows are cast
// (the renderer fills it at start-up; until then the marks of MarkSunCasters stand).
using SunLightRenderProc = int16_t (*)(const double ray[3]);
void SetSunLightRender(SunLightRenderProc proc);
// Runs that pass with the view state's sun against the rays, the sun put back; 0 without one.
int16_t RunLightRender(const double ray[3]);

// The pass of the 3D window update: -1111 for a model that must be processed again; 0 without
// polygons, without sun shadows asked for (shadow kind 0x2 of the rendering settings) or with the pass
// done (status slot 14 at 8). Otherwise the shadow bodies of the last pass go, the new ones are made
// (onto the model or the plane, by the shadow option block's kind), and the model is processed again
// for the view. The casters are marked first (MarkSunCasters, then RunLightRender). Slot 14 ends at 8 and its request at
// 0, or 0 and 2 after a failure.
int16_t SunShadowPass();
