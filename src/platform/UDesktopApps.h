#pragma once
// The desktop's default application for a file type, from the XDG files
// (mimeapps.list, mimeinfo.cache and the .desktop entries), the way the
// desktop opener picks it. Reads files only: no program is started.
#include <QString>

struct TDesktopApp {
    QString Id;      // "org.gnome.TextEditor.desktop"
    QString Name;    // "Text Editor"
    QString Command; // its Exec line: "gnome-text-editor %U"
    bool IsNull() const { return Id.isEmpty(); }
};

// The application that opens files of the MIME type (or, failing that, of
// the nearest type it derives from); null when the desktop names none.
TDesktopApp DefaultDesktopApp(const QString &mimeType);
