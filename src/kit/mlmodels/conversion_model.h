#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/mlmodels/model_registry.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// A model file that cannot be read or a prediction that cannot be made.
class ConversionModelError : public KitError {
 public:
  enum class Case { unreadableFile, invalidModel, invalidInput, missingOutput };
  ConversionModelError(Case which, const std::string& message) : KitError(message), case_(which) {}
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// The named inputs of one prediction of one member, fixed at construction.
class ModelInput {
 public:
  /// `values` in the member's input order; throws ConversionModelError when the count differs.
  ModelInput(const ModelMember& member, std::vector<double> values);
  /// The input from values named by feature, whatever order the caller holds them in; throws
  /// ConversionModelError when a feature is missing or a name is not one of the member's.
  static ModelInput fromNamedValues(const ModelMember& member, const std::map<std::string, double>& values);

  const ModelMember& member() const { return *member_; }
  const std::vector<double>& values() const { return values_; }
  /// Exactly the member's input feature names.
  std::set<std::string> featureNames() const;
  /// The value of the input of exactly that name (case-sensitive), or no value.
  std::optional<double> featureValue(std::string_view name) const;

 private:
  const ModelMember* member_;
  std::vector<double> values_;
};

/// What a prediction returned: the provider's named values and the member's output read from them.
class ModelOutput {
 public:
  ModelOutput(const ModelMember& member, std::shared_ptr<const std::map<std::string, double>> provider);

  /// The predicted value, read from the provider once and then kept (generator members read it
  /// anew each time). Throws ConversionModelError
  /// when the provider holds no value under the output name (nothing is kept then).
  double value() const;
  /// The provider's names, passed through.
  std::set<std::string> featureNames() const;
  /// The provider's value for a name, passed through.
  std::optional<double> featureValue(std::string_view name) const;

 private:
  const ModelMember* member_;
  std::shared_ptr<const std::map<std::string, double>> provider_;
  mutable std::optional<double> cached_;
};

/// A loaded conversion model of one of our own kinds (identity, linear, polynomial, table),
/// described by a JSON file named after its member.
class ConversionModel {
 public:
  enum class Kind { identity, linear, polynomial, table };

  /// Parses and checks a model description against the member's names. Throws ConversionModelError.
  static std::shared_ptr<const ConversionModel> fromJSON(const ModelMember& member, std::string_view text);
  /// Reads a model file; throws ConversionModelError naming the file.
  static std::shared_ptr<const ConversionModel> fromFile(const ModelMember& member, const std::filesystem::path& path);

  const ModelMember& member() const { return *member_; }
  Kind kind() const { return kind_; }
  /// How the values were obtained, as the file states it.
  const std::string& provenance() const { return provenance_; }

  /// Runs the model. Throws ConversionModelError for an input of another member or a result that
  /// is not a finite number.
  ModelOutput prediction(const ModelInput& input) const;
  /// Convenience: builds the input from values in input order and reads the output value.
  double predict(std::span<const double> values) const;

  struct Term {
    double coefficient = 0;
    std::vector<int> powers;  // one per input
  };

 private:
  ConversionModel() = default;
  double evaluate(const std::vector<double>& x) const;

  const ModelMember* member_ = nullptr;
  Kind kind_ = Kind::identity;
  std::string provenance_;
  std::string outputName_;
  std::size_t inputIndex_ = 0;                     // identity, table
  double intercept_ = 0;                           // linear, polynomial
  std::vector<double> coefficients_;               // linear, one per input
  std::vector<Term> terms_;                        // polynomial
  std::vector<std::pair<double, double>> points_;  // table, increasing x
};

}  // namespace tremoline::kit
