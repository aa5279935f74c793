// A test fixture with a simulated USB bus on the virtual clock: install a scenario, drive
// the printer link against it, and check on the way out that every IOKit and
// CoreFoundation object the test created has been released.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "core/ut_rec.h"
#include "platform/clock/clock.h"
#include "platform/usb/host.h"
#include "sim/sim_host.h"
#include "sim/scenario.h"
#include "tests/usb/leak_check.h"

// The system version the system-version query answers in these tests.
extern SInt16 gTestOSVersion;

class SimBus : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = plat::clock::Use(plat::clock::MakeVirtualClock());
    rec_.reset(new UT_REC{});
    rec_->productID = 0x0107;
    gTestOSVersion = 0x1040;
    leaks_.Mark();
  }

  void TearDown() override {
    leaks_.ExpectNoneLeft();
    sim_ = nullptr;
    plat::usb::UseHost(nullptr);
    plat::clock::Use(std::move(previousClock_));
  }

  // Installs the bus a scenario describes; printers default to product 0x0107 and
  // firmwareBytes from `facts_`.
  void Install(const std::string& scenario) {
    auto parsed = sim::ParseScenario(scenario, facts_);
    ASSERT_TRUE(parsed) << parsed.error();
    auto host = plat::usb::MakeSimHost(*std::move(parsed));
    sim_ = host.get();
    plat::usb::UseHost(std::move(host));
  }

  double Seconds() const { return double(plat::clock::Current().Now().count()) / 1e6; }

  UT_REC& rec() { return *rec_; }

  sim::FirmwareFacts facts_{UInt16(0x0107), std::uint64_t(100000), "1.20"};
  plat::usb::SimHost* sim_ = nullptr;
  std::unique_ptr<UT_REC> rec_;

 private:
  std::unique_ptr<plat::clock::Clock> previousClock_;
  LeakCheck leaks_;
};

// A Pascal string's characters.
inline std::string P(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
