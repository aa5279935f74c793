// The cause a stop alert is followed by: the backend's own words for a USB failure win over
// the filter's plain ones, a failure that was overcome is no longer the cause, and a cause
// noted later (a file, a printer's status) replaces an older USB failure's kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_end.h"

namespace {

struct Step {
  enum Kind { kCause, kUsbFailure, kUsbSuccess } kind;
  const char* text = "";  // the cause, or the filter's words
  const char* usbKind = "";
};

TEST(RunEndCause, LatestFailureThatStillHoldsIsTheCause) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* cause;
    const char* usbKind;
  } cases[] = {
      {"the filter's words alone", {{Step::kUsbFailure, "the printer did not answer in time", "printer-timeout"}},
       "the printer did not answer in time", "printer-timeout"},
      {"the backend's words first",
       {{Step::kCause, "the printer was unplugged (LIBUSB_ERROR_NO_DEVICE)"},
        {Step::kUsbFailure, "the printer was unplugged or switched off", "printer-unplugged"}},
       "the printer was unplugged (LIBUSB_ERROR_NO_DEVICE)", "printer-unplugged"},
      {"a failure overcome", {{Step::kUsbFailure, "another program holds the printer", "printer-busy"}, {Step::kUsbSuccess}},
       "", ""},
      {"a file's cause outlives a USB success", {{Step::kCause, "cannot open x.dat"}, {Step::kUsbSuccess}},
       "cannot open x.dat", ""},
      {"a printer's status after silent reads",
       {{Step::kUsbFailure, "the printer did not answer in time", "printer-timeout"},
        {Step::kCause, "the printer reported an error (status 90)"},
        {Step::kUsbSuccess}},
       "the printer reported an error (status 90)", ""},
      {"backend words overcome are not taken later",
       {{Step::kCause, "the printer refused the request (LIBUSB_ERROR_PIPE)"},
        {Step::kUsbSuccess},
        {Step::kUsbFailure, "the printer was unplugged or switched off", "printer-unplugged"}},
       "the printer was unplugged or switched off", "printer-unplugged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failure overcome leaves nothing behind: each case starts from there.
    plat::run_end::NoteUsbFailure("usb-error", "before");
    plat::run_end::NoteUsbSuccess();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::kCause: plat::run_end::NoteCause(s.text); break;
        case Step::kUsbFailure: plat::run_end::NoteUsbFailure(s.usbKind, s.text); break;
        case Step::kUsbSuccess: plat::run_end::NoteUsbSuccess(); break;
      }
    }
    EXPECT_EQ(plat::run_end::LastCause(), c.cause);
    EXPECT_EQ(plat::run_end::LastUsbFailureKind(), c.usbKind);
  }
}

}  // namespace
