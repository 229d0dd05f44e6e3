#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/string_table.h"

namespace tremoline::kit {

/// A new random (version 4) UUID as its 36-character upper-case text, the form Lightroom Classic
/// stores in its id_global columns.
std::string lightroomNewUUIDText();

/// The text of a key in the kit's string table; the fallback, else the key, when it has none.
std::string lightroomText(std::string_view key, std::string_view fallback = {});
/// The text of a key with its "%@" placeholders filled in order (never printf).
std::string lightroomText(std::string_view key, const std::vector<platform::FormatArg>& arguments);

/// The main progress while the masters are planned and written a part at a time: the masters
/// planned, the masters written and the videos planned each have a share that only grows, and the
/// run of the closing tasks takes the rest up to the database step, so that the bar never moves
/// back between the parts.
struct LightroomFedProgress {
  static constexpr double kPlannedShare = 0.25, kWrittenShare = 0.25, kVideosShare = 0.05;
  double masterCount = 0;
  double planned = 0, written = 0, videosPlanned = 0;
  /// Where the part being run takes the bar from and to.
  double runFrom = 0, runTo = 0;
  double mastersShare(double count) const { return masterCount > 0 ? count / masterCount : 1.0; }
  double at() const {
    return kPlannedShare * mastersShare(planned) + kWrittenShare * mastersShare(written) + kVideosShare * videosPlanned;
  }
  double ofRun(double partDone) const { return runFrom + partDone * (runTo - runFrom); }
};

}  // namespace tremoline::kit
