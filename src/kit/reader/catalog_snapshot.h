#pragma once

// A catalog's signature at one moment, kept as a small JSON file in the shared "Snapshots" folder so a
// later reading can be set against it.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/model/catalog_location.h"
#include "kit/reader/catalog_signature.h"

namespace tremoline::kit {

enum class SnapshotStatus : int { Unset = 0, Valid = 1 };

/// What a snapshot offers.
class CatalogSnapshot {
 public:
  virtual ~CatalogSnapshot() = default;
  virtual const CatalogLocation& catalogLocation() const = 0;
  virtual double timestamp() const = 0;
  virtual const std::shared_ptr<CatalogSignature>& signature() const = 0;
  virtual SnapshotStatus status() const = 0;
  /// Saves under the status; the path of the file written.
  virtual std::filesystem::path save(SnapshotStatus status) = 0;
};

/// The snapshot store's record.
class DefaultCatalogSnapshot final : public CatalogSnapshot {
 public:
  /// The application group whose shared folder holds the snapshots.
  static constexpr const char* kGroupIdentifier = "com.tremoline.shared";

  DefaultCatalogSnapshot(CatalogLocation location, double timestamp, std::shared_ptr<CatalogSignature> signature,
                         SnapshotStatus status = SnapshotStatus::Unset);

  const CatalogLocation& catalogLocation() const override { return catalogLocation_; }
  double timestamp() const override { return timestamp_; }
  const std::shared_ptr<CatalogSignature>& signature() const override { return signature_; }
  SnapshotStatus status() const override { return status_; }

  /// Throws SnapshotError snapshotSaveFailed; keeps the old status when the file cannot be written.
  std::filesystem::path save(SnapshotStatus status) override;
  /// "<identifier>.csnap" (Unset) or "<identifier>.milestone.csnap" (Valid) in the shared folder.
  static std::filesystem::path fileURL(const CatalogLocation& location, SnapshotStatus status);
  /// The stored Valid snapshot of the location; none when there is no such file. Throws SnapshotError.
  static std::optional<DefaultCatalogSnapshot> load(const CatalogLocation& location);

  std::string encodeJSON() const;
  /// Equal locations and exactly equal time stamps.
  bool operator==(const DefaultCatalogSnapshot& other) const {
    return catalogLocation_ == other.catalogLocation_ && timestamp_ == other.timestamp_;
  }

 private:
  CatalogLocation catalogLocation_;
  double timestamp_;
  std::shared_ptr<CatalogSignature> signature_;
  SnapshotStatus status_;
};

/// The masters and versions added, deleted or modified between two readings of a catalog.
struct CatalogChangeSet {
  std::set<std::string> addedMasters;
  std::set<std::string> deletedMasters;
  std::set<std::string> addedVersions;
  std::set<std::string> deletedVersions;
  std::set<std::string> modifiedVersions;
  bool operator==(const CatalogChangeSet&) const = default;
};

}  // namespace tremoline::kit
