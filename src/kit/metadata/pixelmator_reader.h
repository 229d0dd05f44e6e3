#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tremoline::kit {

/// Reads the XMP packet and pixel size of a Pixelmator document (package folder or ZIP file) from
/// the "metadata.info" database inside it, through a copy in a private temporary folder.
class KespPixelmatorReader {
 public:
  /// Null when the database cannot be taken out of the document.
  static std::unique_ptr<KespPixelmatorReader> open(const std::string& pxfilePath);
  ~KespPixelmatorReader();
  KespPixelmatorReader(const KespPixelmatorReader&) = delete;
  KespPixelmatorReader& operator=(const KespPixelmatorReader&) = delete;

  std::optional<std::string> getXmp() const;
  std::optional<std::pair<double, double>> getSize() const;

  const std::string& pxfilePath() const { return pxfilePath_; }
  const std::string& databasePath() const { return databasePath_; }

 private:
  KespPixelmatorReader() = default;
  std::string pxfilePath_;
  std::string folder_;
  std::string databasePath_;
};

}  // namespace tremoline::kit
