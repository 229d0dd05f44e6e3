#pragma once

// The edits Apple Photos keeps for an asset: an adjustment property list whose "adjustmentData"
// holds a raw-DEFLATE compressed JSON document listing the edit operations. Outside input: sizes
// and depth are bounded, and a malformed entry costs only that entry.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/geometry_helpers.h"

namespace tremoline::kit {

/// A settings record of one adjustment entry.
struct PHAdjustmentContainerSettings {
  virtual ~PHAdjustmentContainerSettings() = default;
};

struct PHAdjustmentContainer {
  enum class AdjustmentType {
    crop,
    whiteBalance,
    RKRawDecodeOperation,
    smartTone,
    RKCurvesOperation,
    smartColor,
    smartBlackAndWhite,
    RKChannelMixerOperation,
    RKProSharpenOperation,
    RKNoiseReductionOperation,
  };
  static std::string_view identifier(AdjustmentType type);

  struct CropSettings final : PHAdjustmentContainerSettings {
    std::optional<std::int64_t> height, width;
    std::optional<double> straightenAngle;
    std::optional<std::int64_t> xOrigin, yOrigin, constraintWidth, constraintHeight;
    /// Not in the record's JSON: filled from the document's metadata, then from the master.
    std::optional<std::int64_t> masterWidth, masterHeight;

    std::optional<core::CGSize> size() const;
    std::optional<core::CGPoint> origin() const;
    std::optional<core::CGSize> masterSize() const;
    /// The crop is only the one straightening makes by itself (within 2 pixels). Without a master
    /// size a straightened crop does not count as automatic.
    bool isAutoCropOfStraighten() const;
  };

  struct WhiteBalance final : PHAdjustmentContainerSettings {
    static constexpr double scaleFactor = 2.0;
    std::optional<double> faceI, temperature, grayY, grayI, faceWarmth, warmTemp;
    std::optional<bool> warmFace;
    std::optional<double> tint, faceQ;
    std::optional<bool> autoValue;  // "auto"
    std::optional<double> grayWarmth, colorType, grayQ, faceStrength, warmTint;
  };

  struct SmartTone final : PHAdjustmentContainerSettings {
    static constexpr double scaleFactor = 100;
    std::optional<double> offsetShadows, inputLight, offsetHighlights, offsetLocalLight, offsetExposure,
        offsetBrightness, offsetBlackPoint, offsetContrast;
    std::optional<bool> autoValue;
    static std::optional<double> applyingScale(std::optional<double> v) { return v ? *v * scaleFactor : v; }
    static std::optional<double> removingScale(std::optional<double> v) { return v ? *v / scaleFactor : v; }
  };

  struct SmartColor final : PHAdjustmentContainerSettings {
    static constexpr double scaleFactor = 100;
    std::optional<double> offsetSaturation, inputColor, offsetCast, offsetContrast;
    static std::optional<double> applyingScale(std::optional<double> v) { return v ? *v * scaleFactor : v; }
    static std::optional<double> removingScale(std::optional<double> v) { return v ? *v / scaleFactor : v; }
  };

  struct SmartBlackAndWhite final : PHAdjustmentContainerSettings {
    std::optional<double> offsetTone, offsetGrain, offsetStrength, offsetNeutralGamma;
    std::optional<bool> autoValue;
    std::optional<double> inputBlackAndWhite;
  };

  struct CurveOperation final : PHAdjustmentContainerSettings {
    struct Point {
      double x = 0, y = 0;
      bool editable = false;
    };
    struct InputKeys {
      std::vector<Point> blueCurvePoints, RGBCurvePoints, greenCurvePoints, redCurvePoints;
    };
    std::optional<bool> autoValue;
    std::optional<InputKeys> inputKeys;
  };

  struct RKRawDecodeOperation final : PHAdjustmentContainerSettings {
    std::optional<std::map<std::string, std::string>> inputKeys;
    std::optional<bool> enabled;
    std::optional<std::string> DGOperationClassName, DGOperationIdentifier, DGOperationDisplayName;
  };

  struct RKChannelMixerOperation final : PHAdjustmentContainerSettings {
    struct InputKeys {
      std::optional<double> inputGValue, inputType, inputBValue, inputRValue;
    };
    std::optional<std::string> DGOperationDisplayName;
    std::optional<double> DGOperationVersionNumber;
    std::optional<bool> enabled;
    std::optional<std::string> DGOperationClassName;
    std::optional<InputKeys> inputKeys;
    std::optional<std::string> DGOperationIdentifier;
  };

  struct RKProSharpenOperation final : PHAdjustmentContainerSettings {
    struct InputKeys {
      std::optional<double> inputFalloff, inputSharpness, inputEdgeScale;
    };
    std::optional<bool> autoValue;
    std::optional<InputKeys> inputKeys;
    static std::optional<double> applyingScale(std::optional<double> v) { return v ? *v * 30 : v; }
    static std::optional<double> removingScale(std::optional<double> v) { return v ? *v / 30 : v; }
  };

