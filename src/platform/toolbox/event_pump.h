// What the input pump is run for, for the layer's own wait for input (the emulation's pump rests only
// while the program waits for the next event).
#pragma once

namespace tb {

// Whether the pump running now was called by GetNextEvent or WaitNextEvent (the program waits for
// the next event) rather than by a look at the input from inside an operation (EventAvail, Button,
// the mouse or keys read).
bool PumpTakesNextEvent();

}  // namespace tb
