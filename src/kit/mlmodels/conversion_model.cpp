/*
 * Loads a conversion model from JSON, checks it against the member it is meant for, and runs it on
 * that member's inputs. Loading goes from fromFile through fromJSON, which settles every index and
 * vector size so that evaluation can use them without further checks. A prediction then takes a
 * ModelInput, evaluates the formula or table, and wraps the result in a ModelOutput as a one-entry
 * map. Inputs, outputs and models keep a pointer to their member rather than a copy, so the member
 * must outlive them.
 */
#include "kit/mlmodels/conversion_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tremoline::kit {

namespace {

using nlohmann::json;

// Model files are small; these bounds keep a damaged or hostile file from exhausting memory or
// the stack of the parser.
constexpr std::uintmax_t kMaxFileSize = 4 * 1024 * 1024;
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxPoints = 100000;
constexpr std::size_t kMaxTerms = 10000;
// Limits how many times evaluate multiplies by one input within a term.
constexpr int kMaxPower = 8;

// Being noreturn, it lets the checks below use a value straight after testing it, with no else
// branch.
[[noreturn]] void invalid(const ModelMember& member, const std::string& why) {
  throw ConversionModelError(ConversionModelError::Case::invalidModel,
                             "The model of " + std::string(member.name) + " is invalid: " + why);
}

double finiteNumber(const ModelMember& member, const json& value, const std::string& what) {
  if (!value.is_number()) invalid(member, what + " is not a number");
  double number = value.get<double>();
  if (!std::isfinite(number)) invalid(member, what + " is not finite");
  return number;
}

// Resolves a feature name to its position once, at load time, so evaluation works on indices
// alone. A null value, which callers pass for an absent key, is refused here as not being a name.
std::size_t inputOf(const ModelMember& member, const json& value, const std::string& what) {
  if (!value.is_string()) invalid(member, what + " is not a feature name");
  auto index = member.inputIndex(value.get<std::string>());
  if (!index) invalid(member, what + " \"" + value.get<std::string>() + "\" is not one of its inputs");
  return *index;
}

}  // namespace

ModelInput::ModelInput(const ModelMember& member, std::vector<double> values)
    : member_(&member), values_(std::move(values)) {
  // evaluate indexes the values by input position without checking, so the count has to be right
  // from here on.
  if (values_.size() != member.inputs.size()) {
    throw ConversionModelError(ConversionModelError::Case::invalidInput,
                               std::string(member.name) + " takes " + std::to_string(member.inputs.size()) +
                                   " inputs, not " + std::to_string(values_.size()));
  }
}

// Places each value at its feature's position: for inputs {a, b}, the map {b: 2, a: 1} becomes {1,
// 2}. Unknown names are reported before missing ones, because the whole map is walked first.
ModelInput ModelInput::fromNamedValues(const ModelMember& member, const std::map<std::string, double>& values) {
  std::vector<double> ordered(member.inputs.size(), 0.0);
  // Presence is tracked separately because 0.0 is a legitimate value and cannot mark a gap.
  std::vector<bool> filled(member.inputs.size(), false);
  for (const auto& [name, value] : values) {
    auto index = member.inputIndex(name);
    if (!index) {
      throw ConversionModelError(ConversionModelError::Case::invalidInput,
                                 "\"" + name + "\" is not an input of " + std::string(member.name));
    }
    ordered[*index] = value;
    filled[*index] = true;
  }
  for (std::size_t i = 0; i < filled.size(); ++i) {
    if (!filled[i]) {
      throw ConversionModelError(
          ConversionModelError::Case::invalidInput,
          std::string(member.name) + " needs its input \"" + std::string(member.inputs[i]) + "\"");
    }
  }
  return ModelInput(member, std::move(ordered));
}

// The set is sorted by name, so its order says nothing about the positions in values().
std::set<std::string> ModelInput::featureNames() const { return {member_->inputs.begin(), member_->inputs.end()}; }

