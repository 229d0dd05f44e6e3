#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tremoline::platform {

/// A settings file that cannot be written; the message names it.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A named setting with its default. T is bool, an integer type, double, std::string or a list of
/// strings.
template <class T>
struct SettingKey {
  std::string name;
  T defaultValue{};
};

/// The values a setting can hold.
using SettingValue = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

/// User settings: typed keys with defaults over a JSON object in a file
/// ($XDG_CONFIG_HOME/tremoline/settings.json, else ~/.config/tremoline/settings.json).
///
/// Each change is written at once, atomically (temporary file, then rename). A file that is not a
/// JSON object is reported (`loadError`, and the log) and read as empty; before the first change
/// replaces it, it is kept beside as "settings.json.corrupt". Thread-safe.
class Settings {
 public:
  /// Reads the file if it exists; a missing file is an empty set of settings.
  explicit Settings(std::filesystem::path file);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  static std::filesystem::path defaultPath();
  /// The process-wide settings over `defaultPath()`.
  static Settings& shared();

  const std::filesystem::path& path() const;
  /// Why the file was read as empty, when it was unreadable or corrupt.
  std::optional<std::string> loadError() const;

  /// The stored value, or the key's default when unset or of another type.
  template <class T>
  T get(const SettingKey<T>& key) const {
    auto raw = rawValue(key.name);
    if (!raw) return key.defaultValue;
    if constexpr (std::is_same_v<T, bool>) {
      if (auto* b = std::get_if<bool>(&*raw)) return *b;
    } else if constexpr (std::is_integral_v<T>) {
      if (auto* i = std::get_if<std::int64_t>(&*raw)) return static_cast<T>(*i);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (auto* d = std::get_if<double>(&*raw)) return static_cast<T>(*d);
      if (auto* i = std::get_if<std::int64_t>(&*raw)) return static_cast<T>(*i);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (auto* s = std::get_if<std::string>(&*raw)) return *s;
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      if (auto* l = std::get_if<std::vector<std::string>>(&*raw)) return *l;
    } else {
      static_assert(sizeof(T) == 0, "unsupported setting type");
    }
    return key.defaultValue;
  }

  /// Stores and writes the value; throws SettingsError when the file cannot be written (the value
  /// stays set in memory).
  template <class T>
  void set(const SettingKey<T>& key, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      setRawValue(key.name, SettingValue(value));
    } else if constexpr (std::is_integral_v<T>) {
      setRawValue(key.name, SettingValue(static_cast<std::int64_t>(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
      setRawValue(key.name, SettingValue(static_cast<double>(value)));
    } else {
      setRawValue(key.name, SettingValue(value));
    }
  }

  bool contains(std::string_view name) const;
  /// Removes the value (the default applies again) and writes the file.
  void remove(std::string_view name);

  std::optional<SettingValue> rawValue(std::string_view name) const;
  void setRawValue(std::string_view name, SettingValue value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tremoline::platform
