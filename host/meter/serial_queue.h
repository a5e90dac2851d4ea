#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One worker thread that runs its tasks one at a time, in the order they were queued.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  // Runs what is still queued, then stops the thread.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return name; }

  void async(std::function<void()> task);
  // Queues `task` and waits until it has run. Must not be called from the queue's own thread.
  void sync(const std::function<void()>& task);

  bool isCurrent() const { return std::this_thread::get_id() == worker.get_id(); }

 private:
  void run();

  std::string name;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  std::thread worker;
};
