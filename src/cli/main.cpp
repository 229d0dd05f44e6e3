#include <cstring>
#include <iostream>
#include <string_view>

#include "app/app_info.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tremoline [--version] [--help] <command> [options]\n"
    "\n"
    "Converts the catalog of one photo-management application into a catalog of another.\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string_view first = argv[1];
  if (first == "--version" || first == "-V") {
    std::cout << tremoline::app::versionText() << '\n';
    return 0;
  }
  if (first == "--help" || first == "-h") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << "tremoline: unknown command '" << first << "'\n" << kUsage;
  return 2;
}
