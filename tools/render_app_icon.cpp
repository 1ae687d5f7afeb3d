// Writes the application's icon as DIR/SIZExSIZE/apps/NAME.png for each SIZE given:
// the files the package installs under the hicolor icon theme. With --ico, writes
// FILE as one Windows icon holding every SIZE as a PNG image: the icon resource of
// msgedit.exe (resources/windows/msgedit.ico), which Explorer and the Start menu show.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QPixmap>
#include <QString>
#include <cstdio>

#include "msgedit/AppIcon.h"

namespace {

void PutLittleEndian(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The ICO layout: a 6-byte header, a 16-byte entry for each image, then the images.
// A width or height of 256 is written as 0.
QByteArray IcoFile(const QList<int>& sizes) {
  QList<QByteArray> images;
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!AppIconPixmap(size).save(&buffer, "PNG")) return {};
    images.append(png);
  }
  QByteArray out;
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 1, 2);
  PutLittleEndian(out, static_cast<quint32>(sizes.size()), 2);
  quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const quint32 side = sizes[i] >= 256 ? 0 : static_cast<quint32>(sizes[i]);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, 0, 2);   // no palette, reserved
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<quint32>(images[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  return out;
}

bool ParseSizes(const QStringList& args, qsizetype from, QList<int>& sizes) {
  for (qsizetype i = from; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0 || size > 256) {
      std::fprintf(stderr, "render_app_icon: not a size: %s\n", qPrintable(args[i]));
      return false;
    }
    sizes.append(size);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 4) {
    std::fputs(
        "usage: render_app_icon DIR NAME SIZE...\n"
        "       render_app_icon --ico FILE SIZE...\n",
        stderr);
    return 2;
  }
  QList<int> sizes;
  if (args[1] == QStringLiteral("--ico")) {
    if (!ParseSizes(args, 3, sizes)) return 2;
    const QByteArray ico = IcoFile(sizes);
    QFile file(args[2]);
    if (ico.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
      std::fprintf(stderr, "render_app_icon: cannot write %s\n", qPrintable(args[2]));
      return 1;
    }
    return 0;
  }
  if (!ParseSizes(args, 3, sizes)) return 2;
  const QString dir = args[1];
  const QString name = args[2];
  for (int size : sizes) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !AppIconPixmap(size).save(file, "PNG")) {
      std::fprintf(stderr, "render_app_icon: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
