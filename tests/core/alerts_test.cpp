// Result codes and the alerts they raise, with a double of the standard alert that
// records what it was asked to show and answers as the test says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/check_error.h"
#include "core/kalert.h"
#include "core/result_codes.h"
#include "platform/dialogs.h"
#include "platform/quickdraw.h"
#include "platform/resources.h"
#include "resources/resource_file.h"

namespace {

// One StandardAlert call as the double saw it.
struct Shown {
  SInt16 list, index;  // the text's source as the Resource Manager reports it; 0 for none
  AlertType type;
  std::string message;
  // A copy of the caller's parameter block.
  AlertStdAlertParamRec params;
  // Whether an explanation text was passed at all.
  bool explanation;
};

std::vector<Shown> shown;
// The item the double reports as pressed.
SInt16 answer = 1;
GrafPtr currentPort = nullptr;
// StandardAlert makes this port current, so tests can check that the caller's port is put back.
GrafPtr const kAlertPort = reinterpret_cast<GrafPtr>(std::intptr_t{0x4000});

// Converts a Pascal string (length byte, then characters) to std::string; null becomes "<null>".
std::string Text(ConstStr255Param p) { return p ? std::string(p + 1, p + 1 + p[0]) : "<null>"; }

// Reads the expected text through GetIndString, so expectations come from the same resources the
// code uses.
std::string Entry(SInt16 list, SInt16 index) {
  Str255 s;
  GetIndString(s, list, index);
  return Text(s);
}

}  // namespace

// The alert's own window becomes the current port while it is up.
OSErr StandardAlert(AlertType type, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit) {
  // Asks the resource layer which list and entry the message string came from.
  const auto source = plat::resources::SourceOf(error);
  shown.push_back(Shown{source.list, source.index, type, Text(error), *param, explanation != nullptr});
  currentPort = kAlertPort;
  *outItemHit = answer;
  return noErr;
}
void GetPort(GrafPtr* port) { *port = currentPort; }
void SetPort(GrafPtr port) { currentPort = port; }

namespace {

class Alerts : public ::testing::Test {
 protected:
  // Opens the application's resource file so the string lists resolve.
  void SetUp() override {
    flushutil::resources::OpenApplicationFile();
    shown.clear();
    answer = 1;
    currentPort = reinterpret_cast<GrafPtr>(std::intptr_t{0x1000});
  }
};

// Check_Error shows a stop alert only for codes that ErrorAlertOf maps to an entry; list 0 means
// no alert. Codes with bit 31 set, unknown codes and platform errors map to nothing.
TEST_F(Alerts, EveryCodeShowsItsEntryOrNothing) {
  struct Case {
    UInt32 code;
    SInt16 list;  // 0: no alert
    SInt16 index;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kErrPipeProperties, 0, 0},
      {kErrUSBService, -2004, 9},
      {kErrMemory, -2002, 1},
      {kErrSeekMode, 0, 0},
      {kErrRomFileOpen, -2003, 1},
      {kErrFile0B02, -2003, 1},
      {kErrRomFileData, -2003, 1},
      {kErrFile0B04, -2003, 1},
      {kErrRomFileSeek, -2003, 1},
      {kErrNoRomFile, -2003, 1},
      {kErrManyRomFiles, -2003, 2},
      {kErrEnv0D07, -2004, 1},
      {kErrClassicRunning, -2004, 8},
      {kErrOSVersion, -2004, 2},
      {kErrNoDialog, 0, 0},
      {kErrDevice9000, -2000, 1},
      {kErrDevice9001, -2000, 2},
      {kErrDevice9002, -2000, 3},
      {kErrManyPrinters, -2004, 4},
      {kErrNoPrinter, -2004, 3},
      {kErrDevice9005, -2000, 6},
      {kErrNoVersionKey, -2000, 7},
      {kErrNoStatusKey, -2000, 8},
      {kErrDevice9008, -2000, 9},
      {0x9009, 0, 0},
      {kErrDeviceIDFormat, -2000, 10},
      {kErrPrinterMode, -2004, 5},
      {kErrUSBInterface, -2000, 12},
      {kErrDevice900D, -2000, 13},
      {kErrDevice900E, -2000, 14},
      {kErrTransfer, -2004, 6},
      {0x9010, 0, 0},
      {kErrRewrite, -2004, 7},
      {0x9012, 0, 0},
      {0x0B08, 0, 0},
      {0x0D09, 0, 0},
      {0x80009004, 0, 0},  // encoded codes are not recognised
      {0x80000B03, 0, 0},
      {0xFFFFFFFF, 0, 0},
      {UInt32(SInt32(resNotFound)), 0, 0},  // a platform error that leaks through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << c.code);
    shown.clear();
    Check_Error(c.code, nullptr);
    const ErrorAlert alert = ErrorAlertOf(c.code);
    EXPECT_EQ(alert.list, c.list);
    EXPECT_EQ(alert.index, c.index);
    if (c.list == 0) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    // ASSERT ends the whole test here, not just this case.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, kAlertStopAlert);
    EXPECT_EQ(shown[0].message, Entry(c.list, c.index));
    // Guards against a mapping to an entry that does not exist.
    EXPECT_FALSE(shown[0].message.empty());
    EXPECT_EQ(shown[0].list, c.list);
    EXPECT_EQ(shown[0].index, c.index);
  }
}

