/*
 * Keeps named settings in memory and mirrors them in a JSON file. The constructor loads the file
 * once; each change then rewrites the whole file while the mutex is held. Entries of shapes the
 * value type cannot hold are kept apart and written back with the rest. A file that could not be
 * loaded is moved aside before the first write, and new content replaces the old by a rename.
 */
#include "platform/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/logging/platform_log.h"

namespace tremoline::platform {
namespace {

std::optional<SettingValue> fromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return SettingValue(j.get<bool>());
  // Integers are tested apart from floats so that the type survives a round trip: 2 stays an
  // integer and 2.0 a double.
  if (j.is_number_integer()) return SettingValue(j.get<std::int64_t>());
  if (j.is_number_float()) return SettingValue(j.get<double>());
  if (j.is_string()) return SettingValue(j.get<std::string>());
  if (j.is_array()) {
    std::vector<std::string> list;
    for (const auto& e : j) {
      // One element that is not a string rejects the whole array, so ["a", 1] ends up among the
      // foreign entries, while an empty array is an empty list.
      if (!e.is_string()) return std::nullopt;
      list.push_back(e.get<std::string>());
    }
    return SettingValue(std::move(list));
  }
  return std::nullopt;
}

nlohmann::json toJson(const SettingValue& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}

}  // namespace

struct Settings::Impl {
  std::filesystem::path file;
  mutable std::mutex mutex;
  // Values we understand, plus entries of other shapes kept as they were so a save loses nothing.
  std::map<std::string, SettingValue, std::less<>> values;
  nlohmann::json foreign = nlohmann::json::object();
  std::optional<std::string> loadError;
  bool corruptFileInPlace = false;

  void load() {
    std::error_code ec;
    // A file that does not exist yet is the normal first start and sets no error.
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      loadError = "Cannot read the settings file " + file.string() + ": " + std::strerror(errno);
      corruptFileInPlace = true;
      return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    nlohmann::json json = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      loadError = "The settings file " + file.string() + " is not a JSON object; its settings are ignored";
      corruptFileInPlace = true;
      return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (auto v = fromJson(it.value())) {
        values.insert_or_assign(it.key(), std::move(*v));
      } else {
        foreign[it.key()] = it.value();
      }
    }
  }

  // Takes no lock itself; the caller must hold the mutex, since both maps are read here.
  void save() {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) throw SettingsError("Cannot create the folder of the settings file " + file.string() + ": " + ec.message());
    if (corruptFileInPlace) {
      // Keep the unreadable file for the user instead of overwriting it silently.
      auto aside = file;
      aside += ".corrupt";
      std::filesystem::rename(file, aside, ec);
      // A failed rename matters only while the file is still there; if it has gone, nothing can be
      // overwritten.
      if (ec && std::filesystem::exists(file)) {
        throw SettingsError("Cannot keep the unreadable settings file " + file.string() + " aside: " + ec.message());
      }
      TREMOLINE_PLATFORM_LOG(LogLevel::warning, "The unreadable settings file was kept as " + aside.string());
      corruptFileInPlace = false;
    }
    nlohmann::json json = foreign;
    for (const auto& [k, v] : values) json[k] = toJson(v);
    std::string text = json.dump(2) + "\n";

    auto temp = file;
    temp += ".tmp-XXXXXX";
    // mkstemp replaces the X characters in this buffer with the name it chose. The temporary file
    // lies in the target's folder, so the final rename stays within that folder and swaps the
    // content in one step.
    std::string tempName = temp.string();
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) throw SettingsError("Cannot write the settings file " + file.string() + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
      // A write may accept only part of the text, so the loop continues from what is done, and an
      // interrupted call is repeated.
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // The later calls can overwrite errno, so the first failure's code is saved for the message.
    int savedErrno = errno;
    // The data must reach the disk before the rename, or a crash could leave the settings name on
    // incomplete content.
    if (ok && ::fsync(fd) != 0) {
      ok = false;
      savedErrno = errno;
    }
    if (::close(fd) != 0 && ok) {
      ok = false;
      savedErrno = errno;
    }
    if (!ok || ::rename(tempName.c_str(), file.c_str()) != 0) {
      if (ok) savedErrno = errno;
      ::unlink(tempName.c_str());
      throw SettingsError("Cannot write the settings file " + file.string() + ": " + std::strerror(savedErrno));
    }
  }
};

Settings::Settings(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->load();
  if (impl_->loadError) TREMOLINE_PLATFORM_LOG(LogLevel::error, *impl_->loadError);
}

Settings::~Settings() = default;

std::filesystem::path Settings::defaultPath() {
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is ignored, since the path would then depend on the working
  // directory. With HOME as "/home/me" the result is "/home/me/.config/tremoline/settings.json".
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "tremoline" / "settings.json";
}

Settings& Settings::shared() {
  static Settings settings(defaultPath());
  return settings;
}

const std::filesystem::path& Settings::path() const { return impl_->file; }

std::optional<std::string> Settings::loadError() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->loadError;
}

bool Settings::contains(std::string_view name) const {
  std::lock_guard lock(impl_->mutex);
  // Foreign entries do not count: a name whose value is a JSON object in the file gives false
  // here.
  return impl_->values.find(name) != impl_->values.end();
}

void Settings::remove(std::string_view name) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(name);
  // An unknown name returns before the save, so the file is not rewritten for nothing.
  if (it == impl_->values.end()) return;
  impl_->values.erase(it);
  impl_->save();
}

std::optional<SettingValue> Settings::rawValue(std::string_view name) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(name);
  if (it == impl_->values.end()) return std::nullopt;
  return it->second;
}

void Settings::setRawValue(std::string_view name, SettingValue value) {
  std::lock_guard lock(impl_->mutex);
  impl_->values.insert_or_assign(std::string(name), std::move(value));
  // The name now has a value of a known type; dropping the foreign entry keeps it in one map only.
  impl_->foreign.erase(std::string(name));
  impl_->save();
}

}  // namespace tremoline::platform
