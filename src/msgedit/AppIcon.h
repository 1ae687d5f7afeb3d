#pragma once

#include <QIcon>

// The application's icon: a sheet of messages with a speech bubble, drawn at each
// size the platform asks for (32 by 32 and larger), so no image file ships with it.
QIcon MakeAppIcon();
