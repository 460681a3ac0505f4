#include "state/error_stop.hpp"

#include <utility>
#include <vector>

#include "frame/frame.hpp"
#include "frame/io.hpp"

namespace {
struct stop_hook {
  int handle;
  std::function<void()> action;
};
std::vector<stop_hook>& hooks() {
  static std::vector<stop_hook> list;
  return list;
}
int next_handle = 0;
}  // namespace

int add_stop_hook(std::function<void()> hook) {
  hooks().push_back({++next_handle, std::move(hook)});
  return next_handle;
}

void remove_stop_hook(int handle) {
  auto& list = hooks();
  std::erase_if(list, [handle](const stop_hook& h) { return h.handle == handle; });
}

void error_stop() {
  // Hooks may themselves fail; take them off the list before running them so
  // a failing hook that ends up here again cannot loop.
  auto list = std::exchange(hooks(), {});
  for (auto it = list.rbegin(); it != list.rend(); ++it) it->action();
  frame_stop("KEPLI");
  io::exit_with_code(1);
}
