#pragma once

#include <string>
#include <vector>

namespace tremoline::kit {

class FileVolume;

/// A reader whose catalog records folders of a volume under roots other than the volume's url (a
/// catalog made on Windows writes "C:/..." or "//server/share/..."), so that a path below one of
/// them is known to lie on that volume.
class HasRecordedVolumeRoots {
 public:
  virtual ~HasRecordedVolumeRoots() = default;
  /// The folders recorded on `volume` that do not start with its url; none when all do.
  virtual std::vector<std::string> recordedRoots(const FileVolume& volume) = 0;
};

}  // namespace tremoline::kit
