// The quantity listings' entries that the menus and the event loop call. Listings are not built
// yet: each call is recorded (base/standin_calls.h).
#pragma once

void DoListing1();
void DoListing2();
void UpdListing1();
void UpdListing2();
