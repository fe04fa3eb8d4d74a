// Compiled by the layer tests with the include root of one layer: it builds only where the
// windows' toolkit-free logic is at that layer (nothing below the windows sees it).
#include "ui/main/SortState.h"
