// The desktop program's tests: one binary, run under a virtual X server. The first argument, when it
// names a test class, runs that class alone; the others go to QTest.

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/ui_test_support.h"
#include "ui/kit/animation.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

int main(int argc, char** argv) {
  // Qt warns when the runtime folder is missing; under test every warning is fatal.
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const auto runtime = std::filesystem::temp_directory_path() / ("tremoline-ui-runtime-" + std::to_string(getuid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication application(argc, argv);
  tremoline::ui::skipAnimations = true;
  tremoline::ui::initialiseResources();
  tremoline::ui::applyLook(application);

  std::vector<char*> rest{argv[0]};
  const char* only = nullptr;
  for (int i = 1; i < argc; ++i) {
    bool isSuite = false;
    for (const auto& suite : tremoline::ui::testing::suites())
      isSuite = isSuite || std::strcmp(suite.name, argv[i]) == 0;
    if (isSuite && only == nullptr) {
      only = argv[i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  int failures = 0;
  int ran = 0;
  for (const auto& suite : tremoline::ui::testing::suites()) {
    if (only != nullptr && std::strcmp(suite.name, only) != 0) continue;
    QObject* test = suite.make();
    failures += QTest::qExec(test, int(rest.size()), rest.data());
    delete test;
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no test class named %s\n", only ? only : "(none registered)");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
