/*
 * Lets a test steer the SQLite reader base through a settings struct. The base asks its questions
 * through virtual methods, and the answers come from the settings at the moment of the call, or
 * are fixed values where the tests need no choice. Capacity and temporary folder fall back to the
 * base's own answer when not set.
 */
#pragma once

// A minimal reader on the SQLite reader base, over a single database file (or a package folder
// holding "catalog.db"), for the tests of the base and of the readers built on it.

#include <optional>
#include <string>

#include "kit/reader/catalog_signature.h"
#include "kit/reader/sqlite_database_catalog_helper.h"

namespace tremoline::kit::testing {

class EngineSQLiteReader final : public SQLiteDatabaseCatalogHelper {
 public:
  struct Settings {
    bool package = false;
    bool copy = false;
    bool openInApp = false;
    std::optional<std::string> temporaryRoot;
    /// Replaces the free-space answer of the volume.
    std::optional<std::optional<std::uint64_t>> capacity;
    bool capacityFails = false;
  };

  EngineSQLiteReader(std::string url, CatalogHelperConfiguration configuration, Settings settings)
      : SQLiteDatabaseCatalogHelper(std::move(url), std::move(configuration)), settings_(std::move(settings)) {}
  // Unloads here because virtual calls reach this class's overrides only until its destructor
  // ends; from the base's destructor they would miss them.
  ~EngineSQLiteReader() override { unLoad(); }

  std::optional<std::string> mainDatabaseUrl() const override {
    return settings_.package ? getCatalogURL() + "/catalog.db" : getCatalogURL();
  }
  // The dereference relies on mainDatabaseUrl returning a value in both cases. A package "/t/p"
  // gives "/t/p/catalog.db-wal".
  std::optional<std::string> walDatabaseUrl() const override { return *mainDatabaseUrl() + "-wal"; }
  bool shouldCopyDatabase(CatalogLoadingHint) const override { return settings_.copy; }
  bool isCurrentlyOpenInApp() const override { return settings_.openInApp; }
  bool catalogIsAPackage() const override { return settings_.package; }
  std::optional<CatalogInfo> getInfo() override { return CatalogInfo(CatalogType::lightroom(), getCatalogURL()); }
  std::shared_ptr<CatalogSignature> signature() override {
    return std::make_shared<CatalogSignature>(false, "Test", "1", 1, 1, 0, 0, 0, std::nullopt, std::nullopt,
                                              std::nullopt);
  }
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return "Test"; }

  // A mutable reference, so a test can change an answer between two calls on one reader.
  Settings& settings() { return settings_; }

 protected:
  std::optional<std::uint64_t> availableCapacity(const std::string& folder) const override {
    if (settings_.capacityFails) throw std::runtime_error("no answer for " + folder);
    // Three cases: outer optional empty asks the base, outer set with an empty inner one reports
    // an unknown capacity, and a number is returned as it is. A failure set above wins over them
    // all.
    if (settings_.capacity) return *settings_.capacity;
    return SQLiteDatabaseCatalogHelper::availableCapacity(folder);
  }
  std::string temporaryRoot() const override {
    return settings_.temporaryRoot ? *settings_.temporaryRoot : SQLiteDatabaseCatalogHelper::temporaryRoot();
  }

 private:
  Settings settings_;
};

}  // namespace tremoline::kit::testing
