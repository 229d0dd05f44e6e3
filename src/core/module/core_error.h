#pragma once

#include <stdexcept>
#include <string>

namespace tremoline::core {

/// The foundation library's error. Its one case, MLError, carries the reason text, which is
/// also what() gives.
class CoreError : public std::runtime_error {
 public:
  enum class Case { MLError };

  static CoreError MLError(std::string reason) { return CoreError(Case::MLError, std::move(reason)); }

  Case errorCase() const { return case_; }
  const std::string& reason() const { return reason_; }

 private:
  CoreError(Case c, std::string reason) : std::runtime_error(reason), case_(c), reason_(std::move(reason)) {}
  Case case_;
  std::string reason_;
};

}  // namespace tremoline::core
