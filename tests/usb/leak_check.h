// Checks that a test released every IOKit and CoreFoundation object it created and left
// no run-loop source attached: Mark() where the test starts, ExpectNoneLeft() where it ends.
#pragma once

#include <gtest/gtest.h>

#include "platform/cf_runloop.h"
#include "platform/corefoundation.h"
#include "platform/iokit.h"

class LeakCheck {
 public:
  void Mark() {
    iokit_ = plat::iokit::LiveObjects();
    cf_ = plat::cf::LiveObjects();
  }

  void ExpectNoneLeft() const {
    EXPECT_EQ(plat::iokit::LiveObjects(), iokit_) << "IOKit objects left behind";
    EXPECT_EQ(plat::cf::LiveObjects(), cf_) << "CoreFoundation objects left behind";
    EXPECT_EQ(plat::cf::AttachedSources(), 0) << "run-loop sources left attached";
  }

 private:
  long iokit_ = 0;
  long cf_ = 0;
};
