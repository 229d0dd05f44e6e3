#pragma once

#include <stdexcept>
#include <string>

namespace tremoline::kit {

/// Common base of every error the catalog kit throws. Derived classes carry their own case
/// (an enumeration) and override localizedDescription() with the user-facing text.
class KitError : public std::runtime_error {
 public:
  /// `message` is the technical text (what() returns it); it names the file or record involved.
  explicit KitError(const std::string& message) : std::runtime_error(message) {}
  ~KitError() override = default;

  KitError(const KitError&) = default;
  KitError& operator=(const KitError&) = default;

  /// Text suitable for showing to a user; by default the technical message.
  virtual std::string localizedDescription() const { return what(); }
};

/// The user-facing text of any error: a kit error's localized description, else what().
inline std::string localizedDescriptionOf(const std::exception& error) {
  if (const auto* kit = dynamic_cast<const KitError*>(&error)) return kit->localizedDescription();
  return error.what();
}

}  // namespace tremoline::kit
