#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// A command of the Lightroom plug-in bridge that could not be carried out.
class LightroomPlugInError : public KitError {
 public:
  enum class Case {
    /// The bridge folder is not a private folder of this user (a link, another owner, open to others).
    unsafeFolder,
    /// An argument holds a control character or is not UTF-8 text, or an identifier is empty.
    invalidArgument,
    /// A file of the bridge could not be written.
    cannotWrite,
    /// The plug-in did not answer in time (Lightroom Classic closed, or the plug-in not installed).
    noAnswer,
    /// The plug-in answered that the command failed.
    pluginFailed,
  };
  LightroomPlugInError(Case which, std::string detail);
  Case which() const { return case_; }
  const std::string& detail() const { return detail_; }
  std::string localizedDescription() const override;

 private:
  Case case_;
  std::string detail_;
};

/// Drives the Lightroom Classic plug-in "dravon-opener.lrplugin" through files in a folder of the
/// user's temporary folder: the command list "dravon-files", then the empty "dravon-trigger" that
/// tells the plug-in a list is ready. The plug-in answers with "dravon-answer": "OK" or
/// "ERROR:<message>", one line. Each file is created exclusively under a fresh name and renamed
/// into place, so the plug-in never reads half a list and nothing at those names is followed.
///
/// The list holds one line per argument, the eleven-letter command word with its colon and the
/// argument unchanged, each line ended by a line feed ("ADDDELFILES:" lists end with the line
/// "PROCESSDELT:"); an empty list is the terminator alone.
class LightroomPlugInBridge {
 public:
  static constexpr const char* filesName = "dravon-files";
  static constexpr const char* triggerName = "dravon-trigger";
  static constexpr const char* indicatorName = "dravon-indicator";
  static constexpr const char* answerName = "dravon-answer";

  /// "<temporary folder>/dravon-bridge-<user>": the temporary folder from $TMPDIR (else /tmp), the
  /// user named by the last component of the real home folder, as the plug-in names it too.
  static std::filesystem::path defaultFolder();

  /// A bridge in `folder`, which is made (mode 0700) when missing. Commands wait up to `timeout`
  /// for the plug-in's answer.
  explicit LightroomPlugInBridge(std::filesystem::path folder = defaultFolder(),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

  /// Each sends its list and returns once the plug-in answered "OK". Throws LightroomPlugInError:
  /// invalidArgument before anything is written, unsafeFolder, cannotWrite, noAnswer after the
  /// timeout, pluginFailed with the plug-in's message.
  void createPreviews(const std::vector<std::string>& forPaths) const;
  void importFiles(const std::vector<std::string>& paths) const;
  void addDeleteFiles(const std::vector<std::string>& paths) const;
  void openVersion(const std::string& identifier) const;

  /// Creates the marker file when it does not exist.
  void createIndicator() const;
  /// Removes the marker file when it exists; throws std::system_error when that fails.
  void removeIndicator() const;

  /// The text of a command list (throws invalidArgument for an argument that cannot be sent).
  static std::string commandText(std::string_view word, const std::vector<std::string>& arguments,
                                 std::string_view terminator = "\n");

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void send(const std::string& text) const;

  std::filesystem::path folder_;
  std::chrono::milliseconds timeout_;
};

}  // namespace tremoline::kit
