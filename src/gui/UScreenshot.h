#pragma once
// Saves what a window shows as a PNG file (the folder is created); raises
// EInOutError naming the file when it cannot be written.
#include <QString>

class QWidget;

void SaveScreenshot(QWidget *window, const QString &fileName);

// Saves what the window shows as a JPEG file of quality 70 (the folder is
// created); raises EInOutError naming the file when it cannot be written.
void CaptureWindowToJpeg(QWidget *window, const QString &fileName);
