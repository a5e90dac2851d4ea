/*
 * Callers append tasks under the lock and wake the worker, which takes them from the front and
 * runs them with the lock released, so a task can itself queue more.
 */
#include "host/meter/serial_queue.h"

#include <future>

#include <pthread.h>

// `worker` is declared last, so the other members exist before run() uses them.
SerialQueue::SerialQueue(std::string label) : name(std::move(label)), worker([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard guard(lock);
    stopping = true;
  }
  wake.notify_one();
  worker.join();
}

void SerialQueue::async(std::function<void()> task) {
  {
    std::lock_guard guard(lock);
    tasks.push_back(std::move(task));
  }
  wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task) {
  std::promise<void> done;
  async([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

void SerialQueue::run() {
  // Thread names are limited to 15 characters.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock);
      wake.wait(guard, [this] { return stopping || !tasks.empty(); });
      // An empty list here means stopping; tasks still queued are run first.
      if (tasks.empty()) return;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    task();
  }
}
