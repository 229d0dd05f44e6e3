#pragma once

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "kit/conversion/destination_space.h"

namespace tremoline::tests {

/// While it lives, copies whose target's name is one of `names` fail as a vanished source's read would.
struct FailingCopies {
  explicit FailingCopies(std::set<std::string> names) {
    kit::setCopyFaultForTesting([names = std::move(names)](const std::string& target) {
      return names.count(std::filesystem::path(target).filename().string()) ? ENOENT : 0;
    });
  }
  ~FailingCopies() { kit::setCopyFaultForTesting({}); }
  FailingCopies(const FailingCopies&) = delete;
  FailingCopies& operator=(const FailingCopies&) = delete;
};

}  // namespace tremoline::tests
