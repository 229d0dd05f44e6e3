#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/mlmodels/conversion_model.h"

namespace tremoline::kit {

/// Which conversion models produced values during one conversion, so that its result can say
/// honestly whether predicted values were written. Thread-safe.
class ModelUsage {
 public:
  void recordPrediction(std::string_view member);
  /// A value was asked of a member that has no model: the caller keeps its own fallback.
  void recordMissing(std::string_view member);
  bool anyModelUsed() const;
  std::set<std::string> usedMembers() const;
  std::set<std::string> missingMembers() const;

  /// While alive, collects the members recorded missing on this thread, by any usage: what one
  /// item of a conversion went without, so that the report can name the item.
  class ItemScope {
   public:
    ItemScope();
    ~ItemScope();
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;
    const std::set<std::string>& missingMembers() const { return missing_; }

   private:
    friend class ModelUsage;
    std::set<std::string> missing_;
    ItemScope* outer_;
  };

 private:
  mutable std::mutex mutex_;
  std::set<std::string> used_;
  std::set<std::string> missing_;
};

/// What a conversion said of the settings that went without their model, one line per setting and
/// pair of applications, in a fixed order: "white balance: carried as recorded, no model for
/// Aperture → Lightroom Classic". Members outside the trained families are left out.
std::vector<std::string> modelShortfallTexts(const std::set<std::string>& missingMembers);
/// The lines for every setting group of a pair whose writer converts no setting through a model.
/// `source` and `destination` are the families' two-letter codes ("LR", "CO"); none for a pair the
/// trained families do not cover.
std::vector<std::string> modelShortfallTexts(std::string_view source, std::string_view destination);

/// A folder of model files "<member>.json".
class ModelLibrary {
 public:
  /// The models of a folder; `usage`, when given, records every prediction made through holders of
  /// this library.
  explicit ModelLibrary(std::filesystem::path folder, std::shared_ptr<ModelUsage> usage = nullptr);
  virtual ~ModelLibrary() = default;

  /// The folder "models" of the kit's resources; empty (no models) when the resources cannot be
  /// found.
  static std::filesystem::path standardFolder();

  const std::filesystem::path& folder() const { return folder_; }
  const std::shared_ptr<ModelUsage>& usage() const { return usage_; }

  /// Reads the model of a member: null when the member is unknown, has no file, or its file cannot
  /// be used (the last is logged once per load, naming the file). Each call reads the file again;
  /// holders keep the result.
  virtual std::shared_ptr<const ConversionModel> load(std::string_view member) const;

 private:
  std::filesystem::path folder_;
  std::shared_ptr<ModelUsage> usage_;
};

/// Holds one member's model for the life of the holder: the file is looked for once, on first
/// use, by exactly one thread even when several arrive together; a missing model is not looked
/// for again.
class ModelHolder {
 public:
  ModelHolder(std::shared_ptr<const ModelLibrary> library, std::string member);
  ModelHolder(const ModelHolder&) = delete;
  ModelHolder& operator=(const ModelHolder&) = delete;

  const std::string& memberName() const { return member_; }
  /// The loaded model, or null when there is none.
  const ConversionModel* model() const;
  bool isAvailable() const { return model() != nullptr; }

  /// The member's prediction from values in its input order: no value when the member has no
  /// model; throws ConversionModelError when the model cannot predict. A value produced is recorded
  /// in the library's usage.
  std::optional<double> predict(std::span<const double> values) const;
  /// The same from values named by feature (see ModelInput::fromNamedValues).
  std::optional<double> predict(const std::map<std::string, double>& namedValues) const;
  std::optional<double> predict(std::initializer_list<double> values) const {
    return predict(std::span<const double>(values.begin(), values.size()));
  }
  /// Records in the library's usage that a value was asked of this member without a model.
  void noteMissing() const;

 private:
  std::shared_ptr<const ModelLibrary> library_;
  std::string member_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<const ConversionModel> model_;
};

/// One member of a family fed by setting name: a caller names its values without the family's
/// feature prefix ("temp", "bw.red", "exp"), and the member takes those of its own inputs.
class ModelSlot {
 public:
  ModelSlot(std::shared_ptr<const ModelLibrary> library, std::string member, std::string featurePrefix);
  /// No value (recorded as missing) when the member has no model; throws ConversionModelError when
  /// it cannot predict or lacks a value for one of its inputs.
  std::optional<double> predict(const std::map<std::string, double>& settings) const;
  const ModelHolder& holder() const { return holder_; }

 private:
  std::string featurePrefix_;
  ModelHolder holder_;
};

}  // namespace tremoline::kit
