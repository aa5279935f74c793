// Port open and close: which device is taken, the pipes recorded, and what a close
// releases.
#include <cstring>

#include <ostream>

#include "core/result_codes.h"
#include "tests/usb/sim_bus.h"
#include "usb/usb.h"
#include "usb/usb_internal.h"

namespace {

// A single printer with one interface, number 0, whose alternate settings are the given JSON
// objects.
std::string WithEndpoints(const std::string& alternates) {
  return R"({"printers":[{"interfaces":[{"number":0,"alternates":[)" + alternates + "]}]}]}";
}

// The scenario, the result OpenUSBPort should return, and the pipe indexes expected afterwards in
// inPipeRef and outPipeRef.
struct PipeCase {
  const char* name;
  std::string scenario;
  UInt32 result;
  UInt8 inPipe;
  UInt8 outPipe;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class Pipes : public SimBus, public ::testing::WithParamInterface<PipeCase> {};

// Whatever the open returned, the close must succeed and leave openFlags zero and intf null.
TEST_P(Pipes, RecordsTheFirstBulkPipeOfEachDirection) {
  const auto& c = GetParam();
  Install(c.scenario);
  EXPECT_EQ(OpenUSBPort(&rec()), c.result);
  EXPECT_EQ(rec().inPipeRef, c.inPipe);
  EXPECT_EQ(rec().outPipeRef, c.outPipe);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(rec().openFlags, 0u);
  EXPECT_EQ(intf, nullptr);
}

// A pipe index is the endpoint's position in the list, counted from 1. In "Default", out endpoint
// 1 is pipe 1 and in endpoint 0x82 is pipe 2. With a leading interrupt endpoint, bulk out 2
// becomes pipe 2 and bulk in 0x83 pipe 3, and the later bulk out 4 is passed over. Without a bulk
// out endpoint, outPipeRef stays 0 and the open still succeeds.
INSTANTIATE_TEST_SUITE_P(
    OpenUSBPort, Pipes,
    ::testing::Values(
        PipeCase{"Default", WithEndpoints(R"({"endpoints":[{"address":1,"type":"bulk"},{"address":"0x82","type":"bulk"}]})"), 0, 2, 1},
        PipeCase{"TwoBulkOutTakesTheLower",
                 WithEndpoints(R"({"endpoints":[{"address":"0x81","type":"interrupt"},{"address":2,"type":"bulk"},{"address":"0x83","type":"bulk"},{"address":4,"type":"bulk"}]})"),
                 0, 3, 2},
        PipeCase{"NoBulkOutStillOpens", WithEndpoints(R"({"endpoints":[{"address":"0x82","type":"bulk"}]})"), 0, 1, 0},
        // No endpoints: setting 1 is selected and pipes 1 to 13 are asked for; pipe 3 is
        // beyond the real ones, and what was found before stays.
        PipeCase{"NoEndpointsTriesThirteenPipesOfSetting1",
                 WithEndpoints(R"({"setting":0,"endpoints":[]},{"setting":1,"endpoints":[{"address":"0x82","type":"bulk"},{"address":1,"type":"bulk"}]})"),
                 kErrPipeProperties, 1, 2},
        PipeCase{"NoEndpointsAndNoSetting1", WithEndpoints(R"({"setting":0,"endpoints":[]})"), kErrUSBInterface, 0, 0},
        PipeCase{"UnreadablePipeKeepsEarlierIndexes",
                 WithEndpoints(R"({"endpoints":[{"address":1,"type":"bulk"},{"address":"0x82","type":"bulk","readable":false},{"address":"0x83","type":"bulk"}]})"),
                 kErrPipeProperties, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The second bus would place its endpoints elsewhere, yet after close and reopen outPipeRef stays
// 1 and inPipeRef stays 2, as the first open set them.
TEST_F(SimBus, SecondOpenKeepsTheFirstPipeIndexes) {
  Install(WithEndpoints(R"({"endpoints":[{"address":1,"type":"bulk"},{"address":"0x82","type":"bulk"}]})"));
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  Install(WithEndpoints(R"({"endpoints":[{"address":"0x83","type":"bulk"},{"address":"0x84","type":"bulk"},{"address":5,"type":"bulk"}]})"));
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(rec().outPipeRef, 1);
  EXPECT_EQ(rec().inPipeRef, 2);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// While open, both flags are set and intf, the master port and both iterators are held. The close
// zeroes all of them and nulls dev.
TEST_F(SimBus, OpenHoldsEverythingUntilTheClose) {
  Install(R"({"printers":[{}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  EXPECT_EQ(rec().openFlags, UInt32(kOpenFlagDevice | kOpenFlagInterface));
  EXPECT_NE(intf, nullptr);
  EXPECT_NE(rec().masterPort, 0u);
  EXPECT_NE(rec().deviceIterator, 0u);
  EXPECT_NE(rec().interfaceIterator, 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(rec().masterPort, 0u);
  EXPECT_EQ(rec().deviceIterator, 0u);
  EXPECT_EQ(rec().interfaceIterator, 0u);
  EXPECT_EQ(rec().dev, nullptr);
}

// Closing a port that was never opened succeeds, twice, and leaves the pipe indexes as they were.
TEST_F(SimBus, CloseOnAClosedPortReleasesNothing) {
  Install(R"({"printers":[{}]})");
  rec().inPipeRef = 2;
  rec().outPipeRef = 1;
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
  EXPECT_EQ(rec().outPipeRef, 1);
  EXPECT_EQ(rec().inPipeRef, 2);
}

// With two interfaces, intf ends on interface 1, and both pipe indexes are 1 because each
// interface has one endpoint at position 1. The leak check at TearDown confirms interface 0 was
// released.
TEST_F(SimBus, SeveralInterfacesLeaveTheLastOpenAndNothingBehind) {
  Install(R"({"printers":[{"interfaces":[
      {"number":0,"alternates":[{"endpoints":[{"address":1,"type":"bulk"}]}]},
      {"number":1,"alternates":[{"endpoints":[{"address":"0x82","type":"bulk"}]}]}]}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  UInt8 number = 0xFF;
  ASSERT_EQ((*intf)->GetInterfaceNumber(intf, &number), kIOReturnSuccess);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(rec().outPipeRef, 1);
  EXPECT_EQ(rec().inPipeRef, 1);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

TEST_F(SimBus, ChosenSerialNotAttachedOpensAndClosesEveryDevice) {
  Install(R"({"printers":[{"serial":"AB12"},{"serial":"CD34"}]})");
  rec().PDflag = 1;
  // serialNumber is a Pascal string: a length byte of 4, then the characters.
  rec().serialNumber[0] = 4;
  std::memcpy(rec().serialNumber + 1, "ZZ99", 4);
  // No attached printer has serial ZZ99. Each device is opened once before the open gives up with
  // kErrNoPrinter and releases the master port.
  EXPECT_EQ(OpenUSBPort(&rec()), kErrNoPrinter);
  EXPECT_EQ(sim_->Printer(0).openAttempts(), 1u);
  EXPECT_EQ(sim_->Printer(1).openAttempts(), 1u);
  EXPECT_EQ(rec().masterPort, 0u);  // a failed open releases what it held
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// With PDflag set and CD34 chosen, the port opens the second printer, and its device ID reports
// model "Second".
TEST_F(SimBus, ChosenSerialIsTheDeviceTaken) {
  Install(R"({"printers":[{"serial":"AB12","model":"First"},{"serial":"CD34","model":"Second"}]})");
  rec().PDflag = 1;
  rec().serialNumber[0] = 4;
  std::memcpy(rec().serialNumber + 1, "CD34", 4);
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  ASSERT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(P(rec().devModel), "Second");
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

TEST_F(SimBus, FirstDeviceThatOpensIsTaken) {
  // The first printer stays held through every retry; the second is taken.
  Install(R"({"printers":[{"model":"Held","heldForOpens":100},{"model":"Free"}]})");
  ASSERT_EQ(OpenUSBPort(&rec()), 0u);
  ASSERT_EQ(GetPrinterInfo(&rec()), 0u);
  EXPECT_EQ(P(rec().devModel), "Free");
  // The held printer gets six attempts, as in the retry cases, before the next device is tried.
  EXPECT_EQ(sim_->Printer(0).openAttempts(), 6u);
  EXPECT_EQ(CloseUSBPort(&rec()), 0u);
}

// An absent printer gives kErrNoPrinter. With no host installed at all, the open gives
// kErrUSBService and holds no master port.
TEST_F(SimBus, NoPrinterAndNoHost) {
  Install(R"({"printers":[{"absent":true}]})");
  EXPECT_EQ(OpenUSBPort(&rec()), kErrNoPrinter);
  plat::usb::UseHost(nullptr);
  EXPECT_EQ(OpenUSBPort(&rec()), kErrUSBService);
  EXPECT_EQ(rec().masterPort, 0u);
}

}  // namespace
