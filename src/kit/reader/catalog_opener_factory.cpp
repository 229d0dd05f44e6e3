/*
 * Picks an opener for a catalog path in two steps: openerKind classifies the path from its
 * existence, readability, form and extension, then getCatalogOpener looks up the maker registered
 * for that kind and calls it. Makers and the session locator live in one process-wide registry
 * guarded by a mutex; they are copied out under the lock and called after its release. The status
 * class turns an action's outcome into text, unpacking a stored exception where there is one.
 */
#include "kit/reader/catalog_opener_factory.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "kit/metadata/file_types.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_probe.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

struct Registry {
  std::mutex mutex;
  std::map<CatalogOpenerKind, CatalogOpenerFactory::Maker> makers;
  CatalogOpenerFactory::SessionLocator sessionLocator;
};

// Built on the first call, so a registration made while other static objects are still being set
// up finds it ready.
Registry& registry() {
  static Registry shared;
  return shared;
}

// The session database inside a folder: "<name>.cosessiondb" where the folder is "<name>".
std::optional<std::string> defaultSessionDatabase(const std::string& folder) {
  const fs::path path(folder);
  // A trailing slash leaves filename() empty, so the parent's name is taken: "/a/Trip/" and
  // "/a/Trip" both lead to "/a/Trip/Trip.cosessiondb".
  const std::string name = path.filename().empty() ? path.parent_path().filename().string() : path.filename().string();
  const fs::path database = path / (name + ".cosessiondb");
  std::error_code ec;
  if (fs::is_regular_file(database, ec)) return database.string();
  return std::nullopt;
}

}  // namespace

std::string CatalogOpenerActionStatus::name() const {
  switch (case_) {
    case Case::OK:
      return "OK";
    case Case::AppIsAlreadyOpen:
      return "AppIsAlreadyOpen";
    case Case::Error:
      return "Error";
  }
  return {};
}

std::optional<std::string> CatalogOpenerActionStatus::localizedErrorDescription() const {
  // Rethrowing a null exception_ptr is undefined, so an Error without an exception has no text,
  // and description() gives "Error (error = -)".
  if (case_ != Case::Error || !error_) return std::nullopt;
  try {
    std::rethrow_exception(error_);
  } catch (const KitError& e) {
    return e.localizedDescription();
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

std::string CatalogOpenerActionStatus::description() const {
  return name() + " (error = " + localizedErrorDescription().value_or("-") + ")";
}

void CatalogOpenerFactory::registerOpener(CatalogOpenerKind kind, Maker maker) {
  std::lock_guard lock(registry().mutex);
  // A second registration for a kind replaces the first.
  registry().makers[kind] = std::move(maker);
}

void CatalogOpenerFactory::registerSessionLocator(SessionLocator locator) {
  std::lock_guard lock(registry().mutex);
  registry().sessionLocator = std::move(locator);
}

std::optional<CatalogOpenerKind> CatalogOpenerFactory::openerKind(const std::string& path, std::string* openerPath) {
  const CatalogProbe probe(path);
  if (openerPath) *openerPath = path;
  if (!probe.exists()) {
    throw CatalogError::cannotLoad(
        engine_detail::localized("CatalogHelperFactory.NoCatalogAtPath", "No file at specified path."));
  }
  // This follows the existence check because access() fails for a missing path too, which would
  // then be reported as a lack of privileges.
  if (access(path.c_str(), R_OK) != 0) throw CatalogError(CatalogError::Case::insufficientFilePrivileges);
  // Extensions compare exactly, letter case included.
  const std::string& extension = probe.extension();
  if (probe.isDirectory() && probe.isPackage()) {
    if (extension == "migratedaplibrary" || extension == "aplibrary") return CatalogOpenerKind::aperture;
    if (extension == "photoslibrary") return CatalogOpenerKind::newApplePhotos;
    // Recognised, but without an opener: getCatalogOpener turns this into a null pointer rather
    // than an error.
    if (extension == "migratedphotolibrary") return std::nullopt;
    if (extension == "cocatalog" || extension == "cosessiondb") return CatalogOpenerKind::captureOne;
    throw CatalogError(CatalogError::Case::unsupportedCatalogType);
  }
  if (probe.isDirectory()) {
    SessionLocator locator;
    {
      std::lock_guard lock(registry().mutex);
      locator = registry().sessionLocator;
    }
    // A registered locator replaces the default search entirely: when it finds nothing, the
    // default is not tried.
    const auto session = locator ? locator(path) : defaultSessionDatabase(path);
    if (session) {
      if (openerPath) *openerPath = *session;
      return CatalogOpenerKind::captureOneSession;
    }
  }
  if (extension == "lrcat") return CatalogOpenerKind::lightroom;
  if (extension == "luminar") return CatalogOpenerKind::luminar4;
  if (extension == "luminarai") return CatalogOpenerKind::luminarAI;
  if (extension == "luminarneo") return CatalogOpenerKind::luminarNeo;
  if (imageTypeFromFileExtension(extension) == ImageType::Unknown) {
    throw CatalogError(CatalogError::Case::unsupportedCatalogType);
  }
  return CatalogOpenerKind::fileSystem;
}

std::unique_ptr<CatalogOpener> CatalogOpenerFactory::getCatalogOpener(const std::string& path) {
  std::string openerPath;
  const auto kind = openerKind(path, &openerPath);
  if (!kind) return nullptr;
  // The kinds register their openers with the registry's first use.
  CatalogKindRegistry::shared();
  // The registry call above must come before this lock is taken: registerOpener takes the same
  // non-recursive mutex.
  Maker maker;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().makers.find(*kind);
    if (it != registry().makers.end()) maker = it->second;
  }
  // A kind whose opener is not part of this build cannot be opened: no opener, no error.
  if (!maker) return nullptr;
  return maker(openerPath);
}

}  // namespace tremoline::kit