std::optional<double> ModelInput::featureValue(std::string_view name) const {
  auto index = member_->inputIndex(name);
  if (!index) return std::nullopt;
  return values_[*index];
}

ModelOutput::ModelOutput(const ModelMember& member, std::shared_ptr<const std::map<std::string, double>> provider)
    : member_(&member), provider_(std::move(provider)) {}

double ModelOutput::value() const {
  if (cached_) return *cached_;
  // The generator members keep no value of their own: every read asks the provider.
  const bool keeps = !std::string_view(member_->name).ends_with("_Generator");
  std::optional<double> found;
  // A member that declares an output is read strictly by that name. Without one, the provider's
  // value is accepted only if it is the sole entry; with none or several the choice would be
  // ambiguous and the read fails.
  if (member_->output) {
    found = featureValue(*member_->output);
  } else if (provider_ && provider_->size() == 1) {
    found = provider_->begin()->second;
  }
  if (!found) {
    throw ConversionModelError(ConversionModelError::Case::missingOutput,
                               "The prediction of " + std::string(member_->name) + " holds no output value");
  }
  if (keeps) cached_ = found;
  return *found;
}

std::set<std::string> ModelOutput::featureNames() const {
  std::set<std::string> names;
  if (provider_) {
    for (const auto& [name, value] : *provider_) names.insert(name);
  }
  return names;
}