// Encoding sets bit 31, except that 0 and 0xFFFFFFFF stay as they are. 0x7FFFFFFF therefore
// encodes to 0xFFFFFFFF and cannot be decoded back.
TEST_F(Alerts, EncodingMarksBitThirtyOneExceptForTheTwoReservedValues) {
  struct Case {
    UInt32 plain;
    UInt32 encoded;
  };
  for (const Case c : {Case{0, 0}, Case{0xFFFFFFFF, 0xFFFFFFFF}, Case{0x0B03, 0x80000B03},
                       Case{0x9004, 0x80009004}, Case{0x7FFFFFFF, 0xFFFFFFFF}}) {
    EXPECT_EQ(kErr_Encode(c.plain), c.encoded) << std::hex << c.plain;
    if (c.plain != 0x7FFFFFFF) {  // its encoded form is the reserved 0xFFFFFFFF
      EXPECT_EQ(kErr_Decode(c.encoded), c.plain) << std::hex << c.plain;
    }
  }
  // An already plain code decodes to itself; an encoded one encodes to itself.
  EXPECT_EQ(kErr_Decode(0x0B03), 0x0B03u);
  EXPECT_EQ(kErr_Encode(0x80000B03), 0x80000B03u);
}

// The code is decoded and compared with match. On a match the result is the replacement as given;
// otherwise it is the code unchanged, still encoded. 0x80009004 decodes to 0x9004, which matches,
// so the result is 0x900B. 0xFFFFFFFF does not decode to 0x7FFFFFFF, so it is kept.
TEST_F(Alerts, ConvertReplacesOnlyAMatchingDecodedCode) {
  struct Case {
    UInt32 code, match, replacement, expected;
  };
  for (const Case c : {Case{0x80009004, 0x9004, 0x900B, 0x900B},
                       Case{0x80009004, 0x9003, 0x900B, 0x80009004},
                       Case{0x9004, 0x9004, 0x900B, 0x900B},
                       Case{0, 0, 0x0301, 0x0301},
                       Case{0xFFFFFFFF, 0x7FFFFFFF, 1, 0xFFFFFFFF}}) {
    EXPECT_EQ(kErr_Convert(c.code, c.match, c.replacement), c.expected)
        << std::hex << c.code << " " << c.match;
  }
}

