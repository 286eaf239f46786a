// File sizes for the copy benchmarks: from 1 KiB to 20 MiB, most of them
// small, adding up to 1 GiB; the same for the same count on every run.
#pragma once

#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace bench {

inline QList<qint64> spreadFileSizes(int count)
{
    constexpr qint64 Total = qint64(1) << 30;
    constexpr qint64 MinSize = 1024;
    constexpr qint64 MaxSize = qint64(20) << 20;
    QRandomGenerator random(42);
    QList<double> shape;
    for (int i = 0; i < count; ++i)
        shape << random.generateDouble();
    auto sizesFor = [&](double k) {
        QList<qint64> sizes;
        for (double u : shape)
            sizes << qint64(double(MinSize) * std::pow(double(MaxSize) / double(MinSize), std::pow(u, k)));
        return sizes;
    };
    auto sum = [](const QList<qint64>& sizes) {
        qint64 total = 0;
        for (qint64 s : sizes)
            total += s;
        return total;
    };
    // The exponent that makes the sizes add up to the total, by bisection.
    double low = 0.1;
    double high = 20.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (sum(sizesFor(mid)) > Total ? low : high) = mid;
    }
    QList<qint64> sizes = sizesFor(high);
    // The rest goes to the smallest files, within the limits.
    qint64 rest = Total - sum(sizes);
    for (qint64& s : sizes) {
        const qint64 add = std::clamp(rest, -(s - MinSize), MaxSize - s);
        s += add;
        rest -= add;
    }
    return sizes;
}

}  // namespace bench
