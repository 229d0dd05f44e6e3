#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// Everything recognition looks at for one path, gathered once: existence, folder and package
/// flags, readability, the extension, and on demand the first bytes of a file, the names in a
/// folder and the names beside the path. The path is used as given (no tilde expansion, no
/// symbolic-link resolution).
class CatalogProbe {
 public:
  explicit CatalogProbe(std::string path);

  const std::string& path() const { return path_; }
  bool exists() const { return exists_; }
  bool isDirectory() const { return isDirectory_; }
  bool isReadable() const { return isReadable_; }
  /// A folder whose extension is one of the catalog package extensions.
  bool isPackage() const { return isPackage_; }
  /// The text after the last dot of the last path component ("" when none), as written.
  const std::string& extension() const { return extension_; }
  /// The extension in lower case.
  const std::string& lowerExtension() const { return lowerExtension_; }
  /// The last path component without its extension.
  std::string baseName() const;
  /// The last path component.
  std::string fileName() const;
  /// The containing folder.
  std::string parentPath() const;

  /// Up to 100 leading bytes of a file (empty for folders or unreadable files).
  const std::vector<std::uint8_t>& header() const;
  /// The file starts with SQLite's "SQLite format 3\0" header.
  bool hasSQLiteHeader() const;
  /// Names in the folder (empty for a file), sorted.
  const std::vector<std::string>& children() const;
  /// Names in the containing folder, sorted.
  const std::vector<std::string>& siblings() const;
  /// Whether the folder holds an entry with that name (a file when `wantFile`, else any).
  bool hasChild(std::string_view name, bool wantFile = false) const;

  /// The package extensions: "aplibrary", "migratedaplibrary", "photoslibrary",
  /// "migratedphotolibrary", "migratedphotoslibrary", "cocatalog".
  static bool isPackageExtension(std::string_view lowerExtension);

 private:
  std::string path_;
  bool exists_ = false;
  bool isDirectory_ = false;
  bool isReadable_ = false;
  bool isRegularFile_ = false;
  bool isPackage_ = false;
  std::string extension_;
  std::string lowerExtension_;
  mutable std::optional<std::vector<std::uint8_t>> header_;
  mutable std::optional<std::vector<std::string>> children_;
  mutable std::optional<std::vector<std::string>> siblings_;
};

/// The lower-cased path extension of a path ("" when none).
std::string lowerPathExtension(std::string_view path);

}  // namespace tremoline::kit
