#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tremoline::platform {

/// A resource folder or file that cannot be found or read; the message names it.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The read-only files the program ships with (string tables, templates, models).
///
/// The root is, in order: $TREMOLINE_RESOURCES; <folder of the executable>/../share/tremoline; the
/// resources folder of the source tree the program was built from. Names from outside are checked: a
/// lookup never leaves the root.
class Resources {
 public:
  /// Uses the folder as root; throws ResourceError when it is not a folder.
  explicit Resources(std::filesystem::path root);

  /// The root found as the class comment says; throws ResourceError listing what was tried.
  static std::filesystem::path findRoot();
  /// The process-wide resources, found at first use; throws ResourceError (again on each call) while
  /// no root can be found, so a missing installation is an error, never an abort.
  static const Resources& shared();

  const std::filesystem::path& root() const { return root_; }

  /// The file "<subfolder>/<name>.<extension>" under the root when it exists (extension may be empty;
  /// a leading dot is accepted). Absent when missing or when a part tries to leave the root.
  std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension = {},
                                           std::string_view subfolder = {}) const;
  /// As `url`, but a missing resource throws ResourceError naming it.
  std::filesystem::path require(std::string_view name, std::string_view extension = {},
                                std::string_view subfolder = {}) const;
  /// A subfolder of the root when it exists.
  std::optional<std::filesystem::path> folder(std::string_view subfolder) const;

 private:
  std::filesystem::path root_;
};

}  // namespace tremoline::platform
