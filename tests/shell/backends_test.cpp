// The start-up table: each service's backend chosen from the options, the scenario read
// once for the simulated machine and the simulated printers, and what the simulated link
// writes into the transcript: usb events while it runs, every printer's end state at the
// exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/backends.h"
#include "shell/command_line.h"
#include "shell/list.h"
#include "platform/cf_bundle.h"
#include "platform/clock/clock.h"
#include "platform/iokit.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/ui/ui.h"
#include "platform/usb/host.h"

namespace {

using BootSetup = plat::boot::Setup;
using plat::boot::StartService;

// Writes content to a file in the test temp folder; the unnamed stream is flushed and closed at
// the end of the statement, before the path is returned.
std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << content;
  return path;
}

// Hex SHA-256 of the bytes, in the form the transcript writes for each write and each printer.
std::string Sha256(const std::string& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

struct StartCase {
  const char* name;
  bool simulate;
  const char* scenario;  // null: no file given; "" : a file that does not exist
  const char* error;     // part of the message
};
// Gives each parameter its name in gtest's output.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUsbError : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUsbError, RefusesWithAMessageBeforeAnythingIsSent) {
  const auto& c = GetParam();
  plat::Options options;
  options.simulate = c.simulate;
  // An empty scenario text means a path that was never written, so reading it fails.
  if (c.scenario)
    options.scenario = *c.scenario ? TempFile(std::string(c.name) + ".json", c.scenario)
                                   : ::testing::TempDir() + "missing-scenario.json";
  // With no host installed beforehand, a null host after the refused start shows that nothing was
  // installed.
  plat::usb::UseHost(nullptr);
  BootSetup setup(options);
  const auto started = StartService("usb", setup);
  ASSERT_FALSE(started);
  // Only part of the message is checked; it must contain the case's phrase.
  EXPECT_NE(started.error().find(c.error), std::string::npos) << started.error();
  EXPECT_EQ(plat::usb::CurrentHost(), nullptr);
}