  struct RKNoiseReductionOperation final : PHAdjustmentContainerSettings {
    struct InputKeys {
      std::optional<double> inputEdgeDetail, inputRadius;
    };
    std::optional<bool> autoValue;
    std::optional<InputKeys> inputKeys;
    static std::optional<double> applyingScale(std::optional<double> v) { return v ? *v * 50 : v; }
    static std::optional<double> removingScale(std::optional<double> v) { return v ? *v / 50 : v; }
  };

  struct VersionInfo {
    std::optional<std::string> buildNumber, appVersion;
    std::optional<std::int64_t> schemaRevision;
    std::optional<std::string> platform;
  };

  struct Metadata {
    std::optional<std::int64_t> masterWidth;
    std::optional<std::string> pipelineVersion;
    std::optional<std::int64_t> masterHeight, orientation;
  };

  struct Adjustments {
    std::optional<std::int64_t> formatVersion;
    std::optional<bool> enabled;
    /// Absent for an unrecognised identifier, and for an entry whose settings do not decode.
    std::shared_ptr<PHAdjustmentContainerSettings> settings;
    std::string identifier;
    /// True for an entry that does not decode, unless it reads as switched off: a part of the edit
    /// that cannot arrive.
    bool undecodedWhileOn = false;
  };

  std::optional<std::int64_t> formatVersion;
  std::optional<VersionInfo> versionInfo;
  std::optional<Metadata> metadata;
  std::optional<std::vector<Adjustments>> adjustments;

  /// The settings of the first entry with the kind's identifier, when of the kind's type.
  std::shared_ptr<CropSettings> cropSettings() const { return settingsOf<CropSettings>(AdjustmentType::crop); }
  std::shared_ptr<WhiteBalance> whiteBalance() const { return settingsOf<WhiteBalance>(AdjustmentType::whiteBalance); }
  std::shared_ptr<SmartTone> smartTone() const { return settingsOf<SmartTone>(AdjustmentType::smartTone); }
  std::shared_ptr<CurveOperation> curves() const {
    return settingsOf<CurveOperation>(AdjustmentType::RKCurvesOperation);
  }
  std::shared_ptr<SmartColor> smartColor() const { return settingsOf<SmartColor>(AdjustmentType::smartColor); }
  std::shared_ptr<SmartBlackAndWhite> smartBlackAndWhite() const {
    return settingsOf<SmartBlackAndWhite>(AdjustmentType::smartBlackAndWhite);
  }
  std::shared_ptr<RKProSharpenOperation> proSharpen() const {
    return settingsOf<RKProSharpenOperation>(AdjustmentType::RKProSharpenOperation);
  }
  std::shared_ptr<RKNoiseReductionOperation> noiseReduction() const {
    return settingsOf<RKNoiseReductionOperation>(AdjustmentType::RKNoiseReductionOperation);
  }
  /// `enabled` of the first entry with the kind's identifier; false without one.
  bool isEnabled(AdjustmentType type) const;

  /// Decodes the JSON document; throws CatalogError::corrupted ("Failed to decode JSON because of
  /// error ...") when the top level does not decode. A bad entry is logged and kept without settings.
  static PHAdjustmentContainer decode(std::string_view json);
  /// Inflates the raw-DEFLATE "adjustmentData" bytes, then decodes; throws CatalogError::corrupted
  /// ("Cannot decode the adjustments plist in Apple Photos") for a stream that does not inflate.
  static PHAdjustmentContainer decodeAdjustmentData(std::span<const std::uint8_t> compressed);
  /// No document for a missing file, a file that is no dictionary or one without "adjustmentData" data.
  static std::optional<PHAdjustmentContainer> loadFromAdjustmentPlist(const std::string& path);
  /// The inflated JSON of the plist, indented; nothing where any step yields nothing.
  static std::optional<std::string> adjustmentJSONText(const std::string& path);

  /// Who made the edit an adjustment plist describes.
  struct EditOrigin {
    /// "adjustmentFormatIdentifier": "com.apple.photo" for Photos' own edits.
    std::optional<std::string> formatIdentifier;
    /// "adjustmentEditorBundleID": the application that made it.
    std::optional<std::string> editorBundleID;
    /// True for an edit Photos made with its own tools (its settings can be read).
    bool isPhotosOwn() const { return !formatIdentifier || *formatIdentifier == "com.apple.photo"; }
  };
  /// The origin of the edit at `path`; none when there is no readable plist there.
  static std::optional<EditOrigin> editOrigin(const std::string& path);

 private:
  template <typename T>
  std::shared_ptr<T> settingsOf(AdjustmentType type) const {
    if (!adjustments) return nullptr;
    for (const auto& entry : *adjustments) {
      if (entry.identifier == identifier(type)) return std::dynamic_pointer_cast<T>(entry.settings);
    }
    return nullptr;
  }
};

}  // namespace tremoline::kit
