#include "kit/luminar/luminar_catalog_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/util/file_system_helpers.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/model/catalog_app.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "platform/apps/app_locator.h"

extern char** environ;

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersionSuffix = "-MV";

void spawnAndWait(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> texts{executable};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int status = posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv.data(), environ);
  if (status != 0) throw std::runtime_error(executable + " cannot be started: " + std::strerror(status));
  int ended = 0;
  while (waitpid(child, &ended, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::unique_ptr<Luminar4CatalogOpener> Luminar4CatalogOpener::make(const std::string& path,
                                                                   std::function<bool()> isInstalled,
                                                                   LuminarDefaultsRunner runner) {
  std::error_code error;
  if (!fs::exists(path, error)) return nullptr;
  if (!isInstalled) {
    isInstalled = [] {
      return platform::AppLocator::shared().applicationPath(LuminarCatalogHelper::luminar4BundleIdentifier).has_value();
    };
  }
  if (!runner) runner = spawnAndWait;
  return std::unique_ptr<Luminar4CatalogOpener>(
      new Luminar4CatalogOpener(path, std::move(isInstalled), std::move(runner)));
}

Luminar4CatalogOpener::Luminar4CatalogOpener(std::string path, std::function<bool()> isInstalled,
                                             LuminarDefaultsRunner runner)
    : _path(std::move(path)), isInstalled_(std::move(isInstalled)), runner_(std::move(runner)) {}

CatalogType Luminar4CatalogOpener::catalogType() const { return CatalogType::luminar4(); }

std::string Luminar4CatalogOpener::preferencesDomain(const std::string& homeDirectory,
                                                     const std::string& bundleIdentifier) {
  std::string lower = bundleIdentifier;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return (fs::path(homeDirectory) / "Library/Preferences" / lower).string();
}

std::vector<std::vector<std::string>> Luminar4CatalogOpener::defaultsWrites(const std::string& domain,
                                                                            const std::string& imageId) {
  return {{"write", domain, "kMPGalleryModelCurrentIndexDefault", imageId},
          {"write", domain, "kMPGalleryModelSelectedIndexesDefault", "-array", imageId},
          {"write", domain, "kMPInstrumentStateDefault", "2"},
          {"write", domain, "MPCurrentNodeIdentifier", "MPSystemNodeCalendar"}};
}

void Luminar4CatalogOpener::openVersion(const std::string& versionId,
                                        std::function<void(CatalogOpenResult)> completion) {
  const auto fail = [&](CatalogOpenError::Case which, std::string reason = {}) {
    completion(std::make_exception_ptr(CatalogOpenError(which, std::move(reason))));
  };
  if (!isInstalled_()) return fail(CatalogOpenError::Case::targetAppIsNotInstalled);
  const auto domain = preferencesDomain(core::realHomeDirectory(), LuminarCatalogHelper::luminar4BundleIdentifier);
  if (versionId.size() < kVersionSuffix.size() ||
      versionId.compare(versionId.size() - kVersionSuffix.size(), kVersionSuffix.size(), kVersionSuffix) != 0) {
    return fail(CatalogOpenError::Case::failedToFindVersionForOpening, versionId);
  }
  const auto imageId = versionId.substr(0, versionId.size() - kVersionSuffix.size());
  try {
    // One write after the other; a tool that cannot start ends the run, what it wrote stays.
    for (const auto& arguments : defaultsWrites(domain, imageId)) runner_(kDefaultsTool, arguments);
  } catch (const std::exception& error) {
    return fail(CatalogOpenError::Case::unexpectedError, error.what());
  }
  completion(_path);
}

bool Luminar4CatalogOpener::isCatalogOpenInApp() const {
  const auto* app = CatalogKindRegistry::shared().app(CatalogTypeID::Luminar4);
  if (!app) return false;
  std::optional<std::set<std::string>> current;
  try {
    current = app->currentCatalogPaths();
  } catch (const std::exception&) {
    return false;
  }
  if (!current || !current->count(_path)) return false;
  return platform::AppLocator::shared().isRunning(LuminarCatalogHelper::luminar4BundleIdentifier);
}

}  // namespace tremoline::kit
