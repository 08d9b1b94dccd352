/*
 * Turns argv into the run's options and the capture's choices. The capture's options are rows
 * handed to a CommandLine, with a Take closure that checks one value and stores it through a
 * reference. Rules that join several options wait for CheckTogether, which runs once the whole
 * line has been read. The pixel format and the quality stay as text until then, because the
 * quality's range depends on the video's file name. A refusal at either stage leaves status set
 * and stops before FinishRunOptions.
 */
#include "hosts/capture/CaptureOptions.h"

#include <functional>
#include <type_traits>

#include "hosts/common/CommandLine.h"

namespace endscreen {

namespace {

const std::string kAbout = std::string(kRunOptionsDefaultKey) +
                           "\n"
                           "Exit status: 0 when everything was written; 1 when the run leaves "
                           "nothing to write\n"
                           "(no frame shown, or a text screen after a run that ended in graphics "
                           "mode); 2 for a\n"
                           "bad option or input, or a file that could not be written; 130, 143, "
                           "129 after\n"
                           "SIGINT, SIGTERM, SIGHUP.\n";

using Take = std::function<bool(const std::string&, std::string&)>;

// The closure keeps a reference to the target and the bare option pointer, so the target must
// outlive the parse and the option should be a string literal. The value is stored before it is
// checked: after a refusal the target holds the refused text.
Take PathInto(const char* option, std::string& into) {
  return [option, &into](const std::string& value, std::string& error) {
    into = value;
    return NonEmptyPath(option, value, error);
  };
}

Take TextInto(std::string& into) {
  return [&into](const std::string& value, std::string&) {
    into = value;
    return true;
  };
}

// The assignment is also the result: it yields true, which tells the parser that the flag was
// accepted. The value is ignored, as a flag has none.
Take FlagInto(bool& into) {
  return [&into](const std::string&, std::string&) { return into = true; };
}

// A whole number from low to high into `into`.
template <typename Number>
Take NumberInto(unsigned long low, unsigned long high, const char* refusal, Number& into) {
  // The limits and the refusal pointer are copied into the closure, since the parameters are gone
  // by the time the parser calls it; the target alone is held by reference.
  return [=, &into](const std::string& value, std::string& error) {
    unsigned long n = 0;
    // ParseNumber is given the upper limit, and the lower one is checked here once n is known to
    // be set. For --gif-tick 1, the parse succeeds under 100, then 1 < 2 refuses it and the
    // message ends in ", not '1'".
    if (!ParseNumber(value, 10, high, n) || n < low) {
      error = std::string(refusal) + ", not '" + value + "'";
      return false;
    }
    into = static_cast<Number>(n);
    return true;
  };
}

// Unlike PathInto, this stores the name after both checks have passed, so VideoPath does not
// receive a refused name. The extension matters beyond this point: CheckTogether derives the
// quality's limit from the stored path.
Take VideoPathInto(std::string& into) {
  return [&into](const std::string& value, std::string& error) {
    if (!NonEmptyPath("--video", value, error)) return false;
    if (!VideoWriter::KnowsExtension(value)) {
      error = "--video wants a file name ending in .webm (VP9) or .mp4 (H.264), not " + value;
      return false;
    }
    into = value;
    return true;
  };
}

// The closures made here refer to choices, pixel_format and crf, so those three must stay alive
// until the line has been parsed. The last two are plain text for CheckTogether to judge.
void AddWhatToWrite(CommandLine& line, CaptureChoices& choices, std::string& pixel_format,
                    std::string& crf) {
  line.Heading("What to write (at least one):");
  line.Add({"gif", "FILE", "the run as an animated GIF, as the display showed it",
            PathInto("--gif", choices.GifPath)});
  line.Add({"gif-tick", "CS",
            "the GIF's clock in centiseconds, 2 or more (default 2: 50 pictures a\n"
            "second, each the frame the 70 Hz display showed at that tick)",
            NumberInto(2, 100,
                       "--gif-tick wants centiseconds from 2 to 100 (browsers play less than 2 "
                       "as 10)",
                       choices.TickCs)});
  line.Add({"video", "FILE",
            "the run as a video at 70 frames a second, every frame shown: FILE.webm\n"
            "(VP9) or FILE.mp4 (H.264)",
            VideoPathInto(choices.VideoPath)});
  line.Add({"pixel-format", "FORMAT",
            "the video's chroma: yuv420p (default; every player takes it) or yuv444p\n"
            "(every pixel's own colour; fewer players take it)",
            TextInto(pixel_format)});
  line.Add({"crf", "N",
            "the video's constant quality, lower is better: 0 to 51 for H.264 (default\n"
            "14 at 4:2:0, 12 at 4:4:4), 0 to 63 for VP9 (default 24)",
            TextInto(crf)});
  line.Add({"text-seconds", "S",
            "end the GIF and the video with the final text screen held S seconds\n"
            "(default 0: none)",
            NumberInto(0, 600, "--text-seconds wants whole seconds from 0 to 600",
                       choices.TextSeconds)});
  line.Add({"png-frames", "DIR", "DIR/frame-NNNNN.png for each shown frame chosen by --frames",
            PathInto("--png-frames", choices.PngFolder)});
  line.Add({"frames", "LIST",
            "shown frames counted from 1: all (default) or a list such as 1,70-80",
            TextInto(choices.FrameListText)});
  line.Add({"text-png", "FILE", "the final text screen as a PNG (9x16 cells, 720x400 at scale 1)",
            PathInto("--text-png", choices.TextPng)});
}

void AddHowItLooks(CommandLine& line, CaptureChoices& choices) {
  line.Heading("How it looks:");
  line.Add({"scale", "N", "whole-number scale, 1 to 8 (default 1)",
            NumberInto(1, 8, "--scale wants 1 to 8", choices.Size.Scale)});
  line.Add({"aspect", nullptr, "stretch to the 4:3 screen: 320x240 and 720x540 at scale 1",
            FlagInto(choices.Size.FourThree)});
  line.Add({"crt", nullptr,
            "as a VGA monitor showed it: 400 scanlines, with darker gaps between them\n"
            "once the picture is 800 or more pixels high (--scale 4)",
            [&choices](const std::string&, std::string&) { return choices.Crt.Scanlines = true; }});
  // Softening implies the scanlines, so --crt-soft works without --crt. Giving both has the same
  // result in either order, because --crt does not clear Soft.
  line.Add({"crt-soft", nullptr,
            "the same, with neighbouring pixels softened into each other (not for\n"
            "--gif: the mixtures are more colours than a GIF holds)",
            [&choices](const std::string&, std::string&) {
              choices.Crt.Scanlines = true;
              return choices.Crt.Soft = true;
            }});
  line.Add({"quiet", nullptr, "no progress line on standard error", FlagInto(choices.Quiet)});
}

// The checks that take more than one option into account, once all of them are read; false with
// status set after a refusal.
bool CheckTogether(const CommandLine& line, CaptureChoices& choices,
                   const std::string& pixel_format, const std::string& crf, int& status) {
  // At least one output path must be set. Settings such as --text-seconds or --scale do not count,
  // as they shape an output without naming one.
  if (choices.GifPath.empty() && choices.VideoPath.empty() && choices.PngFolder.empty() &&
      choices.TextPng.empty()) {
    status = line.Refuse("nothing to write: give --gif, --video, --png-frames or --text-png");
    return false;
  }
  if (choices.Crt.Soft && !choices.GifPath.empty()) {
    status = line.Refuse(
        "--crt-soft mixes neighbouring colours into more than the 256 a GIF holds: give --crt "
        "for the GIF, or --crt-soft with --video or --png-frames");
    return false;
  }
  // The list is parsed even when no PNG folder was given, so a malformed --frames is refused in
  // any case. The default text "all" goes through the same parser.
  if (!choices.Frames.Parse(choices.FrameListText.c_str())) {
    status = line.Refuse("--frames wants all or frame numbers from 1 such as 1,70-80, not " +
                         choices.FrameListText);
    return false;
  }
  if (pixel_format != "yuv420p" && pixel_format != "yuv444p") {
    status = line.Refuse("--pixel-format wants yuv420p or yuv444p, not '" + pixel_format + "'");
    return false;
  }
  choices.Video.FullChroma = pixel_format == "yuv444p";
  // Without a quality, Video.Crf keeps the value it came with. The pixel format has already been
  // applied above, so this early return loses nothing.
  if (crf.empty()) return true;
  if (choices.VideoPath.empty()) {
    status = line.Refuse("--crf is for --video");
    return false;
  }
  // The limit comes from the file name, so the check for a missing video path has to come first. A
  // limit of 63 is also what picks the name VP9 for the message: with limits of 63 and 51, --crf
  // 60 passes for a .webm name and is refused for an .mp4 one.
  const int most = VideoWriter::MaxCrf(choices.VideoPath);
  unsigned long n = 0;
  if (!ParseNumber(crf, 10, static_cast<unsigned long>(most), n)) {
    status = line.Refuse("--crf wants 0 to " + std::to_string(most) + " for " +
                         (most == 63 ? "VP9" : "H.264") + ", not '" + crf + "'");
    return false;
  }
  choices.Video.Crf = static_cast<int>(n);
  return true;
}

}  // namespace

bool ParseCaptureOptions(int argc, char** argv, RunOptions& options, CaptureChoices& choices,
                         int& status) {
  // These strings are declared before the command line because its closures write into them during
  // Parse. The initial value is the default format, and an empty crf means that no quality was
  // asked for.
  std::string pixel_format = "yuv420p";
  std::string crf;
  CommandLine line(kCaptureProgram,
                   "[options] {--gif FILE | --video FILE | --png-frames DIR | --text-png FILE}",
                   kAbout);
  line.Heading("The run:");
  AddRunOptions(line, options);
  AddWhatToWrite(line, choices, pixel_format, crf);
  AddHowItLooks(line, choices);
  // Parse also returns false after --help or --version, so false does not by itself mean an error;
  // the caller has to look at status. The joint checks need the values that Parse stores, hence
  // the order.
  if (!line.Parse(argc, argv, status)) return false;
  if (!CheckTogether(line, choices, pixel_format, crf, status)) return false;
  FinishRunOptions(options);
  return true;
}

}  // namespace endscreen
