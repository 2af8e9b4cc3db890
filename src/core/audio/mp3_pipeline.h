#pragma once
// Decoded tracks written on worker threads, two at a time, each straight into its own place
// in the .bin: every track's length is known before it is decoded, so no track waits for the
// one before it. Workers never talk to the person; the thread that started them shows the
// progress and waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/pcm_source.h"

namespace voluminar {

struct DecodeJob {
  std::string fileName;
  uint64_t offset = 0;  // of the track in the output
  uint64_t bytes = 0;   // the place it has there: whole sectors
  // Filled by the worker: the bytes the track decoded to (also past its place, which then
  // holds only what fits), or the error that ended it.
  uint64_t decoded = 0;
  std::exception_ptr error;
};

class Mp3Pipeline {
 public:
  static constexpr int kWorkers = 2;

  // Starts decoding jobs (which must outlive the pipeline) into outputFd with pwrite.
  // decodeProgress gets the bytes of each piece written, on the worker's thread.
  Mp3Pipeline(std::vector<DecodeJob>& jobs, int outputFd, std::string outputName, PcmSourceFactory sources,
              std::function<void(uint64_t)> decodeProgress);
  // Stops the workers after their current piece and waits for them.
  ~Mp3Pipeline();
  Mp3Pipeline(const Mp3Pipeline&) = delete;
  Mp3Pipeline& operator=(const Mp3Pipeline&) = delete;

  // True once every worker has ended; waits at most wait for that.
  bool Finished(std::chrono::milliseconds wait);
  void Stop();

 private:
  void Work();
  void Run(DecodeJob& job);

  std::vector<DecodeJob>& jobs_;
  const int outputFd_;
  const std::string outputName_;
  const PcmSourceFactory sources_;
  const std::function<void(uint64_t)> decodeProgress_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t next_ = 0;  // the next job to take
  int running_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace voluminar
