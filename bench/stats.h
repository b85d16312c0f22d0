#pragma once
// The figures a benchmark that times its own rounds reports of them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace BenchStats {

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline double StandardDeviation(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0, squares = 0.0;
    for (const double v : values) {
        sum += v;
        squares += v * v;
    }
    const double mean = sum / static_cast<double>(values.size());
    return std::sqrt(std::max(0.0, squares / static_cast<double>(values.size()) - mean * mean));
}

} // namespace BenchStats
