// Resizing 24-bit pixel buffers with an area-averaging (box) filter in 4096ths fixed point.
// Every destination pixel is the average of the source area it covers, each source pixel
// weighted by the part of it that falls inside; integer arithmetic only.
#pragma once

#include "system/bitmap_math.h"

#include <cstdint>
#include <utility>
#include <vector>

// Size 40, the width and height, 1 plane, 24 bits, no compression, image size = row size × height.
BITMAPINFOHEADER MakeBitmapInfo24(uint16_t width, uint16_t height);

// One pair per step along an axis: the first and the second weight in 4096ths. The second is 0
// when the next step stays in the same cell, -1 when this step ends the cell exactly, and the
// next cell's share when the step straddles two cells. Empty for a zero n or m.
using ResampleWeights = std::vector<std::pair<int32_t, int32_t>>;
ResampleWeights MakeResampleWeights(int32_t n, int32_t m, bool shrinking);

// Fill the destination buffer (rows padded to 4 bytes, walked in the same order as the
// source). Shrinking wants both destination sizes at most the source's, enlarging at least;
// false, with the destination untouched, for buffers too small, zero sizes or the wrong
// direction.
bool ShrinkBitmapBits(const uint8_t* source, uint16_t sourceWidth, uint16_t sourceHeight, uint8_t* destination,
                      uint16_t destinationWidth, uint16_t destinationHeight);
bool EnlargeBitmapBits(const uint8_t* source, uint16_t sourceWidth, uint16_t sourceHeight, uint8_t* destination,
                       uint16_t destinationWidth, uint16_t destinationHeight);

// A resized copy of a whole buffer: enlarges when a new size is larger, else shrinks. False
// when one dimension shrinks while the other grows, a size is 0, or the source is too short.
bool ResizeBitmapBits(const std::vector<uint8_t>& source, uint16_t width, uint16_t height,
                      std::vector<uint8_t>& destination, uint16_t newWidth, uint16_t newHeight);
