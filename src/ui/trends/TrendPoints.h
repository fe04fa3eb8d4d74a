#pragma once
// The points a chart draws of a row's samples: all of them while they are few, else, per
// time-ordered bucket of samples, its lowest and highest (in their order), so that a day of
// samples draws fast and no spike is lost.

#include "ui/trends/TrendRing.h"

#include <cstddef>
#include <vector>

std::vector<TTrendSample> TrendPoints(const TTrendRing& samples, std::size_t maxPoints);
