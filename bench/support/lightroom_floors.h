#pragma once

// The floors the Lightroom figures are measured against: what SQLite alone takes for the same rows,
// measured in the same run as the figure so that the ratio holds on a loaded machine.

#include <cstdint>
#include <string>

namespace tremoline::bench {

/// Wall seconds and rows of one floor.
struct FloorTiming {
  double seconds = 0;
  std::int64_t rows = 0;
};

/// Steps through every image joined with its file, folder, root folder, develop text and XMP
/// packet, touching each value's bytes: the rows a full reading needs, read by SQLite alone.
FloorTiming rawReadScan(const std::string& catalog);

/// Runs the count and range queries of `info` (total, videos, formats, albums, dates, last import
/// and touch, people and faces).
FloorTiming infoCountQueries(const std::string& catalog);

/// Builds an empty catalog at `output` from the writer's own template and copies the main rows of
/// `source` into it with one INSERT ... SELECT per table in one transaction (root folders, folders,
/// files, images, develop settings, additional metadata, keyword links), the journal in memory as
/// the writer keeps it. The time covers the copy only, not the empty catalog.
FloorTiming insertSelectCopy(const std::string& source, const std::string& output);

}  // namespace tremoline::bench
