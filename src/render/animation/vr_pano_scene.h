// The panorama scene of a network camera set (kind 10): every camera is a node where the viewer
// turns round, and the set's links (pairs of cameras joined at a point of the plan) are the hot spots
// through which the viewer walks from node to node. The run renders a full-turn panorama at each
// camera (render_pano.h) and hands it with the node's hot links to the panorama output
// (pano_output.h).
//
// Dialog 1245 chooses the movie add-on (item 5), the output mode (6: 1 a scene of node files and a
// scene file, which a movie add-on builds; 2 node movies in a folder; 3 one JPEG picture per node),
// the panorama height (7), the viewer's window size (8, 9), the panorama's vertical view angle (10),
// the view angle shown first (11), keeping the window's proportions (12) and the add-on's option
// (13); item 23 shows the turn's length in pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "render/pano_output.h"

// The settings kept between runs.
struct PanoSceneSettings {
  int16_t panoAddOnKind = -1;
  int16_t panoMode = 1;
  int16_t panoHeight = 0;  // 0: at the first run twice panoViewHeight
  int16_t panoViewWidth = 0, panoViewHeight = 0;  // 0: at the first run the render picture's size
  double panoAngle = 90;
  double panoViewAngle = 65;
  uint8_t panoFlag = 0;
};
PanoSceneSettings& PanoSettings();

// One link of the set with its cameras as 0-based positions in the set's chain.
struct PanoCamLink {
  int32_t a = 0, b = 0;
  Coord point{};
};

// The cameras of the set in chain order (at most as many as the Camera table holds); with
// checkLinks and two cameras or more its links whose cameras are both found. 0; 1 when links were
// asked for and the set has none; a positive camera position (1-based) of the first camera that no
// chain of links joins to the first camera.
int16_t CollectCamLinks(const CamSet& set, std::vector<Camera>* cameras, std::vector<PanoCamLink>* links,
                        bool checkLinks);

// Two hot-link entries per link, one from each end, ordered by the leaving node, then direction.
std::vector<HotLinkEntry> MakeHotLinks(const std::vector<Camera>& cameras, const std::vector<PanoCamLink>& links);
bool CompareHotLinks(const HotLinkEntry& a, const HotLinkEntry& b);
// The node's entries (leaving node node) with their directions made relative to the node's view
// direction (degrees, atan2 of its target minus its viewpoint), brought into -180..180 and ordered.
std::vector<HotLinkEntry> NodeHotLinks(const std::vector<HotLinkEntry>& table, int32_t node, double viewDirection);

// The size fields of dialog 1245: panorama height H, view width W and height V, the panorama's
// angle A and the first view angle B (degrees), keep-proportions, and what the rule derives: the
// turn's length P and the items' limits.
struct PanoDlgSizes {
  int32_t height = 0, viewWidth = 0, viewHeight = 0;
  double angle = 90, viewAngle = 65;
  bool keep = true;
  // The view's height bounds the panorama's; false while a movie add-on sets the view's size itself
  // (its items dimmed): the panorama's height is then only kept at 80 or more.
  bool viewBinds = true;
  int32_t length = 0;
  double viewAngleMax = 170, angleMin = 1, viewHeightMax = 4048, heightMin = 80, viewWidthMax = 4048;
};
// The rule that keeps the fields consistent after item `item` changed (aspect: the kept
// proportion of the view, below 0 while unset): the panorama at least as high as the view, its
// height a size the panorama can have, the view within the panorama, the view's proportion kept.
// heightMin is the least panorama height item 7 takes: the view's height, or 80 when the view does
// not bind it.
void FitPanoDlgSizes(PanoDlgSizes* s, int16_t item, double* aspect);
// The dialog's item procedure for items 7 to 11.
void PanoDlgSizeChanged(int16_t item, double oldValue, double newValue);

// 1 go (name as a C string, 64 bytes; *addOnKind the chosen movie add-on's kind, -1 for none), -1
// cancel. Mode 1 needs a movie add-on to build the scene file: offered while one that makes
// panoramas is installed, and OK beeps in it until one is chosen; mode 2 needs the movie writers.
int16_t PanoDlg(int16_t* addOnKind, int16_t* mode, int16_t* height, int16_t* viewWidth, int16_t* viewHeight,
                double* angle, double* viewAngle, uint8_t* flag, char* name);

// The run (3D menu, Make Movie, for a camera set of kind 10).
void MakeVRPanoScene();
