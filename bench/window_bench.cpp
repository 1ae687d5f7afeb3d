// Opening a 65,535-message file in the window and showing its last message, beside
// the load of the same file without a window: the difference is what the window adds
// (the number list, the selection, the memo and a repaint). Then the time from making
// the window to its first paint, and the find dialog on that file: how long one
// keystroke holds the window's thread, and a search from its start until every hit is
// listed (target: under 50 ms). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/release/bench/window_bench
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>
#include <chrono>
#include <memory>

#include "gui/PrivateSettings.h"
#include "msgcore/edit/MessageSearch.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/text/Jislib.h"
#include "msgedit/FindDialog.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

namespace {

// The file of the whole-command comparisons: 65,535 messages of Big5 prose, stored.
const std::string& LargeFile() {
  static msgtest::TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.File("large.msg");
    msgtest::WriteFile(file, msgtest::StoredFile(msgtest::SampleText(11).Messages(65535, 150)));
    return file;
  }();
  return path;
}

void BM_LoadFile(benchmark::State& state) {
  for (auto _ : state) {
    msg::MsgEditor editor;
    editor.LoadFile(LargeFile());
    benchmark::DoNotOptimize(editor.document().MsgList.data());
  }
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

// Through the window's own entry for a file named on the command line; the last row is
// selected as a click would select it, which shows its message in the memo.
void BM_OpenAndShowLast(benchmark::State& state) {
  TForm_Msg form;
  form.show();
  QApplication::processEvents();
  QAbstractItemView* list = form.ListBox_Msg;
  for (auto _ : state) {
    form.OpenFile(QString::fromStdString(LargeFile()));
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    list->setCurrentIndex(last);
    list->scrollTo(last);
    form.repaint();
    if (form.editor().document().MsgCount != 65535 || form.Memo_Msg->document()->isEmpty()) {
      state.SkipWithError("the last message is not shown");
      break;
    }
  }
}
BENCHMARK(BM_OpenAndShowLast)->Unit(benchmark::kMillisecond);

// Marks when a widget is first painted.
class FirstPaint : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

// From making the window to its first paint, as at start; the window and whatever it
// started (the reading data's load) end outside the time.
void BM_StartToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto form = std::make_unique<TForm_Msg>();
    FirstPaint paint;
    form->Memo_Msg->viewport()->installEventFilter(&paint);
    form->show();
    while (!paint.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    form->Memo_Msg->viewport()->removeEventFilter(&paint);
  }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

// The find dialog over the large file's messages, its text set without a search.
struct FindOnLargeFile {
  msg::MsgEditor editor;
  std::unique_ptr<msg::MessageSearch> search;
  std::unique_ptr<FindDialog> dialog;
  explicit FindOnLargeFile(const QString& query) {
    editor.LoadFile(LargeFile());
    search = std::make_unique<msg::MessageSearch>(editor.document());
    dialog = std::make_unique<FindDialog>(*search, nullptr);
    dialog->show();
    SetQuiet(query);
    dialog->Prepare();  // the first search makes the kept texts
    WaitForHits();
  }
  void SetQuiet(const QString& query) {
    const QSignalBlocker blocker(dialog->QueryEdit);
    dialog->QueryEdit->setText(query);
  }
  bool Listed() const { return !dialog->Status->text().startsWith(QStringLiteral("正在查找")); }
  void WaitForHits() {
    while (!Listed()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

QString Query(bool word) {
  // Two characters that a few hundred messages hold, or the full stop that all do.
  return word ? QStringLiteral("的人") : QStringLiteral("。");
}

// From the start of a search (the pause after typing is over) until every hit is listed.
void BM_FindSearch(benchmark::State& state, bool word) {
  FindOnLargeFile find(Query(word));
  for (auto _ : state) {
    find.dialog->Prepare();
    find.WaitForHits();
  }
  state.counters["hits"] = find.dialog->Status->text().section(QLatin1Char(' '), 0, 0).toDouble();
}
BENCHMARK_CAPTURE(BM_FindSearch, word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch, full_stop, false)->Unit(benchmark::kMillisecond);

// How long one keystroke holds the window's thread: the text changed as typing changes
// it, and the events it posts handled. The hits come later, outside the time.
void BM_FindKeystroke(benchmark::State& state, bool word) {
  FindOnLargeFile find{QString()};
  const QString query = Query(word);
  for (auto _ : state) {
    find.SetQuiet(QString());
    const auto start = std::chrono::steady_clock::now();
    find.dialog->QueryEdit->setText(query);
    QApplication::processEvents();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400 || !find.Listed()) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
}
// Each waits for its search to end: a few keystrokes tell enough.
BENCHMARK_CAPTURE(BM_FindKeystroke, word, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_FindKeystroke, full_stop, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const msgtest::PrivateSettings settings;  // the window remembers every file it opens
  msg::TJisTable tables;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
