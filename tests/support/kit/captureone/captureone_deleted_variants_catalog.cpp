#include "support/kit/captureone/captureone_deleted_variants_catalog.h"

#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::testing {

namespace fs = std::filesystem;

fs::path writeDeletedVariantsCaptureOneCatalog(const fs::path& folder) {
  // 2021-07-03 10:20:30 on the photographer's clock.
  constexpr double kJuly3 = 1625307630.0;
  CaptureOneFixture f(folder, "Deleted", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Deleted.cocatalog", "Originals", true, std::nullopt);
  const auto image = [&](const std::string& name, std::optional<std::string> format = std::string("JPEG")) {
    C1Image recipe;
    recipe.fileName = name;
    recipe.location = managed;
    recipe.format = std::move(format);
    recipe.captureDate = kJuly3;
    recipe.fileSize = 2048;
    return f.addImage(recipe);
  };
  const auto variant = [](const std::string& uuid, std::int64_t index, std::int64_t rating) {
    C1Variant recipe(uuid);
    recipe.index = index;
    recipe.rating = rating;
    return recipe;
  };

  const auto lone = image("IMG_0201.JPG");
  auto second = variant("0D1E2F30-0201-4000-8000-000000000002", 254, 3);
  second.colorTag = 5;
  second.title = "Second";
  f.addVariant(lone, second);

  const auto pair = image("IMG_0202.JPG");
  f.addVariant(pair, variant("0D1E2F30-0202-4000-8000-000000000002", 254, 2));
  auto third = variant("0D1E2F30-0202-4000-8000-000000000003", 381, 4);
  third.title = "Third";
  f.addVariant(pair, third);

  const auto clip = image("CLIP_0201.MOV", "MOVIE");
  f.addVariant(clip, variant("0D1E2F30-0203-4000-8000-000000000002", 254, 4));
  f.close();

  for (const auto* name : {"IMG_0201.JPG", "IMG_0202.JPG"})
    writeBytes(f.documentPath() / "Originals" / name, datedJpeg("2021:07:03 10:20:30", std::nullopt));
  writeBytes(f.documentPath() / "Originals" / "CLIP_0201.MOV", std::vector<std::uint8_t>(64, 0));
  return f.documentPath();
}

}  // namespace tremoline::testing
