#include "kit/reader/people_of_one_name.h"

#include <gtest/gtest.h>

namespace tremoline::kit {
namespace {

// Each case: the people in row order, and the names those after the first of a name take.
struct NamesakeCase {
  const char* what;
  std::vector<NamedPerson> people;
  std::map<std::string, std::string> renamed;
};

TEST(PeopleOfOneName, EachAfterTheFirstTakesTheFirstFreeNumber) {
  const NamesakeCase cases[] = {
      {"no namesakes", {{"a", "Anna"}, {"b", "Bo"}}, {}},
      {"case folded, in any script",
       {{"a", "\u00C9mile"}, {"b", "\u00E9mile"}, {"c", "\u00C9MILE"}},
       {{"b", "\u00E9mile (2)"}, {"c", "\u00C9MILE (3)"}}},
      {"a number another person holds is skipped",
       {{"a", "Anna"}, {"b", "anna (2)"}, {"c", "Anna"}},
       {{"c", "Anna (3)"}}},
      {"CJK names", {{"a", "李小龙"}, {"b", "李小龙"}}, {{"b", "李小龙 (2)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(namesOfPeopleApart(c.people), c.renamed);
  }
}

}  // namespace
}  // namespace tremoline::kit
