#pragma once

#include <QIcon>
#include <QPixmap>

// The application's icon: a sheet of messages with a speech bubble, drawn at each
// size the platform asks for (32 by 32 and larger), so the program needs no image
// file. The installed icons are these same drawings; the scalable one repeats the
// geometry, in units of 1/32 of the side.
QIcon MakeAppIcon();

// The drawing at `size` by `size` pixels.
QPixmap AppIconPixmap(int size);
