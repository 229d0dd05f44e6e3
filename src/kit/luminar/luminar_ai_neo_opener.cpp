/*
 * Makes Luminar AI or Luminar Neo select one image by writing gallery preferences through child
 * processes, and answers whether the application has this catalog open. The machine is reached
 * through the function objects of the environment; make fills the empty ones, so the methods call
 * them without a check. openVersion settles the bundle identifier, checks the installation, cuts
 * the image identifier out of the version identifier and runs the writes in order, stopping at the
 * first that does not succeed. The completion runs before openVersion returns.
 */
#include "kit/luminar/luminar_ai_neo_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "core/util/file_system_helpers.h"
#include "core/util/path_string_helpers.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/catalog_type.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/apps/app_locator.h"

extern char** environ;

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultsProgram = "/usr/bin/defaults";
constexpr const char* kVersionSuffix = "-MV";
constexpr const char* kAIBundleIdentifier = "com.skylum.luminarAI";
constexpr const char* kNeoBundleIdentifier = "com.skylum.luminarneo";
constexpr const char* kNeoSetappBundleIdentifier = "com.skylum.luminarneo-setapp";
constexpr const char* kCurrentCatalogKey = "MPDAMCurrentCatalogContentsFilePathKey";

// The status follows the shell's convention: the child's own code after a normal exit, 128 plus
// the signal number when a signal ended it, so signal 9 gives 137. None means that there was
// nothing to run, or that the child could not be started or waited for.
std::optional<int> spawnAndWait(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow the strings' memory, so `arguments` must stay unchanged until the spawn
  // has returned.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The child's own output is not ours to show: our standard output holds only the command's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int started = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return std::nullopt;
  int status = 0;
  // A signal arriving in this process can interrupt the wait while the child still runs. Waiting
  // again on EINTR keeps the exit status and leaves no zombie behind.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Unreadable preferences are thrown only to be caught below, so they are logged like an error of
// the locator itself. A missing key or a value that is no string gives none without a log entry.
std::optional<std::vector<std::string>> preferredCatalogPaths(const std::string& bundleIdentifier) {
  const bool ai = bundleIdentifier == kAIBundleIdentifier;
  try {
    const auto preferences = platform::AppLocator::shared().readPreferences(bundleIdentifier);
    if (!preferences)
      throw CatalogError::cannotResolvePath(ai ? "The LuminarAI preferences object could not be accessed."
                                               : "The LuminarNeo preferences object could not be accessed.");
    const auto* value = preferences->find(kCurrentCatalogKey);
    if (!value || !value->string()) return std::nullopt;
    return std::vector<std::string>{*value->string()};
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                      (ai ? std::string("Cannot determine the current LuminarAI library because of an error: ")
                          : std::string("Cannot determine the current LuminarNeo library because of an error: ")) +
                          localizedDescriptionOf(error));
    return std::nullopt;
  }
}

