// SPDX-License-Identifier: MIT
// Files of a comparison run cut into blocks (docs/signature-table.md): the
// signature table of one block of the input list, and the partial result of
// one ordered pair of blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PairKernel.h"

namespace tessara {

// One file of the input list: its position there, its path, and whether it
// was decoded (only decoded files are images, numbered in input order).
struct TableEntry {
    std::uint64_t position = 0;
    std::string path;
    bool decoded = false;
};

// A block of the input list: the files at positions [start, start + entries),
// of which `decoded` were decoded.
struct BlockRange {
    std::uint64_t start = 0;
    std::uint64_t entries = 0;
    std::uint64_t decoded = 0;
    std::uint64_t End() const { return start + entries; }
};

struct SignatureTable {
    bool shape = false;  // signatures with the shape features
    std::uint64_t start = 0;
    std::vector<TableEntry> entries;          // positions start, start + 1, ...
    std::vector<std::uint32_t> signatures;    // the decoded entries' 768-counter rows, in entry order
    BlockRange Range() const;
};

// The pairs of block A (sources) against block B (candidates) at a threshold.
struct PartialResult {
    bool shape = false;
    int threshold = 0;  // whole percent
    BlockRange a, b;
    // The diagonal block (A is B) carries A's entries, so that a merge finds
    // every path once; other blocks carry none.
    std::vector<TableEntry> entries;
    // Per decoded image of A, in order: its smallest distance to B (exact when
    // below kZeroRateDistance, else some value at or above it) and the images
    // of B (their number among B's decoded images) whose distance is below the
    // threshold's, ascending, with exact distances.
    std::vector<int> best;
    std::vector<std::vector<PairHit>> hits;
    bool Diagonal() const { return a.start == b.start; }
};

// CRC-32 (IEEE 802.3, as zlib's crc32) of data, continuing from crc.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

// Write a file whole (under a temporary name, then renamed into place) or
// read and check one. False with a message in error on failure: a file that
// cannot be written or read, or one that is not of that kind, of another
// version, damaged (checksum) or inconsistent.
bool WriteSignatureTable(const std::string& file, const SignatureTable& table, std::string& error);
bool ReadSignatureTable(const std::string& file, SignatureTable& table, std::string& error);
bool WritePartialResult(const std::string& file, const PartialResult& result, std::string& error);
bool ReadPartialResult(const std::string& file, PartialResult& result, std::string& error);
// Only the fixed head of a partial result (no checksum test): shape,
// threshold, the ranges, whether it carries the entries.
bool ReadPartialHead(const std::string& file, PartialResult& head, bool& carriesEntries, std::string& error);

}  // namespace tessara
