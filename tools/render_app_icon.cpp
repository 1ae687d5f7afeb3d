// Writes the application's icon as DIR/SIZExSIZE/apps/NAME.png for each SIZE given:
// the files the package installs under the hicolor icon theme.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>
#include <cstdio>

#include "msgedit/AppIcon.h"

// Takes the sizes in order and stops at the first failure, so icons written for earlier sizes stay
// on disk. Bad arguments give status 2, a failed write 1.
int main(int argc, char** argv) {
  // QPixmap needs a live QGuiApplication, so this comes before any drawing.
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 4) {
    std::fputs("usage: render_app_icon DIR NAME SIZE...\n", stderr);
    return 2;
  }
  const QString dir = args[1];
  const QString name = args[2];
  for (qsizetype i = 3; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0) {
      std::fprintf(stderr, "render_app_icon: not a size: %s\n", qPrintable(args[i]));
      return 2;
    }
    // Size 48 gives DIR/48x48/apps.
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Saving does not create directories, so mkpath runs first; it also succeeds when the folder
    // exists.
    if (!QDir().mkpath(folder) || !AppIconPixmap(size).save(file, "PNG")) {
      std::fprintf(stderr, "render_app_icon: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
