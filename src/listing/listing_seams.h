// What the listing runs call of parts that are not built yet. Each notes its call
// (base/standin_calls.h): the room listing's entries of the menus and the event loop.
#pragma once

void DoListing2();
void UpdListing2();
