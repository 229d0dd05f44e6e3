#pragma once

// Capture One style files made from Lightroom develop presets: "<styles>/Migrated By Tremoline/
// <collection>/<name>.costyle", an XML list of style keys.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/reader/metadata_sync.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

class ModelLibrary;

/// Why a style was not made.
class CaptureOneStyleCreatorError : public KitError {
 public:
  enum class Case {
    cannotAccessDefaultLocationForStyles,
    unsupportedSource,
    sourcePresetDefinitionNotFound,
    sourcePresetFailedToLoad,
    styleExists
  };
  CaptureOneStyleCreatorError(Case which, std::string message) : KitError(std::move(message)), case_(which) {}
  Case which() const { return case_; }

 private:
  Case case_;
};

/// A style ready to be saved.
struct CaptureOneStyleDocument {
  std::string text;
  std::string name;
  /// The folder the file goes into; empty without a styles folder.
  std::string destinationFolder;
  /// The file's name when another style of the run holds "<name>.costyle".
  std::string fileName;
  /// The file "<destinationFolder>/<name>.costyle", or `fileName` there.
  std::filesystem::path filePath() const;
  /// Creates the folders and writes the file; an existing file is never replaced.
  void save() const;
};

/// Builds style documents below one styles folder.
class CaptureOneStyleCreator {
 public:
  /// With `collections`, each collection's folder is the one the run gives its name.
  explicit CaptureOneStyleCreator(std::string stylesFolder, DistinctFolderNames* collections = nullptr)
      : stylesFolder_(std::move(stylesFolder)), collections_(collections) {}

  /// "<styles>/Migrated By Tremoline/<collection>", each name one safe path component, and with
  /// `collections` one folder per name ("B/W" and "B_W" are two).
  std::string destinationFolder(const std::string& collection) const;
  std::filesystem::path stylePath(const std::string& name, const std::string& collection) const;
  /// Where the style of a name goes: the style an earlier run wrote for it (with its UUID), else the
  /// first free file. Names that differ can make one file name ("B/W" and "B_W", or "Vivid" and
  /// "vivid" on a Mac's disk): a file holding another name, or one `taken` by the run, is passed
  /// over for "<name> 2.costyle" and on, in the order every run tries them.
  struct Place {
    std::filesystem::path file;
    std::optional<std::string> existingUUID;
  };
  Place stylePlace(const std::string& name, const std::string& collection,
                   const std::function<bool(const std::filesystem::path&)>& taken = {}) const;
  /// The UUID of a style an earlier run wrote for this name and collection; none when there is none.
  std::optional<std::string> existingStyleUUID(const std::string& name, const std::string& collection) const;
  /// The style of a Lightroom preset definition.
  CaptureOneStyleDocument makeStyle(const PresetDefinition& preset, const std::string& uuid) const;

  /// The style's XML text from develop settings. The four recoveries go through a Lightroom →
  /// Capture One dynamic-range holder of its own over `models` (the standard models when null); a
  /// recovery without its model keeps the preset's value, one whose model fails is left out.
  static std::string styleText(const PhotoDevelopmentAdjustment& develop, const std::string& name,
                               const std::string& uuid, std::shared_ptr<const ModelLibrary> models = nullptr);
  /// "&", "<", ">", "'", '"' and line feeds as XML escapes.
  static std::string escaped(const std::string& text);

 private:
  std::string stylesFolder_;
  DistinctFolderNames* collections_;
};

/// The coordinator's key of the style made from a preset: the collection is part of it, so two
/// presets of one name in two collections are two styles.
std::string presetStyleKey(const std::string& collection, const std::string& name);

/// Writes the style of one preset after the catalog's files.
class CaptureOneStyleCreationTask final : public RunnableCoordinatorTask {
 public:
  /// `fileName` is the style file's name the run chose (empty: "<name>.costyle"), `folder` the folder
  /// it chose for the preset's collection (empty: the collection's name made safe).
  CaptureOneStyleCreationTask(PresetDefinition preset, std::string uuid, std::string stylesFolder,
                              std::string fileName = {}, std::string folder = {})
      : preset_(std::move(preset)),
        uuid_(std::move(uuid)),
        stylesFolder_(std::move(stylesFolder)),
        fileName_(std::move(fileName)),
        folder_(std::move(folder)) {}
  std::string description() const override { return "CaptureOneStyleCreationTask"; }
  std::string debugDescription() const override {
    return "CaptureOneStyleCreationTask for preset " + preset_.description() + " ";
  }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  PresetDefinition preset_;
  std::string uuid_;
  std::string stylesFolder_;
  std::string fileName_;
  std::string folder_;
};

}  // namespace tremoline::kit
