// The C library's `sleep`, on the platform clock: a one-second wait costs no real time
// under the virtual clock. It lives in a namespace because the name is POSIX's as well;
// system code that waits brings it in with `using plat::libc::sleep;` inside the function,
// which hides the POSIX one there.
#pragma once

namespace plat::libc {

// Waits `seconds` whole seconds; returns 0 (the wait is never cut short).
unsigned int sleep(unsigned int seconds);

}  // namespace plat::libc
