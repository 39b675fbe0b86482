/*
 * Resizes 24-bit pixel buffers by box averaging in 4096ths. MakeResampleWeights walks one axis and
 * gives each step its share of the current cell and, when the step straddles a boundary, its share
 * of the next. ShrinkBitmapBits adds each source pixel into one or two columns of the current and
 * next row sums. EnlargeBitmapBits blends up to four neighbouring source pixels into each
 * destination pixel. ResizeBitmapBits checks sizes and memory, picks the direction and replaces
 * the destination only on success.
 */
#include "system/bitmap_resample.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Each channel's sum holds weight × weight × value; two full weights make 2^24.
uint8_t TopByte(uint32_t sum) { return static_cast<uint8_t>(sum >> 24); }

uint32_t BitmapRowSize24(uint16_t width) { return BitmapRowBytes(24, width); }

// Weights passed here are never negative and at most 4096, so 4096 × 4096 × 255 still fits in 32
// bits.
uint32_t Mul(int32_t a, int32_t b, uint8_t value)
{
    return static_cast<uint32_t>(a) * static_cast<uint32_t>(b) * value;
}

} // namespace

BITMAPINFOHEADER MakeBitmapInfo24(uint16_t width, uint16_t height)
{
    return MakeBitmapInfo(width, height, 1, 24).bmiHeader;
}

ResampleWeights MakeResampleWeights(int32_t n, int32_t m, bool shrinking)
{
    ResampleWeights table;
    if (n <= 0 || m <= 0) return table;
    // When shrinking, a whole source step is m/n of a destination cell, so 3 into 2 gives 2730.
    // When enlarging, a whole step takes all of one source pixel (4096), and a straddle divides by
    // m.
    const int32_t full = shrinking ? static_cast<int32_t>(static_cast<int64_t>(m) * 4096 / n) : 4096;
    const int32_t divisor = shrinking ? n : m;
    table.reserve(static_cast<size_t>(n));
    int32_t position = 0;
    // For n 3 and m 2, shrinking gives (2730, 0), then a straddle (1365, 1365), then (2730, -1),
    // which ends the cell exactly. Enlarging gives (4096, 0), (2048, 2048), (4096, -1).
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = position + m;
        if (e > n) {
            table.emplace_back((n - position) * 4096 / divisor, (e - n) * 4096 / divisor);
            position = e - n;
        } else if (e == n) {
            table.emplace_back(full, -1);
            position = 0;
        } else {
            table.emplace_back(full, 0);
            position = e;
        }
    }
    return table;
}

bool ShrinkBitmapBits(const uint8_t* source, uint16_t sourceWidth, uint16_t sourceHeight, uint8_t* destination,
                      uint16_t destinationWidth, uint16_t destinationHeight)
{
    if (!source || !destination || sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0 ||
        destinationHeight == 0 || destinationWidth > sourceWidth || destinationHeight > sourceHeight)
        return false;
    const ResampleWeights h = MakeResampleWeights(sourceWidth, destinationWidth, true);
    const ResampleWeights v = MakeResampleWeights(sourceHeight, destinationHeight, true);
    const size_t sums = static_cast<size_t>(destinationWidth) * 3;
    std::vector<uint32_t> current(sums, 0), next(sums, 0);
    const uint32_t sourceRow = BitmapRowSize24(sourceWidth);
    const uint32_t destinationRow = BitmapRowSize24(destinationWidth);
    uint16_t written = 0;
    for (uint16_t r = 0; r < sourceHeight && written < destinationHeight; ++r) {
        const auto [vf, vs] = v[r];
        const uint8_t* pixel = source + static_cast<size_t>(r) * sourceRow;
        size_t c = 0;
        for (uint16_t s = 0; s < sourceWidth; ++s, pixel += 3) {
            const auto [hf, hs] = h[s];
            // The straddle's share goes to the next column only if one exists, so the last column
            // never writes past the sums.
            const bool right = hs > 0 && c + 1 < destinationWidth;
            for (size_t k = 0; k < 3; ++k) {
                current[c * 3 + k] += Mul(hf, vf, pixel[k]);
                if (right) current[(c + 1) * 3 + k] += Mul(hs, vf, pixel[k]);
                if (vs > 0) {
                    next[c * 3 + k] += Mul(hf, vs, pixel[k]);
                    if (right) next[(c + 1) * 3 + k] += Mul(hs, vs, pixel[k]);
                }
            }
            // Both a straddle and an exact end move on to the next column; a second weight of 0
            // stays in the same column.
            if (hs != 0 && c + 1 < destinationWidth) ++c;
        }
        // A non-zero second weight completes a destination row, whose sums of full weight 2^24
        // become bytes. The next row's partial sums then become current, and the cleared buffer
        // collects the row after.
        if (vs != 0) {
            uint8_t* out = destination + static_cast<size_t>(written) * destinationRow;
            for (size_t i = 0; i < sums; ++i) out[i] = TopByte(current[i]);
            ++written;
            std::fill(current.begin(), current.end(), 0u);
            current.swap(next);
        }
    }
    return true;
}

