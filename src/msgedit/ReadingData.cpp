/*
 * Loads the reading data once on a worker thread and hands it over through a shared future, then
 * queues the call of loaded to the context's thread. A load that throws a std::exception still
 * delivers, with failure filled in, so that Wait has something to return.
 */
#include "msgedit/ReadingData.h"

#include <QMetaObject>
#include <chrono>
#include <exception>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/VariantFolding.h"

ReadingData LoadSystemReadingData() {
  ReadingData data;
  try {
    auto reading = std::make_shared<const msg::ReadingConversion>();
    data.folding = std::make_shared<const msg::VariantFolding>(*reading);
    // Set last: if making the folding throws, both pointers stay null beside the failure.
    data.reading = std::move(reading);
  } catch (const std::exception& e) {
    data.failure = QString::fromUtf8(e.what());
  }
  return data;
}

ReadingDataLoader::ReadingDataLoader(ReadingDataLoad load, QObject* context,
                                     std::function<void()> loaded)
    : load_(std::move(load)),
      context_(context),
      loaded_(std::move(loaded)),
      alive_(std::make_shared<bool>(true)) {}

// A queued call may still be pending once the thread is joined; its copy of alive_ outlives the
// loader and then reads false.
ReadingDataLoader::~ReadingDataLoader() {
  *alive_ = false;
  if (thread_.joinable()) thread_.join();
}

void ReadingDataLoader::Start() {
  // data_ is valid from the first start on, so Wait can call this each time.
  if (data_.valid()) return;
  std::promise<ReadingData> promise;
  data_ = promise.get_future().share();
  thread_ = std::thread([this, promise = std::move(promise)]() mutable {
    ReadingData data;
    try {
      data = load_();
    } catch (const std::exception& e) {
      data.failure = QString::fromUtf8(e.what());
    }
    promise.set_value(std::move(data));
    // Queued: the loader's owner may be waiting for the data on its own thread. The
    // destructor joins this thread first, so context_ still stands here.
    QMetaObject::invokeMethod(
        context_,
        [alive = alive_, loaded = loaded_] {
          if (*alive && loaded) loaded();
        },
        Qt::QueuedConnection);
  });
}

bool ReadingDataLoader::Ready() const {
  return data_.valid() && data_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const ReadingData& ReadingDataLoader::Wait() {
  Start();
  return data_.get();
}
