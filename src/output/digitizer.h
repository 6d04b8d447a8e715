// The serial digitizer: points entered from a drawing laid on a tablet. A driver file of the
// digitizer driver folder names the driver linked into the program that decodes the device's
// packets; the port layer's channel 1 reads them. Raw points become calibrated millimetres by an
// origin, a direction and a scale the user sets by clicking on the tablet. The event loop polls the
// digitizer while it is on; a button press posts application event 3 whose message is the button
// code, and the input code then reads the calibrated point.
//
// The tablet interface of other platforms does not exist here: the tablet is never present, its
// radio stays dimmed and mode 9 is never chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "output/drivers/digitizer_records.h"
#include "output/plot_models.h"

struct DigitizerVars {
  int16_t digMode = 1;  // the port (1 to 8), 9 the tablet
  int32_t digOriginX = 0, digOriginY = 0, digOriginZ = 0;
  double digScale = 1.0;  // millimetres a raw unit times the driver's divisor
  double digAngle = 0.0;  // radians
  int16_t calibState = 0;  // 0 none, 1 origin, 2 direction, 3 scale
  int16_t digLastButton = 0;
  bool digAvailable = false;
  bool tabletPresent = false;
  double digX = 0.0, digY = 0.0, digZ = 0.0;  // the last calibrated point (millimetres)
};
DigitizerVars& Digitizer();

// The calibration record 'ddrv' 1002 of the current-digitizer file (32 bytes).
struct DigitizerCalibRec {
  int32_t digMode;
  int32_t originX, originY, originZ;
  double scale;
  double angle;
};
static_assert(sizeof(DigitizerCalibRec) == 32);

// Start and quit: the driver list, the current driver and the calibration (the current-digitizer
// file's, else the defaults). 0 always: no digitizer is no failure.
int16_t InitDigitizer();
void ExitDigitizer();
// Switches the serial digitizer on or off: -1 when there is none, -2 when its driver does not load,
// -3 when its port does not open; 0 when it was switched.
int16_t ToggleDigitizer();
bool DigitizerIsOn();
// The event loop's idle step (nothing while the digitizer is off).
void DigitizerPoll();
// The last calibrated point (millimetres) and the last button.
int16_t GetDigitizerPoint(double* x, double* y, double* z);
// File > Digitizer Setup (dialog 5205), dialog 5206 when there is no digitizer.
void DigitizerSetupDialog();
void NoDriverAlert(bool digitizer);
int16_t LoadDgtDriver();
void UnloadDgtDriver();

// The digitizer drivers found at start, their port settings, and the driver in use (-1 none).
const std::vector<PlotterModel>& DigitizerModels();
int16_t CurDigitizerIndex();
const DgdtRec* CurDgdt();

// The steps of the poll after a packet was read, apart for testing: the point calibrated into
// digX, digY, digZ unless the button is held; the button code an event is to be posted for (0 none).
int16_t DigitizerStep(const DigitizerState& input, int16_t divisor);
// The calibrations from raw points. The direction is the angle of the point from the origin (0 when
// it lies on the origin); the scale makes distance metres of the two points' distance (each divided
// by the divisor, 0 counting as 1): false (the scale kept) when the points coincide or the distance
// is no positive finite number.
void CalibrateOrigin(int32_t x, int32_t y, int32_t z);
void CalibrateDirection(int32_t x, int32_t y);
bool CalibrateScale(double metres, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t divisor);
// A calibration record as read (untrusted): a non-finite or zero scale or a non-finite angle gives
// the defaults; a mode outside 1..9 gives 1.
void TakeCalibRec(const DigitizerCalibRec& rec);
