#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tremoline::app {

/// The events the application names.
enum class UsageAnalyticsEvent { showConversionScreen, showBrowsingScreen, conversionTime };
/// "Show_Conversion_Screen", "Show_Browsing_Screen", "Conversion_Time".
std::string_view rawValue(UsageAnalyticsEvent event);
std::optional<UsageAnalyticsEvent> usageAnalyticsEventFromRawValue(std::string_view text);

/// Usage analytics without a facility: this build sends nothing anywhere and prints nothing (stdout
/// belongs to the command's output). The opt-out is still read, so call sites keep their tests.
class UsageAnalytics {
 public:
  explicit UsageAnalytics(bool skipAnalytics) : skipAnalytics_(skipAnalytics) {}
  bool skipAnalytics() const { return skipAnalytics_; }
  /// Nothing to start.
  void start() {}
  /// Records nothing; returns whether a facility would have been asked.
  bool record(UsageAnalyticsEvent event) const;
  bool startTimed(UsageAnalyticsEvent event) const { return record(event); }
  bool endTimed(UsageAnalyticsEvent event) const { return record(event); }

 private:
  bool skipAnalytics_;
};

}  // namespace tremoline::app
