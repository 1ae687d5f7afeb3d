#include "msgedit/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "msgcore/Jislib.h"
#include "msgcore/MsgError.h"
#include "msgedit/AppIcon.h"
#include "msgedit/main_form.h"

void LoadBuiltInTables() { msg::TJisTable tables; }

int RunMsgEdit(QApplication& app, const QStringList& args,
               const std::function<void()>& loadTables) {
  app.setWindowIcon(MakeAppIcon());
  try {
    loadTables();
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromUtf8(msg::ExceptionDisplayText(e.what())), QMessageBox::Ok);
    box.exec();
    return 1;
  }

  TForm_Msg form;
  Form_Msg = &form;
  form.show();
  if (!args.isEmpty()) {
    const QString path = args.first();
    QTimer::singleShot(0, &form, [&form, path] { form.OpenFile(path); });
  }
  app.exec();
  Form_Msg = nullptr;
  return 0;
}