std::string lowercased(std::string text) {
  // The characters go through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

LuminarOpenerEnvironment LuminarOpenerEnvironment::system() {
  LuminarOpenerEnvironment environment;
  environment.isInstalled = [](const std::string& bundle) {
    return platform::AppLocator::shared().applicationPath(bundle).has_value();
  };
  environment.isRunning = [](const std::string& bundle) { return platform::AppLocator::shared().isRunning(bundle); };
  environment.run = spawnAndWait;
  environment.homeFolder = [] { return core::realHomeDirectory(); };
  environment.currentCatalogPaths = preferredCatalogPaths;
  return environment;
}

std::unique_ptr<LuminarAINeoCatalogOpener> LuminarAINeoCatalogOpener::make(const std::string& path, bool neo,
                                                                           LuminarOpenerEnvironment environment) {
  std::error_code error;
  // With the error code, a lookup that fails counts as a missing path instead of throwing.
  if (!fs::exists(path, error)) return nullptr;
  // Whatever the caller leaves out is the machine's own.
  const auto system = LuminarOpenerEnvironment::system();
  // Each function is filled on its own, so a test can replace isRunning alone and keep the rest.
  if (!environment.isInstalled) environment.isInstalled = system.isInstalled;
  if (!environment.isRunning) environment.isRunning = system.isRunning;
  if (!environment.run) environment.run = system.run;
  if (!environment.homeFolder) environment.homeFolder = system.homeFolder;
  if (!environment.currentCatalogPaths) environment.currentCatalogPaths = system.currentCatalogPaths;
  return std::unique_ptr<LuminarAINeoCatalogOpener>(new LuminarAINeoCatalogOpener(path, neo, std::move(environment)));
}

LuminarAINeoCatalogOpener::LuminarAINeoCatalogOpener(std::string path, bool neo, LuminarOpenerEnvironment environment)
    : _path(std::move(path)), neo_(neo), environment_(std::move(environment)) {}

CatalogType LuminarAINeoCatalogOpener::catalogType() const {
  return neo_ ? CatalogType::luminarNeo() : CatalogType::luminarAI();
}

std::string LuminarAINeoCatalogOpener::bundleIdentifier() const {
  if (!neo_) return kAIBundleIdentifier;
  // The Setapp edition wins when both are installed. With neither, the plain identifier comes back
  // and openVersion fails on its own installation check.
  return environment_.isInstalled(kNeoSetappBundleIdentifier) ? kNeoSetappBundleIdentifier : kNeoBundleIdentifier;
}

std::string LuminarAINeoCatalogOpener::preferencesDomain() const {
  return (fs::path(environment_.homeFolder()) / "Library" / "Preferences" / lowercased(bundleIdentifier())).string();
}

// openVersion names the failed preference by index 3 of the vector, so the key must stay there.
// The second write stores the identifier as an array of one element.
std::vector<std::vector<std::string>> LuminarAINeoCatalogOpener::preferenceWrites(const std::string& imageId) const {
  const std::string domain = preferencesDomain();
  return {
      {kDefaultsProgram, "write", domain, "kMPGalleryModelCurrentIndexDefault", imageId},
      {kDefaultsProgram, "write", domain, "kMPGalleryModelSelectedIndexesDefault", "-array", imageId},
      {kDefaultsProgram, "write", domain, "kMPInstrumentStateDefault", "2"},
      {kDefaultsProgram, "write", domain, "MPCurrentNodeIdentifier", "MPSystemNodeCalendar"},
  };
}

void LuminarAINeoCatalogOpener::openVersion(const std::string& versionId,
                                            std::function<void(CatalogOpenResult)> completion) {
  const auto finish = [&](CatalogOpenResult result) {
    if (completion) completion(std::move(result));
  };
  const auto fail = [&](CatalogOpenError::Case which, std::string reason = {}) {
    finish(std::make_exception_ptr(CatalogOpenError(which, std::move(reason))));
  };
  const std::string bundle = bundleIdentifier();
  if (!environment_.isInstalled(bundle)) return fail(CatalogOpenError::Case::targetAppIsNotInstalled);
  // The length is tested first because size() - 3 would wrap around for a shorter text. The 3 is
  // the length of kVersionSuffix and must change with it.
  if (versionId.size() < 3 || versionId.compare(versionId.size() - 3, 3, kVersionSuffix) != 0)
    return fail(CatalogOpenError::Case::failedToFindVersionForOpening);
  const std::string imageId = core::removingSuffix(versionId, kVersionSuffix);
  // Nothing is rolled back: if the third write fails, the first two stay in the preferences.
  for (const auto& arguments : preferenceWrites(imageId)) {
    const auto status = environment_.run(arguments);
    if (!status)
      return fail(CatalogOpenError::Case::unexpectedError, std::string(kDefaultsProgram) + " cannot be started");
    // A preference that was not written would leave Luminar showing another image.
    if (*status != 0)
      return fail(CatalogOpenError::Case::failedToPrepareForOpening,
                  std::string(kDefaultsProgram) + " failed with status " + std::to_string(*status) + " writing " +
                      arguments[3]);
  }
  finish(_path);
}

bool LuminarAINeoCatalogOpener::isCatalogOpenInApp() const {
  // The path is compared as text, so another spelling of the same folder does not match. The
  // preferences can still name a catalog after the application has quit, hence the second
  // condition.
  const auto paths = environment_.currentCatalogPaths(bundleIdentifier());
  if (!paths) return false;
  return std::find(paths->begin(), paths->end(), _path) != paths->end() && environment_.isRunning(bundleIdentifier());
}

}  // namespace tremoline::kit
