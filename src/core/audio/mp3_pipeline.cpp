#include "core/audio/mp3_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace voluminar {
namespace {

// Small enough that two workers stay far below the memory a save may take, large enough that
// the system calls do not count.
constexpr std::size_t kPieceBytes = 256 << 10;

void WriteAllAt(int fd, const uint8_t* data, std::size_t size, uint64_t offset, const std::string& name) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(), name);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

}  // namespace

Mp3Pipeline::Mp3Pipeline(std::vector<DecodeJob>& jobs, int outputFd, std::string outputName, PcmSourceFactory sources,
                         std::function<void(uint64_t)> decodeProgress)
    : jobs_(jobs),
      outputFd_(outputFd),
      outputName_(std::move(outputName)),
      sources_(std::move(sources)),
      decodeProgress_(std::move(decodeProgress)) {
  const int count = static_cast<int>(std::min<std::size_t>(kWorkers, jobs_.size()));
  running_ = count;
  try {
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      running_ -= count - static_cast<int>(workers_.size());
    }
    Stop();
    throw;
  }
}

Mp3Pipeline::~Mp3Pipeline() { Stop(); }

void Mp3Pipeline::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

bool Mp3Pipeline::Finished(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return ended_.wait_for(lock, wait, [this] { return running_ == 0; });
}

void Mp3Pipeline::Work() {
  for (;;) {
    DecodeJob* job = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!stop_ && next_ < jobs_.size()) job = &jobs_[next_++];
    }
    if (!job) break;
    try {
      Run(*job);
    } catch (...) {
      job->error = std::current_exception();
      // One track that fails ends the save: the others need not be decoded.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
  }
  std::lock_guard lock(mutex_);
  --running_;
  ended_.notify_all();
}

void Mp3Pipeline::Run(DecodeJob& job) {
  const std::unique_ptr<PcmSource> source = sources_(job.fileName);
  const auto buffer = std::make_unique<uint8_t[]>(kPieceBytes);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    const std::size_t got = source->Read(buffer.get(), kPieceBytes);
    if (got == 0) break;
    // A track that decodes longer than counted writes only its place; the caller finds the
    // difference and writes again from there.
    const uint64_t fits = job.decoded < job.bytes ? std::min<uint64_t>(got, job.bytes - job.decoded) : 0;
    if (fits > 0) WriteAllAt(outputFd_, buffer.get(), static_cast<std::size_t>(fits), job.offset + job.decoded, outputName_);
    job.decoded += got;
    decodeProgress_(fits);
  }
  // The rest of the last sector is silence.
  if (job.decoded < job.bytes) {
    const uint64_t rest = job.bytes - job.decoded;
    std::memset(buffer.get(), 0, static_cast<std::size_t>(std::min<uint64_t>(rest, kPieceBytes)));
    for (uint64_t at = job.decoded; at < job.bytes;) {
      const auto piece = static_cast<std::size_t>(std::min<uint64_t>(job.bytes - at, kPieceBytes));
      WriteAllAt(outputFd_, buffer.get(), piece, job.offset + at, outputName_);
      at += piece;
    }
    decodeProgress_(rest);
  }
}

}  // namespace voluminar
