#pragma once
// The four toolbar pictures, 24 by 22 pixels in the 16 standard colours, drawn in code.

#include <QPixmap>

QPixmap BlankSheetPicture();
QPixmap OpenFolderPicture();
QPixmap FloppyDiskPicture();
QPixmap CameraPicture();
