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
  }

 private:
  TempDir dir_;
};

}  // namespace msgtest