std::optional<double> ModelOutput::featureValue(std::string_view name) const {
  if (!provider_) return std::nullopt;
  auto it = provider_->find(std::string(name));
  if (it == provider_->end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<const ConversionModel> ConversionModel::fromJSON(const ModelMember& member, std::string_view text) {
  json document;
  try {
    json::parser_callback_t limitDepth = [&member](int depth, json::parse_event_t, json&) {
      // This throws a ConversionModelError, not a json exception, so it passes the catch below and
      // keeps its own message.
      if (depth > kMaxDepth) invalid(member, "it is nested too deeply");
      return true;
    };
    document = json::parse(text.begin(), text.end(), limitDepth);
  } catch (const json::exception& error) {
    invalid(member, std::string("it is not JSON (") + error.what() + ")");
  }
  if (!document.is_object()) invalid(member, "it is not a JSON object");

  // The constructor is private, which rules out make_shared; the object stays mutable here and is
  // handed out as const.
  auto model = std::shared_ptr<ConversionModel>(new ConversionModel());
  model->member_ = &member;

  auto memberName = document.find("member");
  if (memberName == document.end() || !memberName->is_string() || memberName->get<std::string>() != member.name) {
    invalid(member, "it names another member");
  }
  // The file repeats the member's feature names so that a model made for other inputs is refused
  // rather than fed values in the wrong places.
  auto inputs = document.find("inputs");
  if (inputs == document.end() || !inputs->is_array() || inputs->size() != member.inputs.size()) {
    invalid(member, "its inputs differ from the member's");
  }
  for (std::size_t i = 0; i < member.inputs.size(); ++i) {
    if (!(*inputs)[i].is_string() || (*inputs)[i].get<std::string>() != member.inputs[i]) {
      invalid(member, "its inputs differ from the member's");
    }
  }
  auto output = document.find("output");
  if (output == document.end() || !output->is_string() || output->get<std::string>().empty()) {
    invalid(member, "it names no output");
  }
  model->outputName_ = output->get<std::string>();
  // A member with no declared output accepts whatever name the file gives; a declared one must
  // match, or ModelOutput::value would not find the entry that prediction stores.
  if (member.output && model->outputName_ != *member.output) invalid(member, "its output differs from the member's");
  // Provenance is optional: an absent or non-string entry leaves it empty and does not refuse the
  // model.
  if (auto provenance = document.find("provenance"); provenance != document.end() && provenance->is_string()) {
    model->provenance_ = provenance->get<std::string>();
  }

  auto kind = document.find("kind");
  if (kind == document.end() || !kind->is_string()) invalid(member, "it has no kind");
  const std::string kindName = kind->get<std::string>();
  const std::size_t n = member.inputs.size();
  if (kindName == "identity") {
    model->kind_ = Kind::identity;
    model->inputIndex_ = inputOf(member, document.value("input", json()), "its input");
  } else if (kindName == "linear") {
    model->kind_ = Kind::linear;
    // An absent intercept counts as 0, while one that is present but not a number is refused.
    model->intercept_ = finiteNumber(member, document.value("intercept", json(0)), "its intercept");
    // Inputs the file does not mention keep coefficient 0 and so add nothing, yet the vector still
    // has one entry per input, as evaluate requires.
    model->coefficients_.assign(n, 0.0);
    auto coefficients = document.find("coefficients");
    if (coefficients == document.end() || !coefficients->is_object()) invalid(member, "it has no coefficients");
    for (const auto& [name, value] : coefficients->items()) {
      model->coefficients_[inputOf(member, json(name), "coefficient")] =
          finiteNumber(member, value, "the coefficient of " + name);
    }
  } else if (kindName == "polynomial") {
    model->kind_ = Kind::polynomial;
    model->intercept_ = finiteNumber(member, document.value("intercept", json(0)), "its intercept");
    auto terms = document.find("terms");
    if (terms == document.end() || !terms->is_array()) invalid(member, "it has no terms");
    if (terms->size() > kMaxTerms) invalid(member, "it has too many terms");
    for (const auto& item : *terms) {
      if (!item.is_object()) invalid(member, "a term is not an object");
      Term term;
      term.coefficient = finiteNumber(member, item.value("coefficient", json()), "a term's coefficient");
      // An input the term does not name keeps power 0 and leaves the product alone, so a term with
      // an empty powers object is a constant.
      term.powers.assign(n, 0);
      auto powers = item.find("powers");
      if (powers == item.end() || !powers->is_object()) invalid(member, "a term has no powers");
      for (const auto& [name, value] : powers->items()) {
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > kMaxPower) {
          invalid(member, "the power of " + name + " is not a whole number from 0 to " + std::to_string(kMaxPower));
        }
        term.powers[inputOf(member, json(name), "power")] = value.get<int>();
      }
      model->terms_.push_back(std::move(term));
    }
  } else if (kindName == "table") {
    model->kind_ = Kind::table;
    model->inputIndex_ = inputOf(member, document.value("input", json()), "its input");
    auto points = document.find("points");
    if (points == document.end() || !points->is_array() || points->size() < 2) {
      invalid(member, "its table has fewer than two points");
    }
    if (points->size() > kMaxPoints) invalid(member, "its table has too many points");
    for (const auto& point : *points) {
      if (!point.is_array() || point.size() != 2) invalid(member, "a table point is not a pair");
      double x = finiteNumber(member, point[0], "a table point");
      double y = finiteNumber(member, point[1], "a table point");
      // Strict order also refuses a repeated x, which would make evaluate divide by zero between
      // two equal points.
      if (!model->points_.empty() && x <= model->points_.back().first) {
        invalid(member, "its table is not in increasing order");
      }
      model->points_.emplace_back(x, y);
    }
  } else {
    invalid(member, "its kind \"" + kindName + "\" is unknown");
  }
  return model;
}

std::shared_ptr<const ConversionModel> ConversionModel::fromFile(const ModelMember& member,
                                                                 const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports a missing file through error, so that it surfaces as
  // unreadableFile and not as a filesystem exception.
  auto size = std::filesystem::file_size(path, error);
  if (error) {
    throw ConversionModelError(ConversionModelError::Case::unreadableFile,
                               "Cannot read the model file " + path.string() + ": " + error.message());
  }
  if (size > kMaxFileSize) {
    throw ConversionModelError(ConversionModelError::Case::unreadableFile,
                               "The model file " + path.string() + " is too large");
  }
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw ConversionModelError(ConversionModelError::Case::unreadableFile,
                               "Cannot open the model file " + path.string());
  }
  std::ostringstream text;
  // An empty file yields empty text, which fromJSON then refuses as not being JSON.
  text << stream.rdbuf();
  try {
    return fromJSON(member, text.str());
  } catch (const ConversionModelError& failure) {
    // Rethrown with the same case, so callers can still tell the failures apart, and with the path
    // that fromJSON does not know.
    throw ConversionModelError(failure.errorCase(), std::string(failure.what()) + " (" + path.string() + ")");
  }
}

