#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace tremoline::core {

/// An exception raised inside tryCatchingException(), turned into an ordinary error: domain
/// "Try", code 1, the caught exception under userInfo "exception".
class TryError : public std::runtime_error {
 public:
  explicit TryError(std::exception_ptr exception);

  const std::string& domain() const { return domain_; }
  int code() const { return 1; }
  /// The very exception that was raised (the "exception" entry of the user info).
  std::exception_ptr exception() const { return exception_; }

 private:
  std::string domain_ = "Try";
  std::exception_ptr exception_;
};

/// Runs blocks under exception handling, for calls of libraries that report failure by throwing
/// where our callers expect an error value.
struct WBTry {
  /// Runs `tryBlock`; an exception it raises goes to `catchAndRethrow` (when given), which decides
  /// whether it is raised again (true) or dropped. `finallyBlock` runs in every case, before the
  /// exception is raised again.
  static void tryBlock(const std::function<void()>& tryBlock,
                       const std::function<bool(std::exception_ptr)>& catchAndRethrow = {},
                       const std::function<void()>& finallyBlock = {});
};

/// Runs the closure; any exception it raises becomes a TryError. What the closure did before
/// the exception stays done.
void tryCatchingException(const std::function<void()>& body);

}  // namespace tremoline::core