// Each case's name also names its instance, so it must hold only characters allowed in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    StartUsb, StartUsbError,
    ::testing::Values(StartCase{"MissingFile", true, "", "cannot read the scenario"},
                      StartCase{"BadJson", true, "{", "not valid JSON"},
                      StartCase{"UnknownField", true, R"({"printers":[{"speed":1}]})", "printers[0].speed: unknown field"},
                      StartCase{"WrongType", true, R"({"printers":[{"serial":12}]})", "printers[0].serial: expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUsb, SimulatedLinkShowsItsTrafficAndEveryPrinterAtTheExit) {
  // A virtual clock keeps the simulated printers' timing independent of the wall clock; the
  // previous clock is put back at the end.
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  const std::string transcript = ::testing::TempDir() + "start_usb_transcript.jsonl";
  // The transcript must be open before the service starts, or the usb events would not be written.
  ASSERT_TRUE(plat::transcript::Open(transcript));
  plat::Options options;
  options.simulate = true;
  options.bundle = ::testing::TempDir() + "no-bundle-here/flushutil";
  // The second printer is absent; the first service found below is written to, and the exit report
  // shows it was AB12.
  options.scenario = TempFile("two_printers.json",
                              R"({"printers":[{"serial":"AB12","product":263,"status":"80","firmwareBytes":3},
                                              {"serial":"CD34","product":263,"absent":true}]})");
  BootSetup setup(options);
  ASSERT_TRUE(StartService("usb", setup));

  // Open the device and its interface and write three bytes of firmware data.
  mach_port_t port = 0;
  // The usual IOKit sequence: master port, the matching USB devices, a plug-in for the first, and
  // the device interface queried from it; the plug-in is released once the interface is held.
  ASSERT_EQ(IOMasterPort(bootstrap_port, &port), KERN_SUCCESS);
  io_iterator_t it = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(port, IOServiceMatching("IOUSBDevice"), &it), kIOReturnSuccess);
  io_service_t service = IOIteratorNext(it);
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  ASSERT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID,
                                              &plugIn, &score),
            kIOReturnSuccess);
  IOUSBDeviceInterface182** dev = nullptr;
  (*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), reinterpret_cast<LPVOID*>(&dev));
  (*plugIn)->Release(plugIn);
  ASSERT_EQ((*dev)->USBDeviceOpen(dev), kIOReturnSuccess);
  // 0xFFFF in every field matches any interface.
  IOUSBFindInterfaceRequest all{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  io_iterator_t interfaces = 0;
  ASSERT_EQ((*dev)->CreateInterfaceIterator(dev, &all, &interfaces), kIOReturnSuccess);
  io_service_t intfService = IOIteratorNext(interfaces);
  ASSERT_EQ(IOCreatePlugInInterfaceForService(intfService, kIOUSBInterfaceUserClientTypeID,
                                              kIOCFPlugInInterfaceID, &plugIn, &score),
            kIOReturnSuccess);
  IOUSBInterfaceInterface182** intf = nullptr;
  (*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID), reinterpret_cast<LPVOID*>(&intf));
  (*plugIn)->Release(plugIn);
  ASSERT_EQ((*intf)->USBInterfaceOpen(intf), kIOReturnSuccess);

  // The async write completes through a run-loop source, so the source must be on the current run
  // loop before the write.
  CFRunLoopSourceRef source = nullptr;
  ASSERT_EQ((*intf)->CreateInterfaceAsyncEventSource(intf, &source), kIOReturnSuccess);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  struct Done {
    IOReturn status = -1;
    std::uintptr_t count = 0;
  } done;
  char data[] = {'a', 'b', 'c'};
  // The callback keeps the result and the byte count, which IOKit passes in arg0, then stops the
  // run loop so CFRunLoopRun returns.
  auto callback = [](void* refcon, IOReturn result, void* arg0) {
    auto* d = static_cast<Done*>(refcon);
    d->status = result;
    d->count = reinterpret_cast<std::uintptr_t>(arg0);
    CFRunLoopStop(CFRunLoopGetCurrent());
  };
  // Pipe 1, three bytes, both timeouts 30000 ms.
  ASSERT_EQ((*intf)->WritePipeAsyncTO(intf, 1, data, 3, 30000, 30000, callback, &done), kIOReturnSuccess);
  CFRunLoopRun();
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  EXPECT_EQ(done.status, kIOReturnSuccess);
  EXPECT_EQ(done.count, 3u);

  // Interface before device, each closed then released; a release count of 0 means no reference is
  // left.
  EXPECT_EQ((*intf)->USBInterfaceClose(intf), kIOReturnSuccess);
  EXPECT_EQ((*intf)->Release(intf), 0u);
  IOObjectRelease(intfService);
  IOObjectRelease(interfaces);
  EXPECT_EQ((*dev)->USBDeviceClose(dev), kIOReturnSuccess);
  EXPECT_EQ((*dev)->Release(dev), 0u);
  IOObjectRelease(service);
  IOObjectRelease(it);
  mach_port_deallocate(mach_task_self(), port);
  // The exit event carries every printer's end state, so it is written after all the traffic.
  plat::transcript::WriteExit(0);

  std::vector<nlohmann::json> usb;
  nlohmann::json exit;
  std::ifstream in(transcript);
  // parse here throws on a bad line, which fails the test.
  for (std::string line; std::getline(in, line);) {
    auto event = nlohmann::json::parse(line);
    if (event["event"] == "usb") usb.push_back(event);
    if (event["event"] == "exit") exit = event;
  }
  std::vector<std::string> ops;
  // Each usb event is reduced to op and object; the write has no object, hence "write " with a
  // trailing space.
  for (auto& e : usb) ops.push_back(e["op"].get<std::string>() + " " + e.value("object", ""));
  EXPECT_EQ(ops, (std::vector<std::string>{"open device", "open interface", "write ", "close interface",
                                           "close device"}));
  const auto& write = usb[2];
  EXPECT_EQ(write["pipe"], 1);
  EXPECT_EQ(write["length"], 3);
  EXPECT_EQ(write["status"], 0);
  // The digest matches the three bytes sent.
  EXPECT_EQ(write["sha256"], Sha256("abc"));

  ASSERT_EQ(exit["printers"].size(), 2u);
  EXPECT_EQ(exit["printers"][0]["serial"], "AB12");
  EXPECT_EQ(exit["printers"][0]["status"], "80");  // rewriting; its end is 30 s away
  EXPECT_EQ(exit["printers"][0]["received"], 3);
  EXPECT_EQ(exit["printers"][0]["sha256"], Sha256("abc"));
  // The absent printer received nothing, so its digest is that of no bytes.
  EXPECT_EQ(exit["printers"][1]["received"], 0);
  EXPECT_EQ(exit["printers"][1]["sha256"], Sha256(""));

  // The installed host and clock are global; both are restored for later tests.
  plat::usb::UseHost(nullptr);
  plat::clock::Use(std::move(previous));
}

TEST(StartUp, ReadsTheScenarioOnceForTheMachineAndThePrinters) {
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  plat::Options options;
  options.simulate = true;
  options.bundle = ::testing::TempDir() + "no-bundle-here/flushutil";
  options.scenario = TempFile("once.json", R"({"system":{"sysv":4112},
                                               "printers":[{"serial":"ONCE","product":263}]})");
  BootSetup setup(options);
  // 4112 is 0x1010, the value Gestalt reports below.
  ASSERT_TRUE(StartService("machine", setup));
  // Gone before the USB service starts: the printers come from the scenario already read.
  std::remove(options.scenario->c_str());
  ASSERT_TRUE(StartService("usb", setup));
  SInt32 sysv = 0;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &sysv), noErr);
  EXPECT_EQ(sysv, 0x1010);
  const auto devices = plat::usb::CurrentHost()->ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].product, 263);
  plat::usb::UseHost(nullptr);
  // The machine backend is global too; the real one is restored.
  plat::process::Use(plat::process::MakeRealMachine());
  plat::clock::Use(std::move(previous));
}

