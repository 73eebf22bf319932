// SPDX-License-Identifier: MIT
// The share of one 64x64 plane in a signature.
#pragma once

#include <cstdint>

namespace tessara {

// Bytes after a plane that the counting may read (and ignores).
constexpr int kPlaneReadPast = 64;

// Adds to out[v >> shift], for every value v, the sum over the plane's 2x2
// windows of the square of the number of the window's pixels equal to v. The
// plane is 64 x 64 bytes, row by row, and readable kPlaneReadPast bytes past
// its end; shift is 0, 1 or 2.
void AccumulatePlane(const std::uint8_t* plane, int shift, std::uint32_t* out);

// The same without vector instructions: what machines without SSE2 run.
void AccumulatePlanePlain(const std::uint8_t* plane, int shift, std::uint32_t* out);

}  // namespace tessara
