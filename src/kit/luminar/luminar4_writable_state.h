#pragma once

// The Luminar 4 edit states our writer stores for a version: the states of its history ("Original",
// "Crop: Apply", "Tremoline Import"), each a document of the same shape our reader decodes, and
// their text forms.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar4_state.h"
#include "kit/model/catalog_definitions.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

class ImageAdjustmentStack;
class MLModelContext;
struct CCT;
struct LuminarResourcePlacement;

/// A file a state needs beside it in the catalog's History/resources folder.
struct LuminarResourceToCopy {
  std::string name;
  std::string originalPath;
  /// "Luminar resource 'NAME' copied from: PATH".
  std::string description() const { return "Luminar resource '" + name + "' copied from: " + originalPath; }
  bool operator==(const LuminarResourceToCopy&) const = default;
};

/// What the history task stores of one state.
class LuminarWritableState {
 public:
  virtual ~LuminarWritableState() = default;
  virtual std::string fileName() const = 0;
  virtual bool isCurrent() const = 0;
  virtual bool isOriginal() const = 0;
  virtual std::string stateName() const = 0;
  virtual std::optional<std::string> stateData() const = 0;
  virtual std::optional<std::string> cropInfoText() const = 0;
  virtual std::int64_t imageOrientation() const = 0;
  virtual std::optional<std::vector<LuminarResourceToCopy>> resources() const = 0;
  /// The whole state as an XML property list; throws LuminarError on failure.
  virtual std::string stateText() const = 0;
};

/// A state written as a Luminar 4 or Luminar AI document: the two differ only in the form of their
/// text (Luminar AI's layers carry two keys more), which the kind below decides.
struct LuminarDocumentWritableState : LuminarWritableState {
  Luminar4State state;
  std::string _fileUUID;
  bool _isCurrent = false;
  bool _isOriginal = false;
  std::string _stateName;
  std::optional<std::string> _stateData;
  /// When set, prefixes the file name.
  std::optional<std::string> debugName;
  std::optional<std::vector<LuminarResourceToCopy>> _resources;

  std::string fileName() const override { return debugName ? *debugName + "-" + _fileUUID : _fileUUID; }
  bool isCurrent() const override { return _isCurrent; }
  bool isOriginal() const override { return _isOriginal; }
  std::string stateName() const override { return _stateName; }
  std::optional<std::string> stateData() const override { return _stateData; }
  std::optional<std::string> cropInfoText() const override;
  std::int64_t imageOrientation() const override { return state.kMPHistoryDictionaryOrientationKey; }
  std::optional<std::vector<LuminarResourceToCopy>> resources() const override { return _resources; }
  std::string stateText() const override;

 protected:
  explicit LuminarDocumentWritableState(bool luminarAI) : luminarAI_(luminarAI) {}

 private:
  bool luminarAI_;
};

struct Luminar4WritableState final : LuminarDocumentWritableState {
  Luminar4WritableState() : LuminarDocumentWritableState(false) {}
};

/// The XML property list of a value in the property-list library's own layout, written without the
/// library (state documents are many); none for a value holding dates, data or identifiers.
std::optional<std::string> luminarPlistXml(const platform::PlistValue& value);
/// The XML property list of a state document (in Luminar AI's form when asked) and of a crop description.
std::string luminarStateText(const Luminar4State& state, bool luminarAI = false);
std::string luminarCropText(const LuminarStateCropInfo& crop);
/// The crop description of a stack's crop and straighten, in Luminar's pixel frame (the file's own,
/// whole pixels): the user's crop, or the automatic crop of a straightened image; none without
/// either, or for a crop with no area (logged).
/// A crop kept as fractions of the image (a sidecar's) is placed on the pixels of `fileSize`, the
/// file's stored size, as a catalog places the same edges.
std::optional<LuminarStateCropInfo> luminarCropInfo(const ImageAdjustmentStack& stack,
                                                    std::optional<core::CGSize> fileSize = std::nullopt);
/// The EXIF orientation a state records for a stack's extra rotation and flip. With the rotation of
/// the file Luminar reads (`fileRotation`), the state turns the file to the version's own rotation,
/// so a rotation kept only in the source's catalog is kept too; without it, the stack's rotation
/// beyond its master's.
std::int64_t luminarStateOrientation(const ImageAdjustmentStack& stack,
                                     std::optional<std::int64_t> fileRotation = std::nullopt);

/// Turns the neutral adjustments of a version into its Luminar 4 history.
class Luminar4LayerStateFactory {
 public:
  struct AdjustmentSummary {
    bool hasAnyEdit = false;
    bool hasGeometryEdit = false;
    bool hasDevelopEdit = false;
    bool hasNativeEdit = false;
  };
  /// With `fileRotation`, a version turned otherwise than its file (by its catalog alone) has a
  /// geometry edit.
  static AdjustmentSummary adjustmentSummary(const VersionDefinition& version,
                                             std::optional<std::int64_t> fileRotation = std::nullopt);
  /// The states in history order, the last one current; empty for a version without edits.
  /// With `models`, the develop values are the pair's predictions where it has them.
  /// With `resources`, a Luminar source's skies are written too, and their textures listed.
  /// (Luminar AI histories come from LuminarAILayerStateFactory.)
  /// `fileRotation` as for `luminarStateOrientation`; `cct`, the master's as-shot white balance.
  static std::vector<Luminar4WritableState> writableStates(const std::string& imagePath,
                                                           const VersionDefinition& version,
                                                           const LuminarResourcePlacement* resources = nullptr,
                                                           std::optional<std::int64_t> fileRotation = std::nullopt,
                                                           std::optional<core::CGSize> fileSize = std::nullopt,
                                                           const MLModelContext* models = nullptr,
                                                           const CCT* cct = nullptr);
  /// A whole state document for one stack; with `resources`, its skies and their files in `files`.
  static Luminar4State state(const std::string& imagePath, const ImageAdjustmentStack& stack,
                             const LuminarResourcePlacement* resources = nullptr,
                             std::vector<LuminarResourceToCopy>* files = nullptr,
                             std::optional<std::int64_t> fileRotation = std::nullopt,
                             std::optional<core::CGSize> fileSize = std::nullopt,
                             const MLModelContext* models = nullptr, const CCT* cct = nullptr);
  /// The image layer and its develop, colour, landscape and black-and-white sub-layers.
  static LuminarLayerState mainLayerState(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                          const MLModelContext* models = nullptr, const CCT* cct = nullptr);
};

}  // namespace tremoline::kit
