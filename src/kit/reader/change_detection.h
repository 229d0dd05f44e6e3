#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_quick_fingerprint.h"
#include "kit/reader/catalog_snapshot.h"

namespace tremoline::kit {

/// Failures of change detection.
class CatalogHelperChangeError : public KitError {
 public:
  enum class Case { failedToAccessHistory = 0, failedToComputeFingerprint = 1, failedToLoadTheCatalog = 2 };
  explicit CatalogHelperChangeError(Case errorCase);
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// Six counts of a change set.
struct CatalogChangeCounts {
  std::int64_t addedMasters = 0;
  std::int64_t deletedMasters = 0;
  std::int64_t addedVersions = 0;
  std::int64_t deletedVersions = 0;
  std::int64_t modifiedVersions = 0;
  std::int64_t structureChanges = 0;

  /// The sum; throws std::overflow_error when it does not fit.
  std::int64_t total() const;
  std::string description() const;
  bool operator==(const CatalogChangeCounts&) const = default;
};

/// What a reader can detect; nine single-bit members 1 to 256.
struct CatalogChangeDetectionCapability {
  std::uint64_t rawValue = 0;
  bool contains(CatalogChangeDetectionCapability other) const { return (rawValue & other.rawValue) == other.rawValue; }
  CatalogChangeDetectionCapability operator|(CatalogChangeDetectionCapability o) const {
    return {rawValue | o.rawValue};
  }
  CatalogChangeDetectionCapability operator&(CatalogChangeDetectionCapability o) const {
    return {rawValue & o.rawValue};
  }
  CatalogChangeDetectionCapability operator^(CatalogChangeDetectionCapability o) const {
    return {rawValue ^ o.rawValue};
  }
  CatalogChangeDetectionCapability subtracting(CatalogChangeDetectionCapability o) const {
    return {rawValue & ~o.rawValue};
  }
  bool isEmpty() const { return rawValue == 0; }
  bool operator==(const CatalogChangeDetectionCapability&) const = default;

  static constexpr std::uint64_t kAddedMasters = 1, kDeletedMasters = 2, kModifiedVersions = 4, kDeletedVersions = 8,
                                 kAddedAlbums = 16, kModifiedAlbums = 32, kMetadataChanges = 64, kDeletedAlbums = 128,
                                 kStructure = 256;
};

/// Which entities of one kind changed.
struct ChangedEntities {
  enum class Case { some, exact, notIn, someUnknown };
  Case kind = Case::someUnknown;
  std::set<std::string> ids;

  static ChangedEntities some(std::set<std::string> among) { return {Case::some, std::move(among)}; }
  static ChangedEntities exact(std::set<std::string> list) { return {Case::exact, std::move(list)}; }
  static ChangedEntities notIn(std::set<std::string> list) { return {Case::notIn, std::move(list)}; }
  static ChangedEntities someUnknown() { return {Case::someUnknown, {}}; }

  /// Absent for someUnknown.
  std::optional<std::set<std::string>> identifiers() const;
  /// "some in a,b", "exact in list[ a,b]", "not in list[ a,b]",
  /// "unknown list of changes (full diff required)".
  std::string description() const;
  bool operator==(const ChangedEntities&) const = default;
};

/// Options of a synchronisation: account 4, catalog 8, assets 16, structures 32.
struct CatalogSyncOptions {
  std::uint32_t rawValue = 0;
  static constexpr std::uint32_t kAccount = 4, kCatalog = 8, kAssets = 16, kStructures = 32, kAll = 60, kNone = 0;
  bool contains(std::uint32_t member) const { return (rawValue & member) == member && member != 0; }
  std::string description() const;
  /// The bare number.
  std::string encodeJSON() const { return std::to_string(rawValue); }
  static CatalogSyncOptions decodeJSON(std::string_view json);
  bool operator==(const CatalogSyncOptions&) const = default;
};

/// The answer of needsSync.
struct NeedSyncResult {
  bool needsSync = false;
  std::optional<std::int64_t> eventsCount;
  std::optional<std::string> localizedUserInfo;

  static const NeedSyncResult& required();
  static const NeedSyncResult& notRequired();
  /// {"needsSync":true,"eventsCount":3,"localizedUserInfo":"..."}; the last two only when present.
  std::string encodeJSON() const;
  /// "needsSync" required, the others optional; throws DecodingError.
  static NeedSyncResult decodeJSON(std::string_view json);
  bool operator==(const NeedSyncResult&) const = default;
};

/// Readers that can tell what changed since an earlier moment (a date and the fingerprint then).
/// An absent answer means the reader cannot tell; an empty set means nothing changed.
class CatalogHelperChangeComparable : public virtual CatalogHelper {
 public:
  using Date = std::chrono::system_clock::time_point;
  using FingerprintPtr = std::shared_ptr<const CatalogQuickFingerprint>;

