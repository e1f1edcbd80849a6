// One helper thread that runs long jobs in order, so that the main thread's event loop keeps
// answering while they run; each job hands its result back through the backend's main-thread post.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

// Runs `work` on the backend's main thread, later; callable from any thread. A backend that has
// none leaves it empty, and long jobs then run where they are asked for.
using PostToMainThread = std::function<void(std::function<void()> work)>;

class BackgroundWorker {
 public:
  BackgroundWorker() = default;
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;
  // Waits for the running job; jobs not yet started are dropped.
  ~BackgroundWorker();

  // Queues `job`; the thread starts with the first one.
  void run(std::function<void()> job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora
