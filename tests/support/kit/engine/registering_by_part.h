#pragma once

// Runs in a test that register their versions a part at a time wherever reader and writer can.

#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::kit::testing {

/// Sets whether runs register by part where they can for its life, then puts back what was set.
class RegisteringByPart {
 public:
  explicit RegisteringByPart(bool able) : before_(ConversionCoordinator::registersByPartWhereAble()) {
    ConversionCoordinator::setRegistersByPartWhereAble(able);
  }
  ~RegisteringByPart() { ConversionCoordinator::setRegistersByPartWhereAble(before_); }
  RegisteringByPart(const RegisteringByPart&) = delete;
  RegisteringByPart& operator=(const RegisteringByPart&) = delete;

 private:
  bool before_;
};

}  // namespace tremoline::kit::testing
