#include "frame/message_box.hpp"

#include <unistd.h>

#include <cstdio>

namespace {
bool is_blank_or_nul(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
}
}  // namespace

std::string_view message_caption(int type) {
  switch (type) {
    case message_information: return "Information";
    case message_warning: return "Warning";
    case message_error: return "Error";
    case message_help: return "Help";
    default: return "";
  }
}

std::string message_box_line(int type, std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_blank_or_nul(text[n - 1])) --n;
  const std::string_view caption = message_caption(type);
  std::string line;
  if (!caption.empty()) line = std::string(caption) + ": ";
  line.append(text.substr(0, n));
  return line;
}

void show_message_box(int type, std::string_view text) {
  std::fflush(stdout);
  if (type == message_error && ::isatty(STDERR_FILENO)) std::fputc('\a', stderr);
  const std::string line = message_box_line(type, text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
