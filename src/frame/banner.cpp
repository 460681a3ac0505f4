#include "frame/banner.hpp"

// The banner page is not built yet: the listing file starts with the
// program's own lines.
void print_banner(int, std::string_view, std::string_view, std::string_view, std::string_view, std::string_view,
                  std::string_view, std::string_view) {}
