#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kit/mlmodels/model_registry.h"

namespace tremoline::testing {

// A linear model of a member over its registered inputs: intercept + Σ c·x. The numbers are
// written as text: the stream's locale may group digits.
inline void writeMemberModel(const std::filesystem::path& folder, const std::string& member,
                             const std::map<std::string, std::string>& weights, const std::string& intercept = "0") {
  const kit::ModelMember* descriptor = kit::findModelMember(member);
  ASSERT_TRUE(descriptor) << member;
  std::string inputs, coefficients;
  for (const auto& input : descriptor->inputs) inputs += (inputs.empty() ? "\"" : ", \"") + std::string(input) + "\"";
  for (const auto& [name, weight] : weights)
    coefficients += (coefficients.empty() ? "\"" : ", \"") + name + "\": " + weight;
  std::ofstream(folder / (member + ".json"))
      << "{\"member\": \"" << member << "\", \"inputs\": [" << inputs << "], \"output\": \""
      << std::string(*descriptor->output) << "\", \"kind\": \"linear\", \"intercept\": " << intercept
      << ", \"coefficients\": {" << coefficients << "}}";
}

}  // namespace tremoline::testing
