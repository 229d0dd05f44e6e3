#pragma once

// Opens the database of an SQLite catalog for writing and applies a list of fixes to it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/support/kit_error.h"

namespace tremoline::core::db {
class Database;
class DatabaseQueue;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// The per-catalog data a fix receives; each repairer has its own.
class RepairContext {
 public:
  virtual ~RepairContext() = default;
};

/// One repair step.
class CatalogFix {
 public:
  virtual ~CatalogFix() = default;
  virtual std::string description() const = 0;
  /// Throws on failure.
  virtual void apply(core::db::Database& db, const RepairContext& context) = 0;
};

/// Errors that fixes report.
class CatalogRepairError : public KitError {
 public:
  enum class Case { fixDidFail, cannotRunFix, invalidFixArguments };
  static CatalogRepairError fixDidFail(std::string detail) { return {Case::fixDidFail, std::move(detail)}; }
  static CatalogRepairError cannotRunFix() { return {Case::cannotRunFix, {}}; }
  static CatalogRepairError invalidFixArguments() { return {Case::invalidFixArguments, {}}; }
  Case which() const { return case_; }
  const std::string& detail() const { return detail_; }
  std::string localizedDescription() const override;

 private:
  CatalogRepairError(Case which, std::string detail);
  static std::string describe(Case which, const std::string& detail);
  Case case_;
  std::string detail_;
};

/// What callers of a repairer use.
class CatalogRepairer {
 public:
  virtual ~CatalogRepairer() = default;
  virtual CatalogType getCatalogType() const = 0;
  virtual std::shared_ptr<RepairContext> repairContext() = 0;
  virtual void add(std::shared_ptr<CatalogFix> fix) = 0;
  virtual void run() = 0;
};

/// The base of the SQLite catalog repairers. Make one with `create`: it exists only opened.
class SQLiteCatalogRepairer : public CatalogRepairer {
 public:
  /// Null for an absent location, no main database, a missing file, a file/folder mismatch or a database
  /// that does not open.
  template <class T, class... Args>
  static std::shared_ptr<T> create(const std::optional<std::string>& url, Args&&... args) {
    if (!url) return nullptr;
    auto repairer = std::make_shared<T>(*url, std::forward<Args>(args)...);
    if (!repairer->isUsable()) return nullptr;
    try {
      repairer->openDatabase();
    } catch (const std::exception&) {
      return nullptr;
    }
    return repairer;
  }

  ~SQLiteCatalogRepairer() override;

  virtual std::optional<std::string> mainDatabaseUrl() const = 0;
  virtual bool catalogIsAPackage() const = 0;

  /// Opens the database for writing; does nothing when open. Throws CatalogError cannotLoad.
  void openDatabase();
  void add(std::shared_ptr<CatalogFix> fix) override { fixes_.push_back(std::move(fix)); }
  /// Applies every fix in order, each in a savepoint of its own so a failed fix leaves nothing; a failure is
  /// logged and the next fix runs. Never throws.
  void run() override;

  const std::string& catalogUrl() const { return catalogUrl_; }
  const std::shared_ptr<core::db::DatabaseQueue>& dbQueue() const { return dbQueue_; }
  const std::vector<std::shared_ptr<CatalogFix>>& fixes() const { return fixes_; }
  bool isUsable() const;

 protected:
  explicit SQLiteCatalogRepairer(std::string url) : catalogUrl_(std::move(url)) {}

 private:
  std::string catalogUrl_;
  std::shared_ptr<core::db::DatabaseQueue> dbQueue_;
  std::vector<std::shared_ptr<CatalogFix>> fixes_;
};

}  // namespace tremoline::kit