  virtual CatalogChangeDetectionCapability changeDetectionCapabilities() const = 0;
  virtual std::shared_ptr<CatalogQuickFingerprint> fingerPrint() = 0;
  virtual void loadForChangeDetection() = 0;
  virtual NeedSyncResult needsSync(Date since, const FingerprintPtr& with) = 0;
  virtual std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) = 0;
  virtual std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) = 0;
  virtual std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) = 0;
  /// Default: absent (no metadata tracking).
  virtual std::optional<std::set<std::string>> mastersWithMetadataChanges(Date /*since*/,
                                                                          const FingerprintPtr& /*with*/) {
    return std::nullopt;
  }
  virtual std::optional<std::set<std::string>> deletedVersions(Date since) = 0;
  virtual std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) = 0;
  virtual std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) = 0;
  virtual std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) = 0;
  virtual bool hasModifiedStructure(Date since, const FingerprintPtr& with) = 0;
};

/// Readers that must get ready before a synchronisation; the completion is called exactly once.
class AsyncCatalogHelperChangeComparable : public virtual CatalogHelperChangeComparable {
 public:
  virtual void prepareForSync(CatalogSyncOptions options, std::function<void()> completion) = 0;
  /// Blocks until the completion ran.
  void prepareForSync(CatalogSyncOptions options);
};

/// Readers that compare what they hold with an earlier reader of the same catalog.
class ChangeComparable {
 public:
  virtual ~ChangeComparable() = default;
  virtual std::set<std::string> modifiedMasterIds() = 0;
  virtual std::set<std::string> modifiedVersionIds() = 0;
  /// This reader is the newer state: what only it holds is added, what only `comparedTo` holds is
  /// deleted. `flags` chooses which kinds are compared. Throws CatalogError
  /// cannotCompareDistinctCatalogTypes for a reader of another kind.
  virtual CatalogChangeSet changeSet(std::uint64_t flags, CatalogHelper& comparedTo) = 0;
};

/// A version value that tells another state of itself from a different version: equality and a
/// std::hash, `isDifferentVersion` and `isUpdatedVersion`.
template <class T>
concept FingerPrintedVersion = std::equality_comparable<T> && requires(const T& a, const T& b) {
  { std::hash<T>{}(a) } -> std::convertible_to<std::size_t>;
  { a.isDifferentVersion(b) } -> std::same_as<bool>;
  { a.isUpdatedVersion(b) } -> std::same_as<bool>;
};

/// The identifiers known at a reference moment.
class CatalogEntitiesSnapshot {
 public:
  virtual ~CatalogEntitiesSnapshot() = default;
  virtual std::optional<std::set<std::string>> albumIdentifiers() const = 0;
  virtual std::optional<std::set<std::string>> masterIdentifiers() const = 0;
};

/// Everything that changed in one reader's catalog between a reference moment and now; each answer
/// is asked once, on first read, and kept. Reader failures are logged and fall back (absent sets,
/// a structure change).
class CatalogIncrementalChange {
 public:
  using Date = std::chrono::system_clock::time_point;
  using IdSet = std::optional<std::set<std::string>>;

  CatalogIncrementalChange(std::shared_ptr<CatalogHelperChangeComparable> catalog, Date referenceDate,
                           std::shared_ptr<const CatalogQuickFingerprint> fingerprint,
                           std::shared_ptr<const CatalogEntitiesSnapshot> entitiesSnapshot);

  Date date;
  Date referenceDate;
  std::shared_ptr<CatalogHelperChangeComparable> catalog;
  std::shared_ptr<const CatalogQuickFingerprint> fingerprint;

  IdSet addedMasters();
  IdSet deletedMasters();
  IdSet deletedVersions();
  IdSet mastersWithModifiedVersions();
  IdSet addedAlbums();
  IdSet modifiedAlbums();
  IdSet deletedAlbums();
  bool hasModifiedStructure();
  IdSet mastersWithMetadataChanges();

  void setAddedMasters(IdSet value) { addedMasters_ = Cached{true, std::move(value)}; }
  void setDeletedMasters(IdSet value) { deletedMasters_ = Cached{true, std::move(value)}; }
  void setDeletedVersions(IdSet value) { deletedVersions_ = Cached{true, std::move(value)}; }
  void setMastersWithModifiedVersions(IdSet value) { modifiedVersions_ = Cached{true, std::move(value)}; }
  void setAddedAlbums(IdSet value) { addedAlbums_ = Cached{true, std::move(value)}; }
  void setModifiedAlbums(IdSet value) { modifiedAlbums_ = Cached{true, std::move(value)}; }
  void setDeletedAlbums(IdSet value) { deletedAlbums_ = Cached{true, std::move(value)}; }
  void setHasModifiedStructure(bool value) { structure_ = value; }
  void setMastersWithMetadataChanges(IdSet value) { metadataChanges_ = Cached{true, std::move(value)}; }

  /// Computes every answer but the deleted versions.
  std::string description();

 private:
  struct Cached {
    bool computed = false;
    IdSet value;
  };
  enum class Rule { deletedMasters, addedAlbums, modifiedAlbums, deletedAlbums };
  IdSet resolve(const std::optional<ChangedEntities>& answer, Rule rule);
  void logFailure(const char* prefix, const std::exception& error);

  std::shared_ptr<const CatalogEntitiesSnapshot> entitiesSnapshot_;
  Cached addedMasters_, deletedMasters_, deletedVersions_, modifiedVersions_, addedAlbums_, modifiedAlbums_,
      deletedAlbums_, metadataChanges_;
  std::optional<bool> structure_;
};

}  // namespace tremoline::kit
