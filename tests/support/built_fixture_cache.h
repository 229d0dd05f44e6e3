#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tremoline::tests {

/// Builds a fixture once for every process of one test binary: into `<root>/<binary key>/<name>/`,
/// where the key follows the binary's size and modification time, so that a rebuilt binary (a changed
/// fixture builder) builds it anew. Processes running at once take turns on a lock: one builds, the
/// others wait and reuse it; a build that did not finish is thrown away and made again. Gives what
/// `build` gave (a path inside the folder); fixtures keep absolute paths, so the folder stays where it
/// was built. Folders of other keys are removed.
struct BuiltFixture {
  std::filesystem::path folder;
  std::string path;
};
BuiltFixture builtFixture(const std::filesystem::path& root, const std::string& name,
                          const std::function<std::string(const std::filesystem::path& folder)>& build);

/// A listing of every file and folder below `folder` with its size and modification time: two
/// listings differ where something was written there.
std::string folderSnapshot(const std::filesystem::path& folder);

}  // namespace tremoline::tests
