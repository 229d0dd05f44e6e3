#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"

namespace tremoline::kit {

class CatalogHelper;
class CatalogCreator;
class CatalogCreatorOptions;
struct CatalogCreationState;
struct DestinationCapabilities;
struct DestinationLossItems;

/// What one whole conversion run ends with.
struct ConversionRunOutcome {
  std::optional<CatalogCreatorResult> result;
  /// The failure of preparation or export, when there was one.
  std::exception_ptr error;
  /// Why the run stopped when the destination filled up ("no space left on DEVICE ..."); the
  /// result then reads as cancelled.
  std::optional<std::string> outOfSpace;
};

/// Runs a whole conversion of the (not yet loaded) reader into `creator`: prepares a coordinator,
/// exports, and hands every progress state to `onState`. `cancel`, when set, is polled between
/// states and, once true, cancels the run through the coordinator. `onPrepared` is called once
/// preparation has ended, failed or not, before any export starts.
ConversionRunOutcome runConversion(const std::shared_ptr<CatalogHelper>& reader,
                                   const std::shared_ptr<CatalogCreator>& creator,
                                   const std::function<void(const CatalogCreationState&)>& onState = {},
                                   const std::function<bool()>& cancel = {},
                                   const std::function<void()>& onPrepared = {});

/// What a conversion of `reader` into the destination of `capabilities` would lose, found as the run
/// finds it (the source read as a conversion reads it) but with no writer: nothing is written.
/// `options`, when given, are those the run would give its writer (where it places copies). Throws
/// the error of reading the source.
std::vector<DestinationLossItems> foreseeDestinationLosses(const std::shared_ptr<CatalogHelper>& reader,
                                                           const DestinationCapabilities& capabilities,
                                                           const CatalogCreatorOptions* options = nullptr);

/// One information issue per copy that took another name for a file of its planned name already in
/// its folder: the item under its planned name, and the name it was copied as (`renamedCopyText`).
void addRenamedCopies(CatalogCreatorResult& result, const std::vector<std::pair<std::string, std::string>>& renamed);
/// "A file of this name was there already in its folder: copied as "NAME"".
std::string renamedCopyText(const std::string& newName);
/// The same for a name no file can have there (with a backslash or a control character, or too long).
std::string unusableNameCopyText(const std::string& newName);

}  // namespace tremoline::kit
