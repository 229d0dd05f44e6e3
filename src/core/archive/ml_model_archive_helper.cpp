/*
 * Turns a sealed archive into a model folder that later requests for the same name reuse. A
 * request answers from the cache when the name is there; otherwise it decrypts and unpacks in a
 * staging folder and renames the result to its final name. One mutex serialises requests and
 * clearing on a helper, and a thread-local pointer catches a nested request before it could block
 * on that mutex. Failures leave as exceptions.
 */
#include "core/archive/ml_model_archive_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/archive/encrypted_archive_helper.h"
#include "core/module/kesp_core_module.h"

namespace tremoline::core {
namespace fs = std::filesystem;
namespace {

// The function name the operation's log lines carry.
constexpr std::string_view kLogFunction = "modelUrlFromArchive(atURL:name:key:)";

thread_local const MLModelArchiveHelper* activeHelper = nullptr;

// The name is joined to the cache path, so a slash or ".." would lead out of the cache: "ocr"
// passes, "a/b" does not.
bool isPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (char c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Reads errno, so it must be the first thing done after the failing call.
[[noreturn]] void throwErrno(const std::string& what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// mkdir with mode 0700; an existing folder must be ours and is made private.
void makePrivateFolder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("cannot create the model cache folder", path);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this path fails the folder test below even
  // when it points to a folder.
  if (::lstat(path.c_str(), &st) != 0) throwErrno("cannot inspect the model cache folder", path);
  if (!S_ISDIR(st.st_mode)) {
    throw fs::filesystem_error("the model cache path is not a folder", path,
                               std::make_error_code(std::errc::not_a_directory));
  }
  if (st.st_uid != ::geteuid()) {
    throw fs::filesystem_error("the model cache folder belongs to another user", path,
                               std::make_error_code(std::errc::permission_denied));
  }
  if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    throwErrno("cannot make the model cache private", path);
}

struct StagingFolder {
  fs::path path;
  ~StagingFolder() {
    if (!path.empty()) {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  }
};

}  // namespace

MLModelArchiveHelper& MLModelArchiveHelper::shared() {
  static MLModelArchiveHelper helper(defaultCacheFolder());
  return helper;
}

MLModelArchiveHelper::MLModelArchiveHelper(fs::path cacheFolder) : temporaryDict_(std::move(cacheFolder)) {}

fs::path MLModelArchiveHelper::defaultCacheFolder() {
  fs::path base;
  // Only an absolute XDG_CACHE_HOME counts; a relative one would make the cache depend on the
  // working directory, so HOME is tried next.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".cache";
  } else {
    base = fs::temp_directory_path() / ("tremoline-cache-" + std::to_string(::geteuid()));
  }
  return base / "tremoline" / swapFolderName;
}

void MLModelArchiveHelper::ensurePrivateFolder() const {
  fs::path parent = temporaryDict_.parent_path();
  // For /home/u/.cache/tremoline/.swap, a missing /home/u/.cache gets ordinary permissions and a
  // missing tremoline gets 0700; a tremoline folder that exists already is left as it is.
  if (!parent.empty() && !fs::exists(parent)) {
    fs::create_directories(parent.parent_path().empty() ? parent : parent.parent_path());
    makePrivateFolder(parent);
  }
  makePrivateFolder(temporaryDict_);
}

fs::path MLModelArchiveHelper::modelUrlFromArchive(const fs::path& atURL, std::string_view name,
                                                   std::span<const std::uint8_t> key) {
  if (activeHelper == this) throw std::logic_error("model request made from inside a model request");
  if (!isPlainName(name)) throw MLModelArchiveHelperHelper("\"" + std::string(name) + "\" is not a plain folder name");

  std::lock_guard lock(syncQueue_);
  activeHelper = this;
  // Declared after the lock, so the pointer is cleared before the mutex is released, on a throw
  // too.
  struct Reset {
    ~Reset() { activeHelper = nullptr; }
  } reset;

  const fs::path model = temporaryDict_ / std::string(name);
  std::error_code ec;
  // Only complete extractions are ever renamed into place, so an entry found here is whole.
  if (fs::exists(fs::symlink_status(model, ec))) return model;

  ensurePrivateFolder();
  // Staging sits inside the cache folder so that the final rename stays within one folder tree and
  // copies nothing.
  std::string pattern = (temporaryDict_ / ("." + std::string(name) + ".XXXXXX")).string();
  std::vector<char> stagingName(pattern.begin(), pattern.end());
  stagingName.push_back('\0');
  if (::mkdtemp(stagingName.data()) == nullptr) throwErrno("cannot create a staging folder in", temporaryDict_);
  StagingFolder staging{fs::path(stagingName.data())};

  const fs::path opened = staging.path / (std::string(name) + "." + decryptedExtension);
  EncryptedArchiveHelper::decrypt(key, atURL, opened);
  KespCoreModule::log(platform::LogLevel::debug,
                      [&] {
                        return "decrypted " + atURL.filename().string() + " to " + opened.string() +
                               " fileExists: " + (fs::exists(opened) ? "yes" : "no");
                      },
                      {kLogFunction, __FILE__, __LINE__});

  const fs::path extracted = staging.path / std::string(name);
  EncryptedArchiveHelper::unarchive(opened, extracted);
  // Another process may have put the same model there meanwhile, as syncQueue_ covers this object
  // only. The rename then fails on the non-empty folder, the existing entry is returned and this
  // extraction is dropped with the staging folder.
  fs::rename(extracted, model, ec);
  if (ec && !fs::exists(fs::symlink_status(model))) {
    throw fs::filesystem_error("cannot move the extracted model into the cache", model, ec);
  }
  KespCoreModule::log(platform::LogLevel::debug,
                      [&] {
                        return "unarchived " + opened.filename().string() + " to file://" + model.string() +
                               " fileExists: " + (fs::exists(model) ? "yes" : "no");
                      },
                      {kLogFunction, __FILE__, __LINE__});
  return model;
}

// Waits for a running request to finish; model paths returned earlier no longer exist afterwards.
void MLModelArchiveHelper::clearCache() {
  if (activeHelper == this) throw std::logic_error("cache cleared from inside a model request");
  std::lock_guard lock(syncQueue_);
  if (fs::exists(fs::symlink_status(temporaryDict_))) fs::remove_all(temporaryDict_);
}

}  // namespace tremoline::core
