#include "core/testing/test_utilities.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tremoline::core::testing {

namespace {

std::string userHome() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

}  // namespace

TestUtilities::TestUtilities(std::optional<KESPTester> machine, std::optional<std::string> home)
    : machine_(machine), home_(std::move(home)) {}

TestUtilities& TestUtilities::shared() {
  static TestUtilities instance;
  return instance;
}

KESPTester TestUtilities::machine() const { return machine_ ? *machine_ : currentTester(); }

std::string TestUtilities::home() const { return home_ ? *home_ : userHome(); }

std::string TestUtilities::appending(const std::string& base, const std::string& component) {
  std::string result = base;
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  if (component.empty()) return result;
  if (component.front() == '/') return (result == "/" ? std::string() : result) + component;
  if (result.empty() || result.back() != '/') result += '/';
  return result + component;
}

std::optional<std::string> TestUtilities::trimmedToBundle(const std::optional<std::string>& path) const {
  if (!path) return std::nullopt;
  const auto found = path->find("KespCatalogKitTests.xctest");
  if (found == std::string::npos) return path;
  return path->substr(found);
}

std::optional<std::string> TestUtilities::trimmedToHome(const std::optional<std::string>& path) const {
  if (!path) return std::nullopt;
  const std::string homeFolder = home();
  const auto found = path->find(homeFolder);
  if (homeFolder.empty() || found == std::string::npos) return path;
  return path->substr(found + homeFolder.size());
}

std::optional<std::string> TestUtilities::trimmedToKit(const std::optional<std::string>& path) const {
  if (!path) return std::nullopt;
  const std::string marker = "KespTestKit";
  const auto found = path->find(marker);
  if (found == std::string::npos) return path;
  return "/KespTestKit" + path->substr(found + marker.size());
}

std::string TestUtilities::kitVolumeName() const {
  switch (machine()) {
    case KESPTester::Machine2:
    case KESPTester::Machine3:
    case KESPTester::Machine5:
      return "KESP Big Photos Disk";
    case KESPTester::Machine4:
      return "SanDisk SSD";
    default:
      return "Macintosh HD";
  }
}

std::string TestUtilities::dataVolumeName() const {
  switch (machine()) {
    case KESPTester::Machine2:
    case KESPTester::Machine3:
    case KESPTester::Machine5:
      return "KESP Big Photos Disk";
    case KESPTester::Machine4:
      return "SanDisk SSD";
    case KESPTester::Machine6:
      return "Kesp";
    default:
      return "Macintosh HD";
  }
}

std::string TestUtilities::kitRoot() const {
  switch (machine()) {
    case KESPTester::Machine1:
      return "/Volumes/Storage/KespTestKit";
    case KESPTester::Machine2:
    case KESPTester::Machine3:
    case KESPTester::Machine5:
      return "/Volumes/KESP Big Photos Disk/KespTestKit";
    case KESPTester::Machine4:
      return "/Volumes/SanDisk SSD/KespTestKit";
    case KESPTester::Machine6:
      return "/Volumes/Kesp/KespTestKit";
    default:
      return appending(home(), "/development/Kesp/KespTestKit");
  }
}

std::string TestUtilities::localKitRoot() const { return appending(home(), "/development/Kesp/KespTestKit"); }

std::string TestUtilities::referenceCatalogsRoot() const {
  switch (machine()) {
    case KESPTester::Machine2:
    case KESPTester::Machine3:
    case KESPTester::Machine5:
      return "/Volumes/KESP Big Photos Disk/KESP Reference Catalogs";
    default:
      return appending(home(), "/development/Kesp/KESP Reference Catalogs");
  }
}

std::string TestUtilities::customerLibrariesRoot() const {
  switch (machine()) {
    case KESPTester::Machine2:
    case KESPTester::Machine3:
    case KESPTester::Machine5:
      return appending(kitRoot(), "CustomerLibraries");
    default:
      return appending(home(), "/development/Kesp/Customer libraries");
  }
}

std::string TestUtilities::kitPath(const std::string& name) const { return appending(kitRoot(), name); }

std::string TestUtilities::localKitPath(const std::string& name) const { return appending(localKitRoot(), name); }

std::string TestUtilities::customerLibraryPath(const std::string& name) const {
  return appending(customerLibrariesRoot(), name);
}

std::string TestUtilities::referenceCatalogPath(const std::string& name) const {
  return appending(referenceCatalogsRoot(), name);
}

std::string TestUtilities::apertureLibraryPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(kitRoot(), "Aperture v3.0"), folder), name + ".aplibrary");
}

std::string TestUtilities::applePhotosLibraryPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(kitRoot(), "Apple Photos"), folder), name + ".photoslibrary");
}

std::string TestUtilities::newApplePhotosLibraryPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(kitRoot(), "New Apple Photos"), folder), name + ".photoslibrary");
}

std::string TestUtilities::iViewCatalogPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(appending(kitRoot(), "iView"), "iViewMedia3"), folder), name + ".ivc");
}

std::string TestUtilities::mediaProCatalogPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(appending(kitRoot(), "iView"), "MediaPro3"), folder), name + ".mpcatalog");
}

std::string TestUtilities::lightroomCatalogPath(const std::string& name, const std::string& folder,
                                                const std::string& application) const {
  return appending(appending(appending(appending(kitRoot(), application), folder), name), name + ".lrcat");
}

std::string TestUtilities::lightroomPath(const std::string& name) const {
  return appending(appending(kitRoot(), "Lightroom_v9"), name);
}

std::string TestUtilities::captureOneCatalogPath(const std::string& name, const std::string& folder) const {
  return appending(appending(kitRoot(), folder), name + ".cocatalog");
}

std::string TestUtilities::kitFolderPath(const std::string& name, const std::string& folder) const {
  return appending(appending(kitRoot(), folder), name);
}

std::string TestUtilities::luminar4CatalogPath(const std::string& name, const std::string& folder, bool local) const {
  return appending(appending(appending(appending(local ? localKitRoot() : kitRoot(), "Luminar4"), folder), name),
                   name + ".luminar");
}

std::string TestUtilities::luminarAICatalogPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(appending(kitRoot(), "LuminarAI"), folder), name), name + ".luminar");
}

std::string TestUtilities::luminarNeoCatalogPath(const std::string& name, const std::string& folder) const {
  return appending(appending(appending(appending(kitRoot(), "LuminarNeo"), folder), name), name + ".luminar");
}

std::string TestUtilities::luminar4HistoryPath(const std::string& name) const {
  return appending(appending(localKitRoot(), "Luminar4/history"), name + ".state");
}

std::string TestUtilities::luminarAIHistoryPath(const std::string& name) const {
  return appending(appending(kitRoot(), "LuminarAI/history"), name + ".state");
}

std::string TestUtilities::fileSystemPath(const std::string& name) const {
  return appending(appending(kitRoot(), "FileSystem"), name);
}

}  // namespace tremoline::core::testing
