#pragma once

// Openers show a catalog, or one version in it, in the application that owns it. The factory looks at
// a path and makes the opener that fits; each kind's folder registers how its opener is made.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// What an open-in-application action gives: a text (the catalog path) or a failure.
using CatalogOpenResult = std::variant<std::string, std::exception_ptr>;

/// An opener of one application's catalogs.
class CatalogOpener {
 public:
  virtual ~CatalogOpener() = default;
  virtual CatalogType catalogType() const = 0;
  /// Shows the version named by the text; the completion receives the catalog path or a CatalogOpenError.
  virtual void openVersion(const std::string& name, std::function<void(CatalogOpenResult)> completion) = 0;
  /// Whether the catalog is open in its application now; false when the opener cannot tell.
  virtual bool isCatalogOpenInApp() const = 0;
};

/// The outcome of an open-in-application action.
class CatalogOpenerActionStatus {
 public:
  enum class Case { OK, AppIsAlreadyOpen, Error };
  static CatalogOpenerActionStatus ok() { return {Case::OK, nullptr}; }
  static CatalogOpenerActionStatus appIsAlreadyOpen() { return {Case::AppIsAlreadyOpen, nullptr}; }
  static CatalogOpenerActionStatus error(std::exception_ptr e) { return {Case::Error, std::move(e)}; }
  Case which() const { return case_; }
  /// "OK", "AppIsAlreadyOpen", "Error".
  std::string name() const;
  std::optional<std::string> localizedErrorDescription() const;
  /// name + " (error = " + description or "-" + ")".
  std::string description() const;

 private:
  CatalogOpenerActionStatus(Case which, std::exception_ptr error) : case_(which), error_(std::move(error)) {}
  Case case_;
  std::exception_ptr error_;
};

/// Which opener a path calls for.
enum class CatalogOpenerKind {
  aperture,
  newApplePhotos,
  captureOne,
  captureOneSession,
  lightroom,
  luminar4,
  luminarAI,
  luminarNeo,
  fileSystem,
};

class CatalogOpenerFactory {
 public:
  /// Makes an opener from a path; none when it does not suit the opener.
  using Maker = std::function<std::unique_ptr<CatalogOpener>(const std::string& path)>;
  /// Finds the database of a Capture One session folder, none when there is none.
  using SessionLocator = std::function<std::optional<std::string>(const std::string& folder)>;

  /// Registers how the opener of a kind is made (called by each kind's folder).
  static void registerOpener(CatalogOpenerKind kind, Maker maker);
  static void registerSessionLocator(SessionLocator locator);

  /// The opener fitting the path; none when the path is recognised but no opener can be made. Throws
  /// CatalogError cannotLoad (nothing there), insufficientFilePrivileges or unsupportedCatalogType.
  static std::unique_ptr<CatalogOpener> getCatalogOpener(const std::string& path);
  /// The kind of opener a path calls for (the same decision, without making the opener); throws as above.
  /// None when the path is a legacy Photos library or a session folder without database.
  static std::optional<CatalogOpenerKind> openerKind(const std::string& path, std::string* openerPath = nullptr);
};

}  // namespace tremoline::kit
