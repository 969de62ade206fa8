/*
 * Walks a tool's command line one argument at a time. next() splits "--flag=value", and value()
 * and peek() read the inline value or the argument after it. Every problem goes through fail(),
 * which exits with status 2 if the usage function returns.
 */
#include "testsupport/tool_args.hpp"

#include <cstdlib>
#include <iostream>

#include "lcu/util/file_write.hpp"

namespace testsupport {

ToolArgs::ToolArgs(int argc, char** argv, Usage usage) : argc_(argc), argv_(argv), usage_(std::move(usage)) {}

void ToolArgs::fail(const std::string& problem) const {
  usage_(problem);
  std::exit(2);  // a usage function that returned
}

bool ToolArgs::next() {
  // index_ starts at 0, so the first call lands on argv[1] and the program name is never read as
  // an argument.
  if (++index_ >= argc_) return false;
  arg_ = argv_[index_];
  name_ = arg_;
  inline_value_.reset();
  // Only arguments starting with "--" are split, at the first "=": "--port=8080" gives name
  // "--port" and value "8080", while "-p=1" stays whole.
  if (const auto eq = arg_.find('='); arg_.starts_with("--") && eq != std::string_view::npos) {
    name_ = arg_.substr(0, eq);
    inline_value_ = std::string(arg_.substr(eq + 1));
  }
  return true;
}

std::string ToolArgs::value() {
  if (inline_value_) return *inline_value_;
  if (index_ + 1 >= argc_) fail("missing value for " + std::string(name_));
  return argv_[++index_];
}

std::optional<std::string_view> ToolArgs::peek() const {
  if (index_ + 1 >= argc_) return std::nullopt;
  return std::string_view(argv_[index_ + 1]);
}

std::uint64_t ToolArgs::number(std::string_view text, std::uint64_t max, std::string_view what) const {
  const std::string problem = "bad " + std::string(what) + ": " + std::string(text);
  // With at most 18 digits the value stays below 10^18, so value * 10 + digit cannot wrap 64 bits
  // before the check against max.
  if (text.empty() || text.size() > 18) fail(problem);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') fail(problem);
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > max) fail(problem);
  return value;
}

void exit_with_usage(std::string_view tool, std::string_view synopsis, const std::string& problem) {
  std::cerr << tool << ": " << problem << "\nusage: " << synopsis << "\n";
  std::exit(2);
}

bool write_root_pem(const std::string& path, std::string_view pem) {
  return lcu::write_file(path, pem, lcu::Durability::Written).has_value();
}

void StdoutLines::say(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::cout << line << std::endl;
}

}  // namespace testsupport
