#pragma once

// The base of readers that read an SQLite catalog through one plain connection: open on load,
// small queries, organisation items, progress observers and the master trigger.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/organizable_helper.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

class ConversionCoordinator;

/// A registered progress block of a legacy reader; does nothing once the reader is gone.
class LegacySQLiteProgressNotificationToken final : public ProgressNotificationToken {
 public:
  LegacySQLiteProgressNotificationToken(std::weak_ptr<CatalogHelper> helper, std::string uuid)
      : helper_(std::move(helper)), uuid_(std::move(uuid)) {}
  void invalidate() override;

 private:
  std::weak_ptr<CatalogHelper> helper_;
  std::string uuid_;
};

/// The abstract base of legacy SQLite readers. Readers are made with `create`, which gives none for an
/// absent location.
class LegacySQLiteCatalogHelper : public virtual DatabaseCatalogHelper, public virtual OrganizablePathResolver {
 public:
  template <class T, class... Args>
  static std::shared_ptr<T> create(const std::optional<std::string>& url, CatalogHelperConfiguration configuration,
                                   Args&&... args) {
    if (!url) return nullptr;
    return std::make_shared<T>(*url, std::move(configuration), std::forward<Args>(args)...);
  }
  ~LegacySQLiteCatalogHelper() override;

  std::optional<std::string> mainDatabaseUrl() const override = 0;
  bool catalogIsAPackage() const override = 0;
  /// Reads the catalog into the coordinator.
  virtual void prepare(ConversionCoordinator& coordinator) = 0;

  /// Opens the database (read-only, in place) when there is no handle yet, then registers the organisation
  /// items whatever the outcome; never throws.
  bool load(CatalogLoadingHint hint) override;
  /// Whether a handle is open, opening the main database read-only when there is none.
  virtual bool openDatabase();
  void registerOrganizables();

  std::string getCatalogURL() const override { return catalogUrl_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }
  core::db::Database* database() const { return database_.get(); }
  void setDatabase(std::unique_ptr<core::db::Database> database);
  OrganizableHelper& organizableHelper() { return organizableHelper_; }

  /// The named column of the first row as an integer; none without a handle, a row, or for NULL. Never throws.
  std::optional<std::int64_t> fetchInt(const std::string& query, const std::string& column,
                                       const std::vector<std::string>& arguments = {}) const;
  /// Every text of the column; the empty set without a handle or when the query fails. Never throws.
  std::set<std::string> allStrings(const std::string& query, const std::string& column,
                                   const std::vector<std::string>& arguments = {}) const;

  std::shared_ptr<ProgressNotificationToken> addProgressBlock(ProgressScope scope, ProgressBlock block) override;
  void removeProgressBlocks(const std::string& uuid);
  size_t progressBlockCount() const;
  void attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) override { target_ = std::move(trigger); }
  void detachMasterTrigger() override { target_.reset(); }

  std::optional<std::vector<std::shared_ptr<Organizable>>> path(const std::string& uuid,
                                                                bool includingSelf) const override {
    return organizableHelper_.path(uuid, includingSelf);
  }
  std::shared_ptr<Organizable> root() const override { return organizableHelper_.root(); }
  bool hasChildren(const Organizable& item) const override { return organizableHelper_.hasChildren(item); }

 protected:
  LegacySQLiteCatalogHelper(std::string url, CatalogHelperConfiguration configuration)
      : catalogUrl_(std::move(url)), configuration_(std::move(configuration)) {}

 private:
  std::string catalogUrl_;
  std::unique_ptr<core::db::Database> database_;
  OrganizableHelper organizableHelper_;
  CatalogHelperConfiguration configuration_;
  std::shared_ptr<MasterTrigger> target_;
  mutable std::mutex progressMutex_;
  std::map<std::string, ProgressBlock> masterProgressBlocks_;
  std::map<std::string, ProgressBlock> versionProgressBlocks_;
  std::map<std::string, ProgressBlock> videoProgressBlocks_;
  double significantProgressThreshold_ = 0.01;
};

}  // namespace tremoline::kit
