// Compiled by the layer tests with the include root of one layer: it builds only where the
// descriptions are below or at that layer.
#include "descriptions/DescriptionKeys.h"
