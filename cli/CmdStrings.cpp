#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/Languages.h"
#include "app/StringTable.h"
#include "cli/CliCommand.h"

namespace {

// The other names of each table's language: ISO 639-1, ISO 639-2 (both
// forms where they differ) and, for Chinese, the script or region tags.
// Matched without regard to case, like the table's own codes.
constexpr const char* kAliases[kLanguageCount] = {
    "en eng",
    "zh zh-cn zh-hans zh_cn chi zho",
    "zh-tw zh-hant zh_tw",
    "es spa",
    "ru rus",
    "pt por",
    "ja jpn",
    "de deu ger",
    "fr fra fre",
    "ko kor",
    "it ita",
    "lv lav",
    "pl pol",
    "ro ron rum",
    "sk slk slo",
    "uk ukr",
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The table row of a language code in any of its names; -1 when none.
int FindLanguageByAnyName(const std::string& code) {
  const std::string wanted = Lower(code);
  for (int i = 0; i < kLanguageCount; ++i) {
    if (wanted == Lower(g_languages[i].code)) return i;
    std::istringstream names(kAliases[i]);
    for (std::string name; names >> name;)
      if (wanted == name) return i;
  }
  return -1;
}

std::string AcceptedCodes() {
  std::string out;
  for (int i = 0; i < kLanguageCount; ++i)
    out += std::string("  ") + g_languages[i].code + " " + kAliases[i] + "  (" +
           g_languages[i].nativeName + ")\n";
  return out;
}

// Prints every id of one language's table after the fallback to English,
// one "id<TAB>text" line per id in id order. Without --lang the language
// chosen in "Zel.ini" of the current directory is used.
int RunStrings(const std::vector<std::string>& args) {
  std::uint16_t languageId = 0;
  bool haveLanguage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--lang" || i + 1 >= args.size()) {
      std::fprintf(stderr, "vantrel-cli strings: unexpected argument '%s'\n", args[i].c_str());
      return 2;
    }
    const int index = FindLanguageByAnyName(args[++i]);
    if (index < 0) {
      std::fprintf(stderr, "vantrel-cli strings: unknown language '%s'; one of:\n%s",
                   args[i].c_str(), AcceptedCodes().c_str());
      return 2;
    }
    languageId = g_languages[index].LanguageId();
    haveLanguage = true;
  }
  if (!haveLanguage) languageId = GetSettings().GetLanguageId();
  for (int id : StringTableIds())
    std::printf("%d\t%s\n", id, LoadLocalizedString(id, languageId).c_str());
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(strings, "strings", "strings [--lang CODE]   print a language's string table",
                    RunStrings);
