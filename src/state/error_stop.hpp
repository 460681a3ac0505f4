#pragma once
// The fatal-error stop.
//
// Every subsystem prints its own fatal message first and then calls
// error_stop, which runs the registered stop hooks (writers that must close
// their files), the frame's orderly stop, and ends the process with status 1.

#include <functional>

[[noreturn]] void error_stop();

// Registers an action that error_stop runs before the frame stops (most
// recently registered first). Returns a handle for remove_stop_hook.
int add_stop_hook(std::function<void()> hook);
void remove_stop_hook(int handle);