TEST(StartUp, EveryServiceHasABackendForEveryLineOfOptions) {
  // For each service and both values of simulate, at least one backend's chosen test must accept
  // the options; otherwise that service could not start.
  for (const std::string_view service : plat::boot::ServiceOrder()) {
    for (const bool simulate : {false, true}) {
      plat::Options options;
      options.simulate = simulate;
      bool found = false;
      for (const auto& backend : plat::boot::Bootstrap())
        found = found || (backend.service == service && backend.chosen(options));
      EXPECT_TRUE(found) << service;
    }
  }
}

TEST(List, ReadsEachDeviceIdWithTheSystemsParser) {
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  plat::Options options;
  options.simulate = true;
  options.bundle = ::testing::TempDir() + "no-bundle-here/flushutil";
  // The second printer's device ID lacks STA: the update would refuse it, and the list
  // shows what the system read before it stopped (VER comes first, MDL after STA).
  options.scenario = TempFile("list.json", R"({"printers":[
      {"serial":"GOOD","product":263,"model":"TT-100","version":"1.10","status":"10"},
      {"serial":"NOSTA","product":263,"deviceIdHex":"00124d444c3a58313b5645523a312e32303b"}]})");
  BootSetup setup(options);
  ASSERT_TRUE(StartService("usb", setup));
  const auto listed = plat::usb::ListPrinters(*plat::usb::CurrentHost());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].serial, "GOOD");
  EXPECT_EQ(listed[0].model, "TT-100");
  EXPECT_EQ(listed[0].version, "1.10");
  EXPECT_EQ(listed[0].status, "10");
  EXPECT_EQ(listed[0].problem, "");
  EXPECT_EQ(listed[1].serial, "NOSTA");
  // The second printer keeps the version read before the system's parser stopped, but no status or
  // model, and is marked unusable.
  EXPECT_EQ(listed[1].version, "1.20");
  EXPECT_EQ(listed[1].status, "");
  EXPECT_EQ(listed[1].model, "");
  EXPECT_EQ(listed[1].problem, "device ID not usable for an update");
  plat::usb::UseHost(nullptr);
  plat::clock::Use(std::move(previous));
}

TEST(StartMachine, ChoosesTheMachineFromTheOptions) {
  const std::string path = ::testing::TempDir() + "process_test_scenario.json";
  struct Case {
    const char* name;
    bool simulate;
    const char* scenario;  // null: none given
    bool ok;
    SInt32 sysv;           // when ok
  };
  // sysv 0 means the value is not compared; for those cases only that Gestalt succeeds is tested.
  const Case cases[] = {
      {"real", false, nullptr, true, 0},
      {"simulated default", true, nullptr, true, 0},
      {"simulated scenario", true, R"({"system":{"sysv":4112}})", true, 0x1010},
      {"bad scenario", true, R"({"system":{"sysv":"new"}})", false, 0},
  };
  // The same file path is rewritten for each case that has a scenario.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Options options;
    options.simulate = c.simulate;
    if (c.scenario) {
      std::ofstream(path) << c.scenario;
      options.scenario = path;
    }
    BootSetup setup(options);
    const auto started = StartService("machine", setup);
    EXPECT_EQ(started.ok(), c.ok);
    if (!started) {
      // A refusal names the offending field.
      EXPECT_NE(started.error().find("system.sysv"), std::string::npos) << started.error();
    }
    SInt32 r = 0;
    if (c.ok) {
      ASSERT_EQ(Gestalt(gestaltSystemVersion, &r), noErr);
      if (c.sysv) {
        EXPECT_EQ(r, c.sysv);
      }
      ProcessSerialNumber self{};
      GetCurrentProcess(&self);
      // Only the real machine reports the test's own process ID in the low word of its serial
      // number.
      EXPECT_EQ(self.lowLongOfPSN == UInt32(getpid()), !c.simulate);
    }
  }
  plat::Options missing;
  missing.simulate = true;
  // A missing scenario file is refused, and the message names its path.
  missing.scenario = ::testing::TempDir() + "no/such/scenario.json";
  BootSetup missingSetup(missing);
  const auto started = StartService("machine", missingSetup);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("no/such/scenario.json"), std::string::npos);
  std::remove(path.c_str());
  plat::process::Use(plat::process::MakeRealMachine());
}

