#pragma once
// Placing a window: centring over an area, the placement rules of a designed layout, and
// keeping a window on the work area of the screen it belongs to.

#include "ui/layout/WindowLayout.h"

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value);

// Left/top of a window of that size centred in the area; the halves of odd differences are
// dropped towards zero.
TLayoutRect CenterIn(const TLayoutRect& area, int width, int height);

// The bounds placed by a rule (WP_ScreenCenter .. WP_OwnerFormCenter); any other rule, and
// a main or owner window that is not there, leaves them as they are.
TLayoutRect PlaceByRule(int rule, const TLayoutRect& bounds, const TScreenInfo& screens);

// The work area of the screen that holds the window's centre; the primary one when no
// screen does (a layout written on a screen that is gone).
const TLayoutRect& WorkAreaFor(const TLayoutRect& bounds, const TScreenInfo& screens);

// Moves the window into the work area, each direction on its own: a window past the far
// edge comes back to it, one before the near edge to that edge; a window larger than the
// area starts at its near edge and, when sizeable, shrinks to it.
TLayoutRect KeepOnWorkArea(TLayoutRect bounds, bool sizeable, const TLayoutRect& workArea);
