// The nine lines written on the text screen at the end of the run.
#pragma once

namespace endscreen {

inline constexpr int kCreditLineCount = 9;

// The group's server, which carries the first web site and the FTP site; and the second web site.
extern const char SiteHost1[];
extern const char SiteHost2[];

extern const char* const CreditLines[kCreditLineCount];

}  // namespace endscreen
