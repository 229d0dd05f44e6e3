#pragma once

// The floor of a conversion, measured in the same run as the conversion so that their ratio holds
// on a loaded machine: SQLite reading every row of the source, plus SQLite writing every row of the
// written databases into empty files of the same schema (indexes after), plus writing the bytes of
// every other file the conversion wrote.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/lightroom_floors.h"

namespace tremoline::bench {

/// Every row of every table of the database, each value's bytes touched.
FloorTiming readEveryRow(const std::string& database);

/// An empty file at `scratch` with the tables of `written`, every row of `written` copied into it
/// with one INSERT ... SELECT per table in one transaction, then its indexes made.
FloorTiming writeEveryRow(const std::string& written, const std::string& scratch);

/// The bytes of every regular file below `folder` (except `skipped`), read and written again below
/// `scratch`; the rows are the files.
FloorTiming writeEveryFile(const std::string& folder, const std::string& scratch,
                           const std::vector<std::string>& skipped);

/// The three parts of one conversion's floor and their sum.
struct WriterFloor {
  FloorTiming read, write, files;
  double seconds() const { return read.seconds + write.seconds + files.seconds; }
};

/// The floor of a conversion of `sources` (the databases it read) into `databases` (those it wrote),
/// with the other files it wrote below `outputFolder` when that is given. Scratch files go below
/// `scratchFolder`, removed before it returns.
WriterFloor writerFloor(const std::vector<std::string>& sources, const std::vector<std::string>& databases,
                        const std::string& outputFolder, const std::string& scratchFolder);

}  // namespace tremoline::bench
