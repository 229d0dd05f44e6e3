// The names of keywords as a new Capture One catalog spells them, and the rules that name them.

#include <string>
#include <string_view>

#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/metadata/xml_element.h"
#include "kit/metadata/xml_text_detail.h"

namespace tremoline::kit::captureone_tasks {

std::string keywordNameWithoutBreaks(std::string name) {
  for (auto& c : name)
    if (c == '\n' || c == '\r' || c == '|') c = ' ';
  return name;
}

std::string withWrittenKeywordNames(const std::string& rule) {
  static constexpr std::string_view kKey = "<Key>IB_S_CONTENT_KEYWORDS</Key>";
  static constexpr std::string_view kOpen = "<Criterion>";
  static constexpr std::string_view kClose = "</Criterion>";
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = rule.find(kKey); at != std::string::npos; at = rule.find(kKey, at)) {
    at += kKey.size();
    // The criterion of this condition only: not one of a condition after it.
    const auto condition = rule.find("</Condition>", at);
    const auto open = rule.find(kOpen, at);
    if (open == std::string::npos || (condition != std::string::npos && open > condition)) continue;
    const auto start = open + kOpen.size();
    const auto end = rule.find(kClose, start);
    if (end == std::string::npos) break;
    at = end;
    const auto criterion = XMLElement::parse("<c>" + rule.substr(start, end - start) + "</c>");
    if (!criterion || !criterion->children.empty()) continue;
    const auto text = criterion->text.value_or("");
    const auto written = keywordRowName(keywordNameWithoutBreaks(text));
    if (written == text) continue;
    out.append(rule, copied, start - copied);
    out += metadata_detail::xmlEscape(written);
    copied = end;
  }
  if (copied == 0) return rule;
  out.append(rule, copied, std::string::npos);
  return out;
}

}  // namespace tremoline::kit::captureone_tasks
