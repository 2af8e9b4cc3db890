/*
 * Builds and runs the voluminar-cli command line for an ImageCase, and runs reader programs under
 * the same UTF-8 locale, so that texts beyond ASCII mean the same on both sides. kVolumeTexts ties
 * each option to its value and to the labels readers print, and DefaultVolumeText gives the text
 * to expect when the option is left out.
 */
#include "integration/cli_image.h"

#include <string_view>

namespace voluminar::test {

// The volume identifier is longer than the 16 characters Joliet keeps; the publisher holds
// a character beyond ASCII.
const std::vector<VolumeTextOption> kVolumeTexts = {
    {"--system-id", "System id", "System", "LINUX"},
    {"--volume-id", "Volume id", "Volume", "READER_CHECK_VOLUME_2026"},
    {"--volume-set-id", "Volume set id", "Volume Set", "SET ONE"},
    {"--publisher", "Publisher id", "Publisher", "Pub Lisher & Söhne"},
    {"--preparer", "Data preparer id", "Preparer", "Data Preparer"},
    {"--application", "Application id", "Application", "Reader Check"},
    {"--copyright-file", "Copyright File id", nullptr, "COPYING.TXT"},
    {"--abstract-file", "Abstract File id", nullptr, "ABSTRACT.TXT"},
    {"--bibliographic-file", "Bibliographic File id", nullptr, "BIBLIO.TXT"},
};

// Eight digits, an underscore and four digits, as in 20260131_0945.
const char* const kDefaultVolumeIdPattern = R"(\d{8}_\d{4})";

std::string DefaultVolumeText(const VolumeTextOption& text) {
  // As a string_view, == compares the characters; two const char* would compare addresses.
  const std::string_view option = text.option;
  if (option == "--publisher") return "Your Company";
  if (option == "--application") return "Voluminar";
  // --volume-id ends up here too, but its default changes with the clock and is matched by
  // kDefaultVolumeIdPattern instead.
  return std::string();
}

CommandResult MakeImage(const ImageCase& imageCase, const std::filesystem::path& sourceFolder,
                        const std::filesystem::path& output) {
  std::vector<std::string> argv = {VOLUMINAR_CLI, "make", "-o", output.string()};
  if (imageCase.volumeTexts)
    for (const VolumeTextOption& text : kVolumeTexts) argv.insert(argv.end(), {text.option, text.value});
  argv.insert(argv.end(), {"--iso-level", std::to_string(imageCase.isoLevel)});
  if (imageCase.jolietLong) argv.push_back("--joliet-long");
  if (!imageCase.joliet) argv.push_back("--no-joliet");
  for (const std::string& path : PathArguments(imageCase, sourceFolder)) argv.push_back(path);
  return RunCommand(argv, {}, {"LC_ALL=C.UTF-8"});
}

CommandResult RunReader(const std::vector<std::string>& argv) {
  return RunCommand(argv, {}, {"LC_ALL=C.UTF-8"});
}

}  // namespace voluminar::test
