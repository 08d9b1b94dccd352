// The closing credits, in code page 437: C4h is the single horizontal line, CDh the double one.
#include "driver/Credits.h"

#include "driver/Program.h"

namespace endscreen {

// Both macros expand to string literals so that the lines are put together by the compiler.
#define ENDSCREEN_SITE_HOST_1 "quilbor.example"
#define ENDSCREEN_SITE_HOST_2 "www.members.example"

const char SiteHost1[] = ENDSCREEN_SITE_HOST_1;
const char SiteHost2[] = ENDSCREEN_SITE_HOST_2;

const char* const CreditLines[kCreditLineCount] = {
    "\xC4\xC4\xC4\xCD\xCD[code/gfx '97 by KELVRA]\xCD\xCD\xC4\xC4\xC4",
    "",
    "",
    " Check the QUILBOR TEAM internet sites:",
    "",
    "   WWW #1: http://" ENDSCREEN_SITE_HOST_1 "/quilbor-team/",
    "   WWW #2: http://" ENDSCREEN_SITE_HOST_2 "/home/qlbteam/qlbteam.htm",
    "   FTP   : ftp://" ENDSCREEN_SITE_HOST_1 "/pub/music/groups/QUILBOR-TEAM/",
    "",
};

void Program::ShowCredits() {
  console_.EnterTextMode();
  for (const char* line : CreditLines) {
    console_.ConsoleWriteLine(line);
    if (console_.OutputError() != 0)
      runtime_.FatalExit(console_.OutputError(), kCreditsOutputCheck);
  }
}

}  // namespace endscreen
