#pragma once

// What a reader read of its photos is mostly there for the writing of their rows: once a writer
// wrote a part of the catalog, the reader can let it go, so that a large catalog's conversion does
// not hold every photo's metadata and edits to the end.

#include <string>
#include <vector>

namespace tremoline::kit {

class LetsWrittenPhotosGo {
 public:
  virtual ~LetsWrittenPhotosGo() = default;
  /// Lets go of the metadata and edits of these masters and of their versions. The objects stay
  /// where they are known, with what later steps ask of them (uuids, names, paths, formats, pairs,
  /// dates); a writer calls this only for photos it reads nothing more of, and the reader is not
  /// read again for them (another run makes a reader of its own).
  virtual void letWrittenPhotosGo(const std::vector<std::string>& masterUuids) = 0;
};

}  // namespace tremoline::kit
