#pragma once

// Points the window's remembered choices (QSettings, the user's own) at a folder of the
// test's, so that no run reads the user's choices or leaves its files in their lists.
#include <QSettings>
#include <QString>

#include "support/TestFiles.h"

namespace msgtest {

class PrivateSettings {
 public:
  PrivateSettings() {
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope,
                         QString::fromStdString(dir_.File("settings")));
    }
    ClearRegistry();
  }
  ~PrivateSettings() { ClearRegistry(); }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

  // On Windows the window's choices live in the registry, where setPath does not
  // reach: the test prefix's key is emptied instead (the Windows GUI tests hold a
  // lock on it, so that one test program at a time uses it).
  static void ClearRegistry() {
#ifdef _WIN32
    QSettings(QStringLiteral("msgedit"), QStringLiteral("msgedit")).clear();
#endif
  }

 private:
  TempDir dir_;
};

}  // namespace msgtest