bool EnlargeBitmapBits(const uint8_t* source, uint16_t sourceWidth, uint16_t sourceHeight, uint8_t* destination,
                       uint16_t destinationWidth, uint16_t destinationHeight)
{
    if (!source || !destination || sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0 ||
        destinationHeight == 0 || destinationWidth < sourceWidth || destinationHeight < sourceHeight)
        return false;
    const ResampleWeights h = MakeResampleWeights(destinationWidth, sourceWidth, false);
    const ResampleWeights v = MakeResampleWeights(destinationHeight, sourceHeight, false);
    const uint32_t sourceRow = BitmapRowSize24(sourceWidth);
    const uint32_t destinationRow = BitmapRowSize24(destinationWidth);
    uint16_t y = 0;
    for (uint16_t row = 0; row < destinationHeight && y < sourceHeight; ++row) {
        const auto [vf, vs] = v[row];
        const uint8_t* a = source + static_cast<size_t>(y) * sourceRow;
        // The source row advances with any non-zero second weight, so the next destination row
        // starts from the next source row; (2048, 2048) blends rows y and y+1.
        if (vs != 0) ++y;
        // The second row only counts when this row straddles two source rows.
        const uint8_t* b = (vs > 0 && y < sourceHeight) ? source + static_cast<size_t>(y) * sourceRow : nullptr;
        uint8_t* out = destination + static_cast<size_t>(row) * destinationRow;
        uint16_t x = 0;
        for (uint16_t column = 0; column < destinationWidth && x < sourceWidth; ++column, out += 3) {
            const auto [hf, hs] = h[column];
            const size_t first = static_cast<size_t>(x) * 3;
            // Scaling 2 source pixels to 3: (4096, 0) copies pixel 0, (2048, 2048) takes half of
            // pixels 0 and 1, and (4096, -1) copies pixel 1 and moves x past the end.
            if (hs != 0) ++x;
            const bool right = hs > 0 && x < sourceWidth;
            const size_t second = static_cast<size_t>(x) * 3;
            for (size_t k = 0; k < 3; ++k) {
                uint32_t sum = Mul(hf, vf, a[first + k]);
                if (right) sum += Mul(hs, vf, a[second + k]);
                if (b) {
                    sum += Mul(hf, vs, b[first + k]);
                    if (right) sum += Mul(hs, vs, b[second + k]);
                }
                out[k] = TopByte(sum);
            }
        }
    }
    return true;
}

bool ResizeBitmapBits(const std::vector<uint8_t>& source, uint16_t width, uint16_t height,
                      std::vector<uint8_t>& destination, uint16_t newWidth, uint16_t newHeight)
{
    if (width == 0 || height == 0 || newWidth == 0 || newHeight == 0) return false;
    // Equal sizes go to ShrinkBitmapBits, whose weights are then (4096, -1) at every step, giving
    // a copy.
    if ((newWidth < width && newHeight > height) || (newWidth > width && newHeight < height)) return false;
    // The source must hold every padded row: width 5 and height 3 need 16 × 3 = 48 bytes.
    if (source.size() < static_cast<size_t>(BitmapRowSize24(width)) * height) return false;
    // Up to 12 GiB for the largest sizes: a request that memory cannot hold fails here. The
    // memory is asked of malloc first, which says no where the program's allocator would end
    // the process instead of throwing.
    const size_t bytes = static_cast<size_t>(BitmapRowSize24(newWidth)) * newHeight;
    void* probe = std::malloc(bytes);
    if (probe == nullptr) return false;
    std::free(probe);
    try {
        // The buffer is zero-filled, so row padding comes out as 0.
        std::vector<uint8_t> out(bytes, 0);
        const bool ok = (newWidth > width || newHeight > height)
                            ? EnlargeBitmapBits(source.data(), width, height, out.data(), newWidth, newHeight)
                            : ShrinkBitmapBits(source.data(), width, height, out.data(), newWidth, newHeight);
        if (!ok) return false;
        destination = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
