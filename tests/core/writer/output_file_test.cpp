#include "core/writer/output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_tree.h"

namespace voluminar {
namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) % 251);
  return bytes;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A source on the output's own file system (the kernel copies) or in memory (another file
// system: the copy goes through the buffer). Either way the bytes must land where they belong.
int OpenSource(bool inMemory, const test::TempTree& tree, const std::string& bytes) {
  int fd = -1;
  if (inMemory) {
    fd = memfd_create("copy-source", MFD_CLOEXEC);
  } else {
    fd = ::open((tree.Path() / "source").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return fd;
}

TEST(OutputFileCopy, BytesLandAfterWhatWasWrittenWhateverTheAlignment) {
  const std::string source = Pattern(600000);
  struct Case {
    std::size_t written;  // bytes already in the output
    uint64_t from;
    uint64_t size;
  } cases[] = {
      {0, 0, 300000},
      {2048, 2048, 300000},     // both halfway into a page, as a file at an odd block
      {47104, 4096, 500000},    // output misaligned, source aligned
      {100, 10, 5},             // smaller than the bytes to the page boundary
      {OutputFile::kBufferSize + 2048, 6144, 400000},
      {2048, 0, 100000},        // below what is worth a kernel copy
  };
  for (const bool inMemory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (inMemory ? "memfd" : "file") << " written " << c.written
                                      << " from " << c.from);
      test::TempTree tree;
      const int fd = OpenSource(inMemory, tree, source);
      const std::string header(c.written, 'h');
      {
        OutputFile output((tree.Path() / "out").string());
        output.Write(header.data(), header.size());
        EXPECT_EQ(output.CopyFrom(fd, c.from, c.size, "source"), c.size);
        EXPECT_EQ(output.Position(), c.written + c.size);
        output.Write("end", 3);
        output.Publish();
      }
      ::close(fd);
      EXPECT_EQ(Contents(tree.Path() / "out"), header + source.substr(c.from, c.size) + "end");
    }
  }
}

TEST(OutputFileCopy, StopsWhereTheSourceEnds) {
  const std::string source = Pattern(10000);
  for (const bool inMemory : {false, true}) {
    test::TempTree tree;
    const int fd = OpenSource(inMemory, tree, source);
    OutputFile output((tree.Path() / "out").string());
    output.Write("x", 1);
    EXPECT_EQ(output.CopyFrom(fd, 8000, 50000, "source"), 2000u);
    EXPECT_EQ(output.CopyFrom(fd, 20000, 10, "source"), 0u);
    output.Publish();
    ::close(fd);
    EXPECT_EQ(Contents(tree.Path() / "out"), "x" + source.substr(8000));
  }
}

}  // namespace
}  // namespace voluminar
