/*
 * Thins one row's samples for drawing: when there are more than maxPoints samples, it cuts them
 * into maxPoints / 2 equal runs and keeps each run's lowest and highest sample, in time order.
 * Otherwise it returns every sample as is.
 */
#include "ui/trends/TrendPoints.h"

#include <algorithm>

std::vector<TTrendSample> TrendPoints(const TTrendRing& samples, std::size_t maxPoints) {
    std::vector<TTrendSample> points;
    const std::size_t size = samples.Size();
    if (size <= maxPoints || maxPoints < 2) {
        points.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            points.push_back(samples.At(i));
        }
        return points;
    }
    // With 5000 samples and maxPoints 2000 there are 1000 buckets of 5 samples each, giving at
    // most 2000 points. A flat bucket keeps only one point.
    const std::size_t buckets = maxPoints / 2;
    points.reserve(buckets * 2);
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        const std::size_t first = bucket * size / buckets;
        const std::size_t last = (bucket + 1) * size / buckets; // past the end
        std::size_t low = first, high = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const float value = samples.At(i).Value;
            if (value < samples.At(low).Value) {
                low = i;
            }
            if (value > samples.At(high).Value) {
                high = i;
            }
        }
        points.push_back(samples.At(std::min(low, high)));
        if (low != high) {
            points.push_back(samples.At(std::max(low, high)));
        }
    }
    return points;
}
