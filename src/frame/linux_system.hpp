#pragma once
// The machine's own facts for the banner, from Linux: the user name from
// the password database and the login name, the host name, uname's machine
// and kernel release, the hardware addresses of the network interfaces
// (loopback left out, and interfaces without a six-byte address) and the
// local clock.

#include "frame/system_source.hpp"

system_source linux_system_source();
