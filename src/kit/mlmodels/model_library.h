#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "kit/mlmodels/conversion_model.h"

namespace tremoline::kit {

/// Which conversion models produced values during one conversion, so that its result can say
/// honestly whether predicted values were written. Thread-safe.
class ModelUsage {
 public:
  void recordPrediction(std::string_view member);
  bool anyModelUsed() const;
  std::set<std::string> usedMembers() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> used_;
};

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

 private:
  std::shared_ptr<const ModelLibrary> library_;
  std::string member_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<const ConversionModel> model_;
};

}  // namespace tremoline::kit
