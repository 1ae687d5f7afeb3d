#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace msg {
class ReadingConversion;
class VariantFolding;
}  // namespace msg

// What the reading mode and the find's folding are made from, or why it is missing.
struct ReadingData {
  std::shared_ptr<const msg::ReadingConversion> reading;
  std::shared_ptr<const msg::VariantFolding> folding;
  QString failure;  // the sentence that says why there is none
};

// Makes ReadingData; LoadSystemReadingData from the system's OpenCC data.
using ReadingDataLoad = std::function<ReadingData()>;
ReadingData LoadSystemReadingData();

// Loads the reading data on a thread of its own, so that the window appears without
// waiting for it; whoever needs it first waits for the rest. `loaded` runs on the
// thread of `context` once it is there, unless the loader is gone by then.
class ReadingDataLoader {
 public:
  ReadingDataLoader(ReadingDataLoad load, QObject* context, std::function<void()> loaded);
  ~ReadingDataLoader();
  ReadingDataLoader(const ReadingDataLoader&) = delete;
  ReadingDataLoader& operator=(const ReadingDataLoader&) = delete;

  // Starts the load unless it has started.
  void Start();
  bool Started() const { return data_.valid(); }
  bool Ready() const;
  // The data, waiting for it (and starting the load) where it is not there yet.
  const ReadingData& Wait();

 private:
  ReadingDataLoad load_;
  QObject* context_;
  std::function<void()> loaded_;
  std::shared_future<ReadingData> data_;
  std::thread thread_;
  std::shared_ptr<bool> alive_;  // read on the context's thread only
};
