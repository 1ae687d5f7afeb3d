// Opening a 65,535-message file in the window and showing its last message, beside
// the load of the same file without a window: the difference is what the window adds
// (the number list, the selection, the memo and a repaint). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/release/bench/window_bench
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "gui/PrivateSettings.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/text/Jislib.h"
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
