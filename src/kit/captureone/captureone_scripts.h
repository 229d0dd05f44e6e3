#pragma once

// The AppleScript handlers that drive Capture One: importNewMasters, which imports files into an
// open catalog, and openVariant, which shows one variant. The texts are fixed; only the
// application's name is put into them. Paths, names and ids reach the handlers as arguments.

#include <string>
#include <vector>

#include "platform/automation/script_runner.h"

namespace tremoline::kit {

/// The importNewMasters script addressing `applicationName` ("Capture One 23").
std::string captureOneImportScript(const std::string& applicationName);

/// The openVariant script for a catalog or a session; with `debugging`, it first shows its arguments.
std::string captureOneOpenVariantScript(const std::string& applicationName, bool session, bool debugging);

/// importNewMasters(masterPath, documentPath, documentName) for the installed Capture One.
platform::ScriptHandlerCall captureOneImportCall(const std::vector<std::string>& masterPaths,
                                                 const std::string& databasePath, const std::string& documentName);

/// openVariant(variantId, documentPath, documentName) for the installed Capture One; the debugging
/// lines are in when the kit's "AppleScript" feature is on.
platform::ScriptHandlerCall captureOneOpenVariantCall(const std::string& variantId, const std::string& databasePath,
                                                      const std::string& documentName, bool session);

}  // namespace tremoline::kit