// Expects x to hold one value per member input, in the member's order.
double ConversionModel::evaluate(const std::vector<double>& x) const {
  switch (kind_) {
    case Kind::identity:
      return x[inputIndex_];
    case Kind::linear: {
      double sum = intercept_;
      for (std::size_t i = 0; i < x.size(); ++i) sum += coefficients_[i] * x[i];
      return sum;
    }
    case Kind::polynomial: {
      double sum = intercept_;
      for (const auto& term : terms_) {
        // With coefficient 2, powers {2, 1} and inputs {3, 5}, the term is 2 * 3 * 3 * 5 = 90.
        double product = term.coefficient;
        for (std::size_t i = 0; i < x.size(); ++i) {
          for (int p = 0; p < term.powers[i]; ++p) product *= x[i];
        }
        sum += product;
      }
      return sum;
    }
    case Kind::table: {
      // Piecewise linear, held constant beyond the first and last points.
      double v = x[inputIndex_];
      // NaN fails both end comparisons below and would make the search return end(), which must
      // not be dereferenced. Returned as it is, it is refused by prediction. An infinite input, in
      // contrast, is held to an end value.
      if (std::isnan(v)) return v;
      if (v <= points_.front().first) return points_.front().second;
      if (v >= points_.back().first) return points_.back().second;
      // Finds the first point beyond v. As v now lies strictly between the ends, this is neither
      // the first point nor end(), so both neighbours exist. Between (0, 0) and (10, 100), v = 2.5
      // gives t = 0.25 and the result 25; a v equal to an inner point gives t = 0 and that point's
      // own y.
      auto upper = std::upper_bound(points_.begin(), points_.end(), v,
                                    [](double value, const auto& point) { return value < point.first; });
      auto lower = upper - 1;
      double t = (v - lower->first) / (upper->first - lower->first);
      return lower->second + t * (upper->second - lower->second);
    }
  }
  return 0;
}

ModelOutput ConversionModel::prediction(const ModelInput& input) const {
  // Comparing addresses first spares the name comparison in the usual case; a separate member
  // object of the same name is accepted too.
  if (&input.member() != member_ && input.member().name != member_->name) {
    throw ConversionModelError(
        ConversionModelError::Case::invalidInput,
        "An input of " + std::string(input.member().name) + " was given to " + std::string(member_->name));
  }
  double result = evaluate(input.values());
  // Finite inputs can still overflow in a sum or product, so the result is tested and not the
  // inputs.
  if (!std::isfinite(result)) {
    throw ConversionModelError(ConversionModelError::Case::invalidInput,
                               std::string(member_->name) + " gave no finite value for its inputs");
  }
  // Exactly one entry is stored, which is what lets ModelOutput::value read members that declare
  // no output name.
  auto provider = std::make_shared<std::map<std::string, double>>();
  provider->emplace(outputName_, result);
  return ModelOutput(*member_, std::move(provider));
}

double ConversionModel::predict(std::span<const double> values) const {
  // The ModelInput constructor checks the count, so a span of the wrong length throws invalidInput
  // before anything is evaluated.
  return prediction(ModelInput(*member_, std::vector<double>(values.begin(), values.end()))).value();
}

}  // namespace tremoline::kit
