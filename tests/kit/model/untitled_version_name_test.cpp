#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/model/untitled_version_name.h"
#include "support/kit/engine/blank_definitions.h"

namespace tremoline::kit {
namespace {

class StoredMaster final : public testing::BlankMaster {
 public:
  explicit StoredMaster(std::optional<std::string> original) : original_(std::move(original)) {}
  std::string uuid() const override { return "M1"; }
  std::optional<std::string> originalFileName() const override { return original_; }

 private:
  std::optional<std::string> original_;
};

class NamedVersion final : public testing::BlankVersion {
 public:
  NamedVersion(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  std::string uuid() const override { return "V1"; }
  std::string masterUuid() const override { return "M1"; }
  std::optional<std::string> versionName() const override { return name_; }
  std::optional<std::string> masterPath() const override { return path_; }

 private:
  std::string name_;
  std::string path_;
};

// A Photos master lies under its uuid: the name it was imported under is its file's name, and a
// version named so has no name of its own. Without an original name, the path's name decides.
TEST(HasNameOfItsOwn, ComparesWithTheMastersOriginalFileNameWhereItHasOne) {
  const std::string stored = "/lib/originals/1/1EB2B765-0D5A-4F3C-9E21-6A7B8C9D0E1F.jpeg";
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> original;
    bool own;
  };
  const Case cases[] = {
      {"wedding", stored, "wedding.jpg", false},
      {"wedding.jpg", stored, "wedding.jpg", false},
      {"Tour Eiffel", stored, "wedding.jpg", true},
      {"IMG_0001", "/photos/IMG_0001.JPG", std::nullopt, false},
      {"IMG_0001", "/photos/IMG_0001.JPG", "", false},
      {"Tour Eiffel", "/photos/IMG_0001.JPG", std::nullopt, true},
  };
  for (const auto& c : cases) {
    const StoredMaster master(c.original);
    EXPECT_EQ(hasNameOfItsOwn(NamedVersion(c.name, c.path), &master, std::nullopt), c.own)
        << c.name << " of " << c.path;
  }
}

}  // namespace
}  // namespace tremoline::kit
