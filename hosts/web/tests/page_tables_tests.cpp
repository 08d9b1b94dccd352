// The VGA rules the page applies itself, as the build generated them for it: the DAC's table and
// the blink periods in vgatable.js must be those of the other hosts, read back from the file the
// page is bundled from.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/TextRaster.h"
#include "hosts/common/VgaDac.h"

namespace endscreen {
namespace {

std::string ReadPageModule(const char* name) {
  const std::string path = std::string(ENDSCREEN_WEB_MODULE_DIR) + "/" + name;
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

// The numbers of the JavaScript expression that follows "export const NAME = " up to its end
// (the statement's semicolon), in order.
std::vector<long> ExportedNumbers(const std::string& module, const std::string& name) {
  std::vector<long> numbers;
  const size_t at = module.find("export const " + name + " = ");
  if (at == std::string::npos) return numbers;
  const size_t end = module.find(';', at);
  // Comments in the expression (an annotation for the bundler) hold no numbers of the value.
  std::string expression = module.substr(at, end - at);
  for (size_t open; (open = expression.find("/*")) != std::string::npos;) {
    expression.erase(open, expression.find("*/", open) + 2 - open);
  }
  for (size_t i = 0; i < expression.size();) {
    if (expression[i] >= '0' && expression[i] <= '9') {
      char* stop = nullptr;
      numbers.push_back(std::strtol(expression.c_str() + i, &stop, 10));
      i = static_cast<size_t>(stop - expression.c_str());
    } else if ((expression[i] >= 'A' && expression[i] <= 'Z') ||
               (expression[i] >= 'a' && expression[i] <= 'z') || expression[i] == '_') {
      // A name (Uint8Array, the export's own) may hold digits that are not values.
      while (i < expression.size() &&
             (std::isalnum(static_cast<unsigned char>(expression[i])) || expression[i] == '_'))
        ++i;
    } else {
      ++i;
    }
  }
  return numbers;
}

TEST(PageTables, TheDacTableIsTheHosts) {
  const std::string module = ReadPageModule("vgatable.js");
  ASSERT_FALSE(module.empty()) << "vgatable.js is not in " << ENDSCREEN_WEB_MODULE_DIR;
  const std::vector<long> table = ExportedNumbers(module, "DAC_TO_8BIT");
  ASSERT_EQ(table.size(), 64u) << module;
  for (int v = 0; v < 64; ++v)
    EXPECT_EQ(table[v], static_cast<long>(DacTo8Bit(static_cast<uint8_t>(v)))) << "intensity " << v;
}

TEST(PageTables, TheBlinkPeriodsAreTheHosts) {
  const std::string module = ReadPageModule("vgatable.js");
  ASSERT_FALSE(module.empty()) << "vgatable.js is not in " << ENDSCREEN_WEB_MODULE_DIR;
  EXPECT_EQ(ExportedNumbers(module, "CURSOR_BLINK_FRAMES"),
            std::vector<long>{static_cast<long>(kCursorBlinkFrames)});
  EXPECT_EQ(ExportedNumbers(module, "CHARACTER_BLINK_FRAMES"),
            std::vector<long>{static_cast<long>(kCharacterBlinkFrames)});
}

}  // namespace
}  // namespace endscreen