// An empty bundle path is refused; a path to nothing is accepted and stored as given.
TEST(StartFiles, RefusesOnlyWhatIsNoPathAtAll) {
  plat::Options options;
  options.bundle = "";
  BootSetup empty(options);
  EXPECT_FALSE(StartService("files", empty));
  options.bundle = ::testing::TempDir() + "does-not-exist";
  BootSetup missing(options);
  EXPECT_TRUE(StartService("files", missing));
  EXPECT_EQ(plat::files::BundlePath(), *options.bundle);
  plat::files::UseRunningExecutable();
}

class StartUiTest : public ::testing::Test {
 protected:
  // Resets the UI backend, drains any chosen files still queued so they cannot reach another test,
  // and deletes the script.
  void TearDown() override {
    plat::ui::Use(nullptr);
    while (plat::ui::NextChosenFile()) {
    }
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string Write(const std::string& text) {
    path_ = ::testing::TempDir() + "platform_ui_script.txt";
    std::ofstream(path_) << text;
    return path_;
  }
  std::string path_;
};

TEST_F(StartUiTest, ChoosesTheBackendFromTheOptions) {
  plat::Options options;
  options.headless = true;
  // Headless with a script that does not exist: the start fails with the script's name in the
  // message.
  options.script = ::testing::TempDir() + "no_such_script.txt";
  BootSetup missingScript(options);
  const auto missing = StartService("ui", missingScript);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("no_such_script.txt: cannot be read"), std::string::npos);

  // The first bad line is reported by number, with only its action word quoted.
  options.script = Write("click 3\nfly away\n");
  BootSetup badScript(options);
  const auto bad = StartService("ui", badScript);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "script " + *options.script + ": line 2: unknown action 'fly'");

  // Only choose lines queue a file, in order; "choose cancel" queues a cancelled choice, and the
  // queue is empty after them.
  options.script = Write("choose /a.dat\nclick 3\nchoose cancel\n");
  BootSetup goodScript(options);
  EXPECT_TRUE(StartService("ui", goodScript));
  const auto first = plat::ui::NextChosenFile();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, "/a.dat");
  const auto second = plat::ui::NextChosenFile();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->cancelled);
  EXPECT_FALSE(plat::ui::NextChosenFile());
}

// A dialog that ignores the close box still gets its idle events between the presses.
// Which user interface a run gets: the options first, then a terminal, then a display.
TEST(StartUi, ChoiceFollowsOptionsThenTerminalThenDisplay) {
  // A named display is ignored while a terminal is present, and an explicit --ui gtk is chosen
  // even with no display named.
  struct Case {
    std::vector<std::string_view> args;
    bool inTerminal;
    bool displayNamed;
    std::string_view ui;
  };
  const Case cases[] = {
      {{}, true, true, "terminal"},
      {{}, false, true, "gtk"},
      {{}, false, false, "terminal"},  // its start then says what is missing
      {{"--headless", "--yes"}, true, true, "headless"},
      {{"--ui", "headless", "--yes"}, false, false, "headless"},
      {{"--ui", "gtk"}, true, false, "gtk"},
      {{"--ui", "terminal"}, false, true, "terminal"},
  };
  for (const Case& c : cases) {
    // The options come from the real command-line parser, so each case must be a line it accepts.
    const auto line = plat::boot::ParseCommandLine(c.args);
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(plat::boot::ChooseUi(line->options, c.inTerminal, c.displayNamed), c.ui)
        << (c.args.empty() ? "no option" : c.args.back()) << " terminal " << c.inTerminal
        << " display " << c.displayNamed;
  }
}

}  // namespace

namespace {

// A refusal is shown in a window only when the line asks for the window by name, read even
// from a line that cannot be used; never for a line without it (a script on a desktop).
TEST(RefusalWindow, OnlyForALineThatAsksForTheWindowByName) {
  // The window is asked for by --ui gtk in either form, anywhere in the line and despite an
  // unknown option or extra files; --headless cancels it, and --ui without a value does not ask.
  const struct {
    std::vector<std::string_view> args;
    bool window;
  } cases[] = {
      {{"--ui", "gtk", "--frobnicate"}, true},
      {{"--ui=gtk", "a.dat", "b.dat"}, true},
      {{"--bundle", "x", "--ui", "gtk", "--firmware", "y"}, true},
      {{"--frobnicate"}, false},
      {{"--json"}, false},
      {{"--ui", "terminal", "--yes"}, false},
      {{"--headless", "--ui", "gtk"}, false},
      {{"--ui"}, false},
      {{"--script", "--ui", "gtk"}, true},  // read leniently: the line is refused anyway
  };
  for (const auto& c : cases) {
    std::string line;
    for (auto a : c.args) line += std::string(a) + " ";
    // WindowRun reads the raw arguments rather than parsed options, so it answers even for a line
    // the parser refuses.
    EXPECT_EQ(plat::boot::WindowRun(c.args), c.window) << line;
  }
}

}  // namespace
