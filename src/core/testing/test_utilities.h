#pragma once

#include <optional>
#include <string>

#include "core/testing/kesp_tester.h"

namespace tremoline::core::testing {

/// Where reference catalogs and sample data lie: on a named volume or in a folder of the user's
/// home, depending on the machine. Path building is textual: nothing checks that a volume is
/// mounted or a file exists, and nothing fails.
class TestUtilities {
 public:
  /// Without a machine, the current one is asked on every call.
  explicit TestUtilities(std::optional<KESPTester> machine = std::nullopt,
                         std::optional<std::string> home = std::nullopt);
  virtual ~TestUtilities() = default;

  static TestUtilities& shared();

  /// From the first "KespCatalogKitTests.xctest" to the end; unchanged without it.
  virtual std::optional<std::string> trimmedToBundle(const std::optional<std::string>& path) const;
  /// The part after the first occurrence of the home folder; unchanged without it.
  virtual std::optional<std::string> trimmedToHome(const std::optional<std::string>& path) const;
  /// "/KespTestKit" and the part after its first occurrence; unchanged without it.
  virtual std::optional<std::string> trimmedToKit(const std::optional<std::string>& path) const;

  virtual std::string kitVolumeName() const;
  virtual std::string kitRoot() const;
  virtual std::string localKitRoot() const;
  virtual std::string referenceCatalogsRoot() const;
  virtual std::string dataVolumeName() const;
  virtual std::string customerLibrariesRoot() const;

  virtual std::string kitPath(const std::string& name) const;
  virtual std::string localKitPath(const std::string& name) const;
  virtual std::string customerLibraryPath(const std::string& name) const;
  virtual std::string referenceCatalogPath(const std::string& name) const;
  virtual std::string apertureLibraryPath(const std::string& name, const std::string& folder) const;
  virtual std::string applePhotosLibraryPath(const std::string& name, const std::string& folder) const;
  virtual std::string newApplePhotosLibraryPath(const std::string& name, const std::string& folder) const;
  virtual std::string iViewCatalogPath(const std::string& name, const std::string& folder) const;
  virtual std::string mediaProCatalogPath(const std::string& name, const std::string& folder) const;
  virtual std::string lightroomCatalogPath(const std::string& name, const std::string& folder,
                                           const std::string& application) const;
  virtual std::string lightroomPath(const std::string& name) const;
  virtual std::string captureOneCatalogPath(const std::string& name, const std::string& folder) const;
  virtual std::string kitFolderPath(const std::string& name, const std::string& folder) const;
  virtual std::string luminar4CatalogPath(const std::string& name, const std::string& folder, bool local) const;
  virtual std::string luminarAICatalogPath(const std::string& name, const std::string& folder) const;
  virtual std::string luminarNeoCatalogPath(const std::string& name, const std::string& folder) const;
  virtual std::string luminar4HistoryPath(const std::string& name) const;
  virtual std::string luminarAIHistoryPath(const std::string& name) const;
  virtual std::string fileSystemPath(const std::string& name) const;

  /// `component` appended to `base` as one path component; a component that starts with "/" does
  /// not double the separator.
  static std::string appending(const std::string& base, const std::string& component);

 private:
  KESPTester machine() const;
  std::string home() const;

  std::optional<KESPTester> machine_;
  std::optional<std::string> home_;
};

}  // namespace tremoline::core::testing
