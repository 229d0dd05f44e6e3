#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Cancellation and lost internal state of the catalog layer.
class CoreError : public KitError {
 public:
  enum class Case { operationCancelledByUser, instanceMissing };

  static CoreError operationCancelledByUser(std::string detail);
  static CoreError instanceMissing();

  Case errorCase() const { return case_; }
  /// The detail of operationCancelledByUser; empty otherwise.
  const std::string& payload() const { return payload_; }
  /// The localised text of "CoreError.<case>.localizedDescription", its "%@" filled with the payload.
  std::string localizedDescription() const override;

 private:
  CoreError(Case errorCase, std::string payload);
  Case case_;
  std::string payload_;
};

/// Every failure of reading, preparing, comparing or saving a catalog.
class CatalogError : public KitError {
 public:
  enum class Case {
    unsupportedVersion,
    cannotLoad,
    cannotPrepare,
    cannotResolvePath,
    notImplemented,
    corrupted,
    cannotComputeSignature,
    cannotLoadForComparison,
    cannotAccessFaces,
    cannotAccessDetectedFaces,
    cannotCreatePreview,
    cannotAccessMaster,
    cannotAccessVersion,
    cannotSave,
    insufficientFilePrivileges,
    unsupportedCatalogType,
    lockedByAnotherApp,
    mastersRequestInterrupted,
    cannotBuildLocation,
    cannotCompareDistinctCatalogTypes,
    cannotCompareDistinctCatalogs,
    unexpectedFaceDefinition,
    noSuchFaceName,
  };

  /// An object of the wrong kind handed to a catalog call.
  enum class CatalogAPIError { unexpectedObjectPassedToCatalogAPI };
  /// Failures of reading masters; the error type of master-read events.
  enum class CatalogReadError {
    inconsistentData,
    missingFilePath,
    missingUniqueIdentifier,
    accessIsLocked,
    failedToAcquireLock
  };

  /// A case with its text payload (version, reason, feature, detail or catalog name).
  CatalogError(Case errorCase, std::string payload);
  /// A case without payload.
  explicit CatalogError(Case errorCase);

  static CatalogError unsupportedVersion(std::string version) { return {Case::unsupportedVersion, std::move(version)}; }
  static CatalogError cannotLoad(std::string reason) { return {Case::cannotLoad, std::move(reason)}; }
  static CatalogError cannotPrepare(std::string reason) { return {Case::cannotPrepare, std::move(reason)}; }
  static CatalogError cannotResolvePath(std::string reason) { return {Case::cannotResolvePath, std::move(reason)}; }
  static CatalogError notImplemented(std::string feature) { return {Case::notImplemented, std::move(feature)}; }
  static CatalogError corrupted(std::string detail) { return {Case::corrupted, std::move(detail)}; }
  static CatalogError cannotSave(std::string reason) { return {Case::cannotSave, std::move(reason)}; }

  Case errorCase() const { return case_; }
  /// Whether the case carries a text payload (the fourteen first cases).
  static bool hasPayload(Case errorCase);
  const std::string& payload() const { return payload_; }
  /// "CatalogError.<case>.localizedDescription".
  static std::string localizationKey(Case errorCase);
  static std::string_view caseName(Case errorCase);
  /// The localised text of the case's key, its "%@" filled with the payload.
  std::string localizedDescription() const override;

 private:
  Case case_;
  std::string payload_;
};

std::string_view caseName(CatalogError::CatalogReadError error);
std::string_view caseName(CatalogError::CatalogAPIError error);

/// The thrown form of CatalogError::CatalogAPIError: an object of the wrong kind was handed to a
/// catalog call. It has no text of its own; what() is the generic description with the detail.
class CatalogAPIError final : public KitError {
 public:
  using Case = CatalogError::CatalogAPIError;
  explicit CatalogAPIError(Case errorCase, const std::string& detail = {});
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// Failures of the catalog-snapshot store.
class SnapshotError : public KitError {
 public:
  enum class Case {
    snapshotSaveFailed,
    snapshotLoadFailed,
    snapshotNotFound,
    snapshotRequiresALoadedCatalog,
    snapshotCouldNotInferCatalogLocation,
    snapshotCriticalError,
  };
  SnapshotError(Case errorCase, std::string reason = {});
  Case errorCase() const { return case_; }
  const std::string& reason() const { return reason_; }

 private:
  Case case_;
  std::string reason_;
};

/// Failures of opening a catalog or one of its versions in its own application.
class CatalogOpenError : public KitError {
 public:
  enum class Case {
    failedToCreateAndCompileAppleScript,
    unexpectedError,
    targetAppIsNotInstalled,
    failedToOpenTheCatalog,
    failedToPrepareForOpening,
    failedToFindVersionForOpening,
  };
  CatalogOpenError(Case errorCase, std::string reason = {});
  Case errorCase() const { return case_; }
  const std::string& reason() const { return reason_; }

 private:
  Case case_;
  std::string reason_;
};

}  // namespace tremoline::kit
