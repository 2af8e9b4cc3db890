/*
 * Gives each fuzz program a private directory made by mkdtemp, places files in it by joining names
 * onto path_, and deletes the whole tree in the destructor.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/platform/temp_folder.h"

namespace voluminar::fuzz {

FuzzFolder::FuzzFolder() {
  std::string pattern = TempFolder() + "voluminar-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable copy ending in a NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = std::string(buffer.data()) + "/";
}

FuzzFolder::~FuzzFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string FuzzFolder::Write(const std::string& name, const uint8_t* data, std::size_t size) const {
  const std::string path = path_ + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string FuzzFolder::Sized(const std::string& name, uint64_t size) const {
  const std::string path = path_ + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  std::filesystem::resize_file(path, size);
  return path;
}

}  // namespace voluminar::fuzz