// Each member is answered with 1 and then 2. Only ShowCautionAlert2 and ShowNoteAlert offer Cancel
// and store the pressed item. A missing entry or list still shows an alert, with empty text but
// the source named.
TEST_F(Alerts, MembersShowTheirKindWithTheFixedParameters) {
  struct Case {
    const char* name;
    std::function<void(SInt16*)> call;  // gets the caller's item variable
    AlertType type;
    bool withCancel;
    bool storesItemHit;
    std::string message;
    SInt16 list, index;  // the source named for the transcript; 0 for a given message
  };
  // A Pascal string: a length byte of 5, then the five characters.
  const unsigned char given[] = "\x05Hello";
  const Case cases[] = {
      {"ShowStopAlert", [](SInt16*) { KAlert::ShowStopAlert(-2004, 3); }, kAlertStopAlert, false,
       false, Entry(-2004, 3), -2004, 3},
      {"ShowStopAlertEx", [&](SInt16*) { KAlert::ShowStopAlertEx(given); }, kAlertStopAlert,
       false, false, "Hello", 0, 0},
      {"ShowCautionAlert1", [](SInt16*) { KAlert::ShowCautionAlert1(-1000, 21); },
       kAlertCautionAlert, false, false, Entry(-1000, 21), -1000, 21},
      {"ShowCautionAlert2", [](SInt16* hit) { KAlert::ShowCautionAlert2(-1000, 20, hit); },
       kAlertCautionAlert, true, true, Entry(-1000, 20), -1000, 20},
      {"ShowCautionAlertEx", [&](SInt16*) { KAlert::ShowCautionAlertEx(given); },
       kAlertCautionAlert, false, false, "Hello", 0, 0},
      {"ShowNoteAlert", [](SInt16* hit) { KAlert::ShowNoteAlert(-1000, 21, hit); },
       kAlertNoteAlert, true, true, Entry(-1000, 21), -1000, 21},
      {"ShowNoteAlert2", [](SInt16*) { KAlert::ShowNoteAlert2(-1000, 20); }, kAlertNoteAlert,
       false, false, Entry(-1000, 20), -1000, 20},
      {"missing entry", [](SInt16*) { KAlert::ShowStopAlert(-2004, 99); }, kAlertStopAlert,
       false, false, "", -2004, 99},
      {"missing list", [](SInt16* hit) { KAlert::ShowNoteAlert(1234, 1, hit); },
       kAlertNoteAlert, true, true, "", 1234, 1},
  };
  for (const Case& c : cases) {
    for (SInt16 pressed : {SInt16(1), SInt16(2)}) {
      SCOPED_TRACE(::testing::Message() << c.name << " answered " << pressed);
      shown.clear();
      answer = pressed;
      GrafPtr before = currentPort;
      SInt16 itemHit = 0;
      c.call(&itemHit);
      ASSERT_EQ(shown.size(), 1u);
      const Shown& s = shown[0];
      EXPECT_EQ(s.type, c.type);
      EXPECT_EQ(s.message, c.message);
      EXPECT_EQ(s.list, c.list);
      EXPECT_EQ(s.index, c.index);
      EXPECT_FALSE(s.explanation);
      EXPECT_FALSE(s.params.movable);
      EXPECT_FALSE(s.params.helpButton);
      EXPECT_EQ(s.params.filterProc, nullptr);
      EXPECT_EQ(s.params.defaultText, kAlertDefaultOKText);
      EXPECT_EQ(s.params.cancelText, c.withCancel ? kAlertDefaultCancelText : nullptr);
      EXPECT_EQ(s.params.otherText, nullptr);
      EXPECT_EQ(s.params.defaultButton, kAlertStdAlertOKButton);
      EXPECT_EQ(s.params.cancelButton, c.withCancel ? kAlertStdAlertCancelButton : 0);
      EXPECT_EQ(s.params.position, kWindowAlertPositionParentWindow);
      EXPECT_EQ(itemHit, c.storesItemHit ? pressed : 0);
      // The member put back the port that the alert replaced.
      EXPECT_EQ(currentPort, before);
    }
  }
}

// With a null item pointer the alert is still shown, and the answer is dropped.
TEST_F(Alerts, AnswerWithoutAVariableIsDiscarded) {
  answer = 2;
  KAlert::ShowNoteAlert(-1000, 21, nullptr);
  KAlert::ShowCautionAlert2(-1000, 21, nullptr);
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
