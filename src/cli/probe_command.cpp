/*
 * Prints what ImageSource tells about one image file as a JSON tree, with messages kept apart on
 * the error stream. Nothing here calls runProbe directly: the initialiser at the end registers it
 * as a command.
 */
#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "core/imaging/image_source.h"
#include "core/imaging/library_messages.h"
#include "core/imaging/property_value.h"

namespace {

using tremoline::core::ImageSource;
using tremoline::core::PropertyValue;

int runProbe(tremoline::cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw tremoline::cli::UsageError{"expected one image file"};
  const std::string& path = context.arguments.front();
  // With an error code the file tests report a failure as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    // A folder or a pipe is there, and is no image file; only what is not there is "no such file".
    const bool there = std::filesystem::exists(path, ec);
    context.err << "tremoline probe: " << (there ? "not a regular file: " : "no such file: ") << path << '\n';
    return tremoline::cli::kExitFailure;
  }
  // The image libraries' messages about the file go to the log, naming it.
  const tremoline::core::LibraryMessageScope messageScope(path);
  auto source = ImageSource::fromURL(path);
  if (!source) {
    context.err << "tremoline probe: cannot read " << path << '\n';
    return tremoline::cli::kExitFailure;
  }
  PropertyValue::Dictionary tree;
  tree["schemaVersion"] = static_cast<int64_t>(1);
  tree["command"] = std::string("probe");
  tree["path"] = path;
  tree["file"] = path;
  tree["status"] = tremoline::core::statusDescription(source->status());
  tree["count"] = static_cast<int64_t>(source->count());
  // The type and the properties are optional, and their keys are left out when the source gives
  // none.
  if (auto type = source->typeIdentifier()) tree["typeIdentifier"] = *type;
  // Only the first image's properties are printed, even when the count is higher.
  if (auto properties = source->properties(0)) tree["properties"] = properties->rawValue;
  context.out << tremoline::core::jsonText(tree, 2) << '\n';
  // Checked after printing, so a partly readable file still yields its tree along with the failing
  // exit status.
  if (auto error = source->error()) {
    context.err << "tremoline probe: " << path << ": " << error->errorDescription().value_or(error->description())
                << '\n';
    return tremoline::cli::kExitFailure;
  }
  return tremoline::cli::kExitSuccess;
}

const bool registered =
    tremoline::cli::registerCommand({"probe", "print an image file's property tree as JSON", "FILE", runProbe});

}  // namespace
